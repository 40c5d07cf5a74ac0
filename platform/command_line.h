// Command-line habits every program shares: -h/--help and --version, one
// wording for usage errors, how numbers are written, and what a FILE argument
// names.
#pragma once
#include <string>
#include <string_view>

// A program's or subcommand's command line, as its help and its errors show it.
struct CommandUsage {
    const char* name;      // what its messages start with: "tapora glossary", "peghelp"
    const char* synopsis;  // one line per form, each starting with `name`
    const char* details;   // the rest of --help: arguments, options, exit status
};

bool IsHelpOption(std::string_view argument);     // "-h" or "--help"
bool IsVersionOption(std::string_view argument);  // "--version"

// "usage: " and the synopsis, a blank line, `details`, then `more` when given,
// on standard output. Returns the exit status: 0, or 1 when the text could not
// be written (a closed pipe, a full disk).
int PrintHelp(const CommandUsage& usage, const char* more = nullptr);

// "<program> <version>" on standard output; returns the exit status as PrintHelp does.
int PrintVersion(const char* program);

// For programs whose arguments never look like options: -h/--help or
// --version anywhere on the command line is answered (help first); returns
// the exit status, or -1 when neither was asked for.
int AnswerHelpOrVersion(int argc, char** argv, const CommandUsage& usage);

// A command line that cannot be taken: "<name>[ <form>]: <message>", then
// "usage: " and the synopsis lines on standard error. With `form` (an action
// word such as "add") only the synopsis lines of that form are shown. Returns
// 2, the exit status of every usage error.
int UsageError(const CommandUsage& usage, const char* form, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Any other error: "<name>[ <form>]: <message>" on standard error. Returns `status`.
int ReportError(const CommandUsage& usage, const char* form, int status, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A number on a command line: decimal digits ("010" is ten), or hexadecimal
// digits after "0x" or "0X"; a leading '-' only when `low` is negative;
// nothing else, not even a space or a '+'. False, leaving `value` untouched,
// for anything else or a number outside `low` to `high`.
[[nodiscard]] bool ParseNumber(std::string_view text, long long low, long long high, long long& value);

// Takes an option with a value, "NAME VALUE" or "NAME=VALUE" (NAME such as
// "--format"), out of `argv`, wherever it stands, and gives its value: null
// when it is not there. False when NAME comes last without a value.
bool TakeOptionValue(int& argc, char** argv, std::string_view name, const char*& value);

// Whether Qt can find a display to show windows on: QT_QPA_PLATFORM, DISPLAY
// or WAYLAND_DISPLAY is set. Without one Qt aborts as it makes its
// application, so a program that shows windows asks first and says so.
bool DisplayAvailable();

// A FILE argument is a Linux path, relative to the working folder; only one
// that starts with '\' is a device path.
//
// FileArgument gives it as the device's file functions take it: a device
// path as it is, a Linux path made absolute. LinuxFileArgument gives the
// Linux file it names: a device path resolved below the device root. Both
// return false for an empty argument, a working folder that cannot be read,
// or (LinuxFileArgument) a device path that names nothing (too long, or
// leaving the device with "..").
[[nodiscard]] bool FileArgument(std::string_view argument, std::u16string& path);
[[nodiscard]] bool LinuxFileArgument(std::string_view argument, std::string& linuxPath);
