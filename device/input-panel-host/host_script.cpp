#include "device/input-panel-host/host_script.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

struct CommandShape {
    const char* name;
    ScriptCommandKind kind;
    int positions;  // pen coordinates or the advisory line
    bool number;    // an ID or message number
};
constexpr CommandShape CommandShapes[] = {
    {"down", DownCommand, 2, false},     {"move", MoveCommand, 2, false},
    {"up", UpCommand, 2, false},         {"tap", TapCommand, 2, false},
    {"slide", SlideCommand, 4, false},   {"accept", AcceptCommand, 1, false},
    {"reset", ResetCommand, 0, false},   {"command", WindowCommand, 0, true},
    {"post", PostCommand, 0, true},      {"answer", AnswerCommand, 0, true},
    {"paint", PaintCommand, 0, false},   {"screenshot", ScreenshotCommand, 0, false},
};

std::string Format(const char* format, const std::string& a, long long b = 0) {
    char text[512];
    std::snprintf(text, sizeof text, format, a.c_str(), b);
    return text;
}

// Pen positions reach the window as signed 16-bit halves of a message word.
bool ParseCoordinate(const std::string& word, int& value) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || parsed < INT16_MIN || parsed > INT16_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

bool ParseScriptNumber(const std::string& word, std::uint64_t maximum, std::uint32_t& value) {
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string digits = hex ? word.substr(2) : word;
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                              std::string::npos) {
        return false;
    }
    errno = 0;
    const unsigned long long parsed = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno != 0 || parsed > maximum) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

ScriptLineResult ParseScriptLine(const std::string& written, ScriptCommand& command, std::string& error) {
    std::string line = written;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string body = line.substr(0, line.find('#'));
    std::istringstream words(body);
    std::string name;
    if (!(words >> name)) return ScriptLineEmpty;
    const CommandShape* shape = nullptr;
    for (const CommandShape& s : CommandShapes) {
        if (name == s.name) shape = &s;
    }
    if (shape == nullptr) {
        error = Format("unknown command \"%s\"", name);
        return ScriptLineBad;
    }
    command = ScriptCommand{shape->kind, {}, 0, std::string(), line};
    if (shape->kind == ScreenshotCommand) {
        // The rest of the line is the file, spaces and all.
        std::string rest;
        std::getline(words, rest);
        command.path = Trimmed(rest);
        if (command.path.empty()) {
            error = "screenshot needs a file name";
            return ScriptLineBad;
        }
        return ScriptLineCommand;
    }
    for (int i = 0; i < shape->positions; ++i) {
        std::string word;
        if (!(words >> word)) {
            error = Format("%s needs %lld numbers", shape->name, shape->positions);
            return ScriptLineBad;
        }
        if (!ParseCoordinate(word, command.arguments[i])) {
            error = Format("\"%s\" is not a number from -32768 to 32767", word);
            return ScriptLineBad;
        }
    }
    if (shape->number) {
        // An answer is what a menu, box or dialog returns: a non-negative int.
        const std::uint64_t maximum = shape->kind == AnswerCommand ? INT32_MAX : UINT32_MAX;
        std::string word;
        if (!(words >> word)) {
            error = Format("%s needs a number", shape->name);
            return ScriptLineBad;
        }
        if (!ParseScriptNumber(word, maximum, command.number)) {
            error = Format("\"%s\" is not a number from 0 to %lld (decimal or 0x hex)", word,
                           static_cast<long long>(maximum));
            return ScriptLineBad;
        }
    }
    std::string extra;
    if (words >> extra) {
        error = Format("unexpected \"%s\"", extra);
        return ScriptLineBad;
    }
    if (shape->kind == AcceptCommand && command.arguments[0] != 0 && command.arguments[0] != 1) {
        error = "accept takes line 0 or 1";
        return ScriptLineBad;
    }
    return ScriptLineCommand;
}
