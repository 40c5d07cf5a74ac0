#include "device/host-script/host_script.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "platform/command_line.h"

const char ScriptLanguageHelp[] = R"(A script is text, one command a line. Blank lines are skipped, '#' starts a
comment that runs to the end of its line, and a carriage return before the
line feed is allowed. Numbers are decimal, or hexadecimal after 0x. Pen
positions are pixels of the keyboard window (480 x 160, 0 0 its top left
corner), from -32768 to 32767. Each line runs, and what it caused is traced,
before the next one; a bad line stops the script with exit status 2.

Commands:
  down X Y            the pen touches the keyboard at X Y
  move X Y            the pen moves to X Y
  up X Y              the pen leaves the keyboard at X Y
  tap X Y             down and up at X Y
  slide X1 Y1 X2 Y2   down at X1 Y1, a move half-way, a move to X2 Y2, up
  accept LINE         a tap on advisory line 0 or 1
  reset               the word-reset message 0x8001
  command ID          a WM_COMMAND with ID, as a menu item or button sends it
  post MESSAGE        MESSAGE posted to the keyboard window, left to run
  answer ID           the answer of the next menu, message box or dialog (a
                      menu item's ID; 1 OK, 2 Cancel, 6 Yes, 7 No); without
                      one a message box takes its default, a menu or a
                      dialog 0
  paint               the whole keyboard window invalidated and repainted
  screenshot FILE     the input panel saved as a PNG picture; FILE is the
                      rest of the line: a Linux path relative to the working
                      folder, or a device path when it starts with '\'

The trace, on standard output, one line an event:
  > LINE                            each command as written, before it runs
  SetImInfo flags=F rect=L,T,R,B    the panel's flags and rectangle
  SendVirtualKey vk=V flags=F       a virtual key pressed or released
  SendCharEvents vk=V keyflags=F count=N shift=S,... char=C,...
                                    key events with their characters
  SendString text=T                 a whole text
  SipShowIM flags=F                 the panel shown or hidden
  Posted msg=M, Sent msg=M          a message from another process
  Menu answer=A                     a menu and the answer it took
  MessageBox caption=T text=T answer=A
  Dialog id=D answer=A
  DllCanUnloadNow=R                 asked while a menu, box or dialog is up
  Start path=T cmdline=T            a program the keyboard would start
  Advisory line=L text=T            an advisory line's new text (only with
                                    --advisories)
  text=T caret=N                    at the end: the text pad and its caret
Texts T are in double quotes, with " \ CR LF TAB written \" \\ \r \n \t and
every other UTF-16 unit outside printable ASCII as \uXXXX.)";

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

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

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
        // Pen positions reach the window as signed 16-bit halves of a message word.
        long long coordinate = 0;
        if (!ParseNumber(word, INT16_MIN, INT16_MAX, coordinate)) {
            error = Format("\"%s\" is not a number from -32768 to 32767", word);
            return ScriptLineBad;
        }
        command.arguments[i] = static_cast<int>(coordinate);
    }
    if (shape->number) {
        // An answer is what a menu, box or dialog returns: a non-negative int.
        const long long maximum = shape->kind == AnswerCommand ? INT32_MAX : UINT32_MAX;
        std::string word;
        if (!(words >> word)) {
            error = Format("%s needs a number", shape->name);
            return ScriptLineBad;
        }
        long long number = 0;
        if (!ParseNumber(word, 0, maximum, number)) {
            error = Format("\"%s\" is not a number from 0 to %lld (decimal or 0x hex)", word, maximum);
            return ScriptLineBad;
        }
        command.number = static_cast<std::uint32_t>(number);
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
