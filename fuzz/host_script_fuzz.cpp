// The headless host's script: every line of the input is parsed; a command
// must keep to its ranges, and written out again in its plain form it must
// parse to the same command. Every word that reads as a number reads back from
// its decimal and hexadecimal forms.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "device/host-script/host_script.h"
#include "platform/command_line.h"

namespace {

const char* const Names[] = {"down", "move",   "up",     "tap",   "slide", "accept",
                             "reset", "command", "post", "answer", "paint", "screenshot"};
const int Positions[] = {2, 2, 2, 2, 4, 1, 0, 0, 0, 0, 0, 0};

// The command as a line of its own, closed by an empty comment so that a file
// name ending in a carriage return keeps it.
std::string PlainForm(const ScriptCommand& c, bool hex) {
    std::string line = Names[c.kind];
    if (c.kind == ScreenshotCommand) return line + " " + c.path + "#";
    for (int i = 0; i < Positions[c.kind]; ++i) line += " " + std::to_string(c.arguments[i]);
    if (c.kind == WindowCommand || c.kind == PostCommand || c.kind == AnswerCommand) {
        char number[16];
        std::snprintf(number, sizeof number, hex ? "0x%X" : "%u", static_cast<unsigned>(c.number));
        line += std::string(" ") + number;
    }
    return line + "#";
}

bool SameCommand(const ScriptCommand& a, const ScriptCommand& b) {
    for (int i = 0; i < 4; ++i) {
        if (a.arguments[i] != b.arguments[i]) return false;
    }
    return a.kind == b.kind && a.number == b.number && a.path == b.path;
}

void CheckNumberWords(const std::string& line) {
    size_t from = 0;
    while ((from = line.find_first_not_of(" \t", from)) != std::string::npos) {
        const size_t end = std::min(line.find_first_of(" \t", from), line.size());
        const std::string word = line.substr(from, end - from);
        from = end;
        long long value = 0;
        if (!ParseNumber(word, 0, UINT32_MAX, value)) continue;
        long long again = 0;
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%llx", value);
        Require(ParseNumber(std::to_string(value), 0, UINT32_MAX, again) && again == value,
                "a number does not read back from its decimal form");
        Require(ParseNumber(hex, 0, UINT32_MAX, again) && again == value,
                "a number does not read back from its hexadecimal form");
        Require(ParseNumber(word, 0, value, again) && again == value && (value == 0 || !ParseNumber(word, 0, value - 1, again)),
                "a number's maximum is not where its value is");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    size_t from = 0;
    while (from <= script.size()) {
        size_t end = script.find('\n', from);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(from, end - from);
        from = end + 1;
        CheckNumberWords(line);

        ScriptCommand command{};
        std::string error;
        const ScriptLineResult result = ParseScriptLine(line, command, error);
        if (result == ScriptLineBad) Require(!error.empty(), "a bad line has no reason");
        if (result != ScriptLineCommand) continue;
        std::string written = line;
        if (!written.empty() && written.back() == '\r') written.pop_back();
        Require(command.line == written, "a command does not keep its line as written");
        for (int i = 0; i < Positions[command.kind]; ++i) {
            Require(command.arguments[i] >= INT16_MIN && command.arguments[i] <= INT16_MAX,
                    "a pen position is beyond 16 bits");
        }
        if (command.kind == AcceptCommand) Require(command.arguments[0] == 0 || command.arguments[0] == 1, "accept takes another line");
        if (command.kind == AnswerCommand) Require(command.number <= INT32_MAX, "an answer is beyond an int");
        if (command.kind == ScreenshotCommand) Require(!command.path.empty(), "a screenshot has no file");
        for (bool hex : {false, true}) {
            ScriptCommand again{};
            Require(ParseScriptLine(PlainForm(command, hex), again, error) == ScriptLineCommand && SameCommand(again, command),
                    "a command in its plain form parses to another");
        }
    }
    return 0;
}
