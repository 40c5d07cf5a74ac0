// tapora: the device's stores and files from the command line.
#include <cstring>

#include "cli/commands.h"
#include "platform/text.h"
#include "device/host-script/host_script.h"

namespace {

const CommandUsage TaporaUsage = {
    "tapora",
    "tapora SUBCOMMAND [ARGUMENTS]\n"
    "tapora help [SUBCOMMAND]\n"
    "tapora --help | --version",
    R"(The device's stores and files from the command line: its registry, the
keyboard's settings, the glossary, the custom slide texts, the input methods,
and pen strokes replayed through the real keyboard.

Subcommands:
  settings   every option as the keyboard reads it
  registry   set, query and delete registry values
  glossary   list, add, import, open, export, count, clear or look up entries
  slides     the custom slide texts of one direction, and their .kbd files
  sip        the device's input methods, and which one is current
  panel      shows, hides or toggles the running host's input panel
  sync       the sync folder that carries the glossary between devices
  post       the word-reset or settings-reload message to a running keyboard
  replay     pen strokes through the real keyboard, every event traced
  words      the words completion learnt, and completion run over a text

'tapora SUBCOMMAND --help' (or -h) describes each one.

The device is the folder $TAPORA_DEVICE, else $XDG_DATA_HOME/tapora-device
(~/.local/share/tapora-device). A FILE argument is a Linux path, relative to
the working folder; one that starts with '\' is a device path, below the
device's fs/ folder. Numbers are decimal ("010" is ten), or hexadecimal
after 0x.

Exit status: 0 done; 1 nothing found (no glossary match, no such registry
value, no running keyboard); 2 a command line or input that cannot be taken.)"};

struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const CommandUsage* usage;
    const char* moreHelp;  // a second block of help, when it has one
};

// One row per subcommand; each lives in its own *_command.cpp.
const Subcommand Subcommands[] = {
    {"registry", RunRegistryCommand, &RegistryUsage, nullptr},
    {"settings", RunSettingsCommand, &SettingsUsage, nullptr},
    {"glossary", RunGlossaryCommand, &GlossaryUsage, nullptr},
    {"slides", RunSlidesCommand, &SlidesUsage, nullptr},
    {"replay", RunReplayCommand, &ReplayUsage, ScriptLanguageHelp},
    {"post", RunPostCommand, &PostUsage, nullptr},
    {"sip", RunSipCommand, &SipUsage, nullptr},
    {"panel", RunPanelCommand, &PanelUsage, nullptr},
    {"words", RunWordsCommand, &WordsUsage, nullptr},
    {"sync", RunSyncCommand, &SyncUsage, nullptr},
};

const Subcommand* FindSubcommand(const char* name) {
    for (const Subcommand& s : Subcommands) {
        if (std::strcmp(name, s.name) == 0) return &s;
    }
    return nullptr;
}

int UnknownSubcommand(const char* name) { return UsageError(TaporaUsage, nullptr, "unknown subcommand \"%s\"", name); }

// `tapora help [SUBCOMMAND]`.
int Help(int argc, char** argv) {
    if (argc == 0) return PrintHelp(TaporaUsage);
    if (argc > 1) return UsageError(TaporaUsage, "help", "takes one subcommand");
    const Subcommand* s = FindSubcommand(argv[0]);
    return s ? PrintHelp(*s->usage, s->moreHelp) : UnknownSubcommand(argv[0]);
}

}  // namespace

bool CodePageUsable() {
    const std::u16string problem = CodePageProblem();
    if (!problem.empty()) ReportError(TaporaUsage, nullptr, 2, "%s", Utf16ToUtf8(problem).c_str());
    return problem.empty();
}

int main(int argc, char** argv) {
    if (argc < 2) return UsageError(TaporaUsage, nullptr, "no subcommand given");
    const char* first = argv[1];
    if (IsHelpOption(first)) return PrintHelp(TaporaUsage);
    if (IsVersionOption(first)) return PrintVersion("tapora");
    if (std::strcmp(first, "help") == 0) return Help(argc - 2, argv + 2);
    const Subcommand* s = FindSubcommand(first);
    if (s == nullptr) return UnknownSubcommand(first);
    // `tapora glossary --help` and `tapora glossary add --help` alike; further
    // on, an argument such as an expansion may well be "--help".
    for (int i = 2; i < argc && i < 4; ++i) {
        if (IsHelpOption(argv[i])) return PrintHelp(*s->usage, s->moreHelp);
    }
    return s->run(argc - 2, argv + 2);
}
