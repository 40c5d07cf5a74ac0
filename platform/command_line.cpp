#include "platform/command_line.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/device_paths.h"
#include "platform/tapora_version.h"
#include "platform/text.h"

namespace {

// The synopsis lines to show: with `form`, those of that form, else (or when
// none is of it, so that a usage is never empty) all of them.
std::vector<std::string_view> SynopsisLines(const CommandUsage& usage, const char* form) {
    const std::string formStart = form != nullptr ? std::string(usage.name) + " " + form : std::string();
    std::vector<std::string_view> all, ofForm;
    const std::string_view synopsis = usage.synopsis;
    for (size_t start = 0; start < synopsis.size();) {
        size_t end = synopsis.find('\n', start);
        if (end == std::string_view::npos) end = synopsis.size();
        const std::string_view line = synopsis.substr(start, end - start);
        start = end + 1;
        all.push_back(line);
        if (!formStart.empty() && line.starts_with(formStart) &&
            (line.size() == formStart.size() || line[formStart.size()] == ' ')) {
            ofForm.push_back(line);
        }
    }
    return ofForm.empty() ? all : ofForm;
}

// Below each other after "usage: ".
void PrintSynopsis(FILE* to, const CommandUsage& usage, const char* form) {
    bool first = true;
    for (const std::string_view line : SynopsisLines(usage, form)) {
        std::fprintf(to, "%s%.*s\n", first ? "usage: " : "       ", static_cast<int>(line.size()), line.data());
        first = false;
    }
}

void PrintBlock(const char* text) {
    if (text == nullptr || *text == 0) return;
    const std::string_view block = text;
    std::fputs(text, stdout);
    if (block.back() != '\n') std::fputc('\n', stdout);
}

int Flushed() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; }

void PrintMessage(const CommandUsage& usage, const char* form, const char* format, va_list arguments) {
    std::fputs(usage.name, stderr);
    if (form != nullptr) std::fprintf(stderr, " %s", form);
    std::fputs(": ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
}

// Made absolute against the working folder, as every Linux tool reads a path.
bool AbsoluteLinuxPath(std::string_view argument, std::string& path) {
    if (argument.empty()) return false;
    if (argument[0] == '/') {
        path = argument;
        return true;
    }
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(argument), failed);
    if (failed) return false;
    path = absolute.string();
    return true;
}

bool IsDevicePath(std::string_view argument) { return !argument.empty() && argument[0] == '\\'; }

bool HasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

}  // namespace

bool IsHelpOption(std::string_view argument) { return argument == "-h" || argument == "--help"; }

bool IsVersionOption(std::string_view argument) { return argument == "--version"; }

int PrintHelp(const CommandUsage& usage, const char* more) {
    PrintSynopsis(stdout, usage, nullptr);
    if (usage.details != nullptr && *usage.details != 0) std::fputc('\n', stdout);
    PrintBlock(usage.details);
    if (more != nullptr && *more != 0) std::fputc('\n', stdout);
    PrintBlock(more);
    return Flushed();
}

int PrintVersion(const char* program) {
    std::printf("%s %s\n", program, TAPORA_VERSION);
    return Flushed();
}

int AnswerHelpOrVersion(int argc, char** argv, const CommandUsage& usage) {
    for (int i = 1; i < argc; ++i) {
        if (IsHelpOption(argv[i])) return PrintHelp(usage);
    }
    for (int i = 1; i < argc; ++i) {
        if (IsVersionOption(argv[i])) return PrintVersion(usage.name);
    }
    return -1;
}

int UsageError(const CommandUsage& usage, const char* form, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintMessage(usage, form, format, arguments);
    va_end(arguments);
    PrintSynopsis(stderr, usage, form);
    return 2;
}

int ReportError(const CommandUsage& usage, const char* form, int status, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PrintMessage(usage, form, format, arguments);
    va_end(arguments);
    return status;
}

bool TakeOptionValue(int& argc, char** argv, std::string_view name, const char*& value) {
    value = nullptr;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!argument.starts_with(name)) continue;
        const bool joined = argument.size() > name.size() && argument[name.size()] == '=';
        if (!joined && argument.size() != name.size()) continue;
        if (!joined && i + 1 >= argc) return false;
        value = joined ? argv[i] + name.size() + 1 : argv[i + 1];
        const int taken = joined ? 1 : 2;
        for (int j = i; j + taken < argc; ++j) argv[j] = argv[j + taken];
        argc -= taken;
        return true;
    }
    return true;
}

bool ParseNumber(std::string_view text, long long low, long long high, long long& value) {
    const bool negative = low < 0 && text.starts_with('-');
    if (negative) text.remove_prefix(1);
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    // Unsigned: from_chars takes no sign, no space and no prefix of its own.
    unsigned long long magnitude = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, magnitude, base);
    if (read.ec != std::errc() || read.ptr != end) return false;
    long long parsed;
    if (!negative) {
        if (high < 0 || magnitude > static_cast<unsigned long long>(high)) return false;
        parsed = static_cast<long long>(magnitude);
    } else {
        // The size of `low`, worked out without overflowing at LLONG_MIN.
        const unsigned long long lowest = static_cast<unsigned long long>(-(low + 1)) + 1;
        if (magnitude > lowest) return false;
        parsed = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
    }
    if (parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

bool DisplayAvailable() {
    return HasEnvironment("QT_QPA_PLATFORM") || HasEnvironment("DISPLAY") || HasEnvironment("WAYLAND_DISPLAY");
}

bool FileArgument(std::string_view argument, std::u16string& path) {
    if (IsDevicePath(argument)) {
        path = Utf8ToUtf16(std::string(argument));
        return true;
    }
    std::string linuxPath;
    if (!AbsoluteLinuxPath(argument, linuxPath)) return false;
    path = Utf8ToUtf16(linuxPath);
    return true;
}

bool LinuxFileArgument(std::string_view argument, std::string& linuxPath) {
    if (IsDevicePath(argument)) return ResolveDevicePath(Utf8ToUtf16(std::string(argument)).c_str(), linuxPath);
    return AbsoluteLinuxPath(argument, linuxPath);
}
