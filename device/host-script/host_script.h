// The commands of a headless input-panel host's script, one per line: pen
// strokes on the keyboard window and what a user or a companion would do
// around them. `tapora replay` checks a whole script with the same rules
// before it hands the script to the host.
#pragma once
#include <cstdint>
#include <string>

enum ScriptCommandKind {
    DownCommand,        // down X Y: pen down on the keyboard window
    MoveCommand,        // move X Y
    UpCommand,          // up X Y
    TapCommand,         // tap X Y: down and up at one point
    SlideCommand,       // slide X1 Y1 X2 Y2: down, a move half-way, a move to the end, up
    AcceptCommand,      // accept 0|1: a tap on advisory line 0 or 1
    ResetCommand,       // reset: the word-reset message
    WindowCommand,      // command ID: WM_COMMAND with wParam ID
    PostCommand,        // post MSG: MSG posted with 0, 0, and left to run
    AnswerCommand,      // answer ID: the answer of the next menu, message box or dialog
    PaintCommand,       // paint: the whole keyboard window invalidated and repainted
    ScreenshotCommand,  // screenshot FILE: the input panel as a PNG picture
};

struct ScriptCommand {
    ScriptCommandKind kind;
    int arguments[4];      // pen positions, or the advisory line
    std::uint32_t number;  // the ID or MSG
    std::string path;      // screenshot: the file
    std::string line;      // as written, for the echo
};

enum ScriptLineResult { ScriptLineEmpty, ScriptLineCommand, ScriptLineBad };

// The script language and its trace, as the help of `tapora replay` and of
// the host describe it.
extern const char ScriptLanguageHelp[];

// Reads one line (a trailing carriage return and everything from '#' on are
// left out). A bad line leaves its reason in `error`, e.g. `tap needs 2 numbers`.
[[nodiscard]] ScriptLineResult ParseScriptLine(const std::string& line, ScriptCommand& command, std::string& error);
