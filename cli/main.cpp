// tapora: the device's stores and files from the command line.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "text.h"

namespace {

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
};

// One row per subcommand; each lives in its own *_command.cpp.
const Subcommand Subcommands[] = {
    {"registry", RunRegistryCommand},
    {"settings", RunSettingsCommand},
    {"glossary", RunGlossaryCommand},
    {"slides", RunSlidesCommand},
    {"replay", RunReplayCommand},
    {"post", RunPostCommand},
    {"sip", RunSipCommand},
};

void PrintUsage(FILE* to) {
    std::fputs("usage: tapora SUBCOMMAND [ARGUMENTS]\nsubcommands:", to);
    for (const Subcommand& s : Subcommands) std::fprintf(to, " %s", s.name);
    std::fputc('\n', to);
}

}  // namespace

int UsageError(const char* format, ...) {
    std::fputs("tapora: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 2;
}

bool CodePageUsable() {
    const std::u16string problem = CodePageProblem();
    if (!problem.empty()) UsageError("%s", Utf16ToUtf8(problem).c_str());
    return problem.empty();
}

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    for (const Subcommand& s : Subcommands) {
        if (std::strcmp(argv[1], s.name) == 0) return s.run(argc - 2, argv + 2);
    }
    return UsageError("unknown subcommand \"%s\" (try tapora --help)", argv[1]);
}
