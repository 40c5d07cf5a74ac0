// Every program's command line, run as the real built programs with no
// display: help and version, the one wording of usage errors, FILE arguments
// relative to the working folder, numbers, and exit statuses. Each row runs
// in a working folder and a device of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/device_fixture.h"
#include "platform/tapora_version.h"

namespace {

struct CommandCase {
    std::string proves;            // what the row shows; also its test's name
    std::string setup;             // shell commands run first in the working folder
    std::string command;           // run with the programs on PATH
    int status;
    std::vector<std::string> out;  // parts of standard output; none: no output at all
    std::string err;               // all of standard error, or its start when it ends in "..."
};

const std::string Version = TAPORA_VERSION;
const std::string GlossaryFile =
    "printf '[Glossary TaporaGlossary]\\n\\n[Phrases]\\n\\nbrb\\tbe right back\\n\\n[end]\\n'";
const std::string DeviceTemp = "mkdir -p \"$TAPORA_DEVICE/fs/Temp\"";
const std::string ViewerSynopsis =
    "usage: TaporaViewer [--screenshot FILE]\n       TaporaViewer --help | --version\n";
const std::string CustomizerSynopsis = "usage: TaporaCustomizer [CODE]\n       TaporaCustomizer --help | --version\n";
const std::string OptionsSynopsis = "usage: TaporaOptions\n       TaporaOptions --help | --version\n";

const CommandCase Cases[] = {
    // Help and version: standard output, status 0, no display needed.
    {"tapora --help prints the usage", "", "tapora --help", 0, {"usage: tapora SUBCOMMAND [ARGUMENTS]\n"}, ""},
    {"-h is --help", "", "tapora -h", 0, {"usage: tapora SUBCOMMAND [ARGUMENTS]\n"}, ""},
    {"tapora help SUBCOMMAND is its help", "", "tapora help slides", 0, {"usage: tapora slides list CODE\n"}, ""},
    {"a subcommand's --help follows its name", "", "tapora glossary --help", 0,
     {"usage: tapora glossary list\n       tapora glossary add SHORT EXPANSION\n"}, ""},
    {"or its action", "", "tapora registry query -h", 0, {"usage: tapora registry set KEY NAME --dword NUMBER\n"}, ""},
    {"replay --help describes the script language and the trace", "", "tapora replay --help", 0,
     {"usage: tapora replay [--advisories] [SCRIPT]\n", "'#' starts a", "  slide X1 Y1 X2 Y2 ", "  screenshot FILE ",
      "  SendCharEvents vk=V keyflags=F count=N", "  text=T caret=N "},
     ""},
    {"settings has its help", "", "tapora settings --help", 0, {"usage: tapora settings\n"}, ""},
    {"post has its help", "", "tapora post --help", 0, {"usage: tapora post MESSAGE\n", "0x8002"}, ""},
    {"sip has its help", "", "tapora sip --help", 0, {"usage: tapora sip list\n"}, ""},
    {"panel has its help", "", "tapora panel --help", 0, {"usage: tapora panel show|hide|toggle\n"}, ""},
    {"tapora --version prints the version", "", "tapora --version", 0, {"tapora " + Version + "\n"}, ""},
    {"input-panel-host --help describes its scripts too", "", "input-panel-host --help", 0,
     {"usage: input-panel-host [--library PATH]", "  tap X Y "}, ""},
    {"input-panel-host --version", "", "input-panel-host --version", 0, {"input-panel-host " + Version + "\n"}, ""},
    {"package-installer --help", "", "package-installer --help", 0,
     {"usage: package-installer install [PACKAGE] [--to FOLDER] [--answer ID]\n"}, ""},
    {"package-installer --version", "", "package-installer --version", 0, {"package-installer " + Version + "\n"}, ""},
    {"peghelp --help", "", "peghelp --help", 0, {"usage: peghelp [--print-text] PAGE\n"}, ""},
    {"peghelp --version", "", "peghelp --version", 0, {"peghelp " + Version + "\n"}, ""},
    {"TaporaViewer --help opens no window", "", "TaporaViewer --help", 0, {"usage: TaporaViewer [--screenshot FILE]\n"},
     ""},
    {"TaporaViewer --version", "", "TaporaViewer --version", 0, {"TaporaViewer " + Version + "\n"}, ""},
    {"TaporaCustomizer --help opens no window", "", "TaporaCustomizer --help", 0,
     {"usage: TaporaCustomizer [CODE]\n"}, ""},
    {"TaporaCustomizer --version", "", "TaporaCustomizer --version", 0, {"TaporaCustomizer " + Version + "\n"}, ""},
    {"TaporaOptions -h opens no window", "", "TaporaOptions -h", 0, {"usage: TaporaOptions\n"}, ""},
    {"TaporaOptions --version", "", "TaporaOptions --version", 0, {"TaporaOptions " + Version + "\n"}, ""},

    // Usage errors: the message, then the usage, on standard error; status 2.
    {"no subcommand is a usage error", "", "tapora", 2, {},
     "tapora: no subcommand given\nusage: tapora SUBCOMMAND [ARGUMENTS]\n       tapora help [SUBCOMMAND]\n..."},
    {"an unknown subcommand is a usage error", "", "tapora frob", 2, {},
     "tapora: unknown subcommand \"frob\"\nusage: tapora SUBCOMMAND [ARGUMENTS]\n..."},
    {"a wrong count shows the action's form only", "", "tapora glossary add x", 2, {},
     "tapora glossary add: takes 2 arguments\nusage: tapora glossary add SHORT EXPANSION\n"},
    {"a bad number shows the forms of its action", "", "tapora registry set 'Software\\T' N --dword 12x", 2, {},
     "tapora registry set: \"12x\" is not a number from 0 to 4294967295\n"
     "usage: tapora registry set KEY NAME --dword NUMBER\n       tapora registry set KEY NAME --sz TEXT\n"},
    {"panel takes show, hide or toggle", "", "tapora panel blink", 2, {},
     "tapora panel: unknown action \"blink\"\nusage: tapora panel show|hide|toggle\n"},
    {"input-panel-host words it the same", "", "input-panel-host --frob", 2, {},
     "input-panel-host: unknown option \"--frob\"\nusage: input-panel-host [--library PATH]..."},
    {"package-installer words it the same", "", "package-installer", 2, {},
     "package-installer: no command\nusage: package-installer install [PACKAGE] [--to FOLDER] [--answer ID]\n..."},
    {"peghelp words it the same", "", "peghelp", 2, {},
     "peghelp: no page given\nusage: peghelp [--print-text] PAGE\n..."},

    // The companions decide on their command line before they look for a
    // display: without one (as every row here runs) or with one, a bad
    // argument gets its line and the usage, never Qt's abort, a window or a
    // message box.
    {"TaporaViewer words it the same", "", "TaporaViewer --bogus", 2, {},
     "TaporaViewer: unexpected argument \"--bogus\"\n" + ViewerSynopsis},
    {"with a display too", "", "QT_QPA_PLATFORM=offscreen TaporaViewer --bogus", 2, {},
     "TaporaViewer: unexpected argument \"--bogus\"\n" + ViewerSynopsis},
    {"TaporaViewer takes no second argument", "", "TaporaViewer --screenshot a.png b.png", 2, {},
     "TaporaViewer: unexpected argument \"b.png\"\n" + ViewerSynopsis},
    {"TaporaViewer --screenshot needs its FILE", "", "TaporaViewer --screenshot", 2, {},
     "TaporaViewer: --screenshot takes one FILE\n" + ViewerSynopsis},
    {"TaporaCustomizer refuses an unknown option", "", "TaporaCustomizer --bogus", 2, {},
     "TaporaCustomizer: unknown option \"--bogus\"\n" + CustomizerSynopsis},
    {"a slide code above 15", "", "TaporaCustomizer 99", 2, {},
     "TaporaCustomizer: \"99\" is not a slide code from 0 to 15\n" + CustomizerSynopsis},
    {"with a display too, and no message box", "", "QT_QPA_PLATFORM=offscreen TaporaCustomizer 99", 2,
     {}, "TaporaCustomizer: \"99\" is not a slide code from 0 to 15\n" + CustomizerSynopsis},
    {"a negative slide code", "", "TaporaCustomizer -2", 2, {},
     "TaporaCustomizer: \"-2\" is not a slide code from 0 to 15\n" + CustomizerSynopsis},
    {"a word for a slide code", "", "TaporaCustomizer abc", 2, {},
     "TaporaCustomizer: \"abc\" is not a slide code from 0 to 15\n" + CustomizerSynopsis},
    {"two slide codes", "", "TaporaCustomizer 3 4", 2, {}, "TaporaCustomizer: takes one CODE\n" + CustomizerSynopsis},
    {"TaporaOptions takes no arguments", "", "TaporaOptions extra", 2, {},
     "TaporaOptions: unexpected argument \"extra\"\n" + OptionsSynopsis},
    {"nor with a display", "", "QT_QPA_PLATFORM=offscreen TaporaOptions extra", 2, {},
     "TaporaOptions: unexpected argument \"extra\"\n" + OptionsSynopsis},
    // A command line they take, without a display: said in a line, status 1.
    {"TaporaViewer without a display says so", "", "TaporaViewer", 1, {},
     "TaporaViewer: no display to show the window on\n"},
    {"TaporaCustomizer too", "", "TaporaCustomizer 010", 1, {}, "TaporaCustomizer: no display to show the window on\n"},
    {"TaporaOptions too", "", "TaporaOptions", 1, {}, "TaporaOptions: no display to show the sheet on\n"},
    {"a picture of the editor needs no display", "", "TaporaViewer --screenshot=editor.png && test -s editor.png", 0,
     {}, "..."},  // what Qt says of its offscreen platform

    // FILE arguments: Linux paths from the working folder; only '\' starts a device path.
    {"glossary export FILE writes into the working folder", "tapora glossary add brb 'be right back'",
     "tapora glossary export my.glo && cat my.glo && test ! -e \"$TAPORA_DEVICE/fs/my.glo\"", 0,
     {"brb\tbe right back\n"}, ""},
    {"glossary import ./FILE reads the working folder", GlossaryFile + " > x.glo",
     "tapora glossary import ./x.glo && tapora glossary list", 0, {"brb\tbe right back\n"},
     "tapora glossary import: 1 imported, 0 already in the glossary, 0 skipped\n"},
    {"glossary open FILE reads below the working folder", "mkdir sub && " + GlossaryFile + " > sub/x.glo",
     "tapora glossary open sub/x.glo && tapora glossary count", 0, {"1\n"},
     "tapora glossary open: 1 imported, 0 already in the glossary, 0 skipped\n"},
    {"a FILE that starts with a backslash is a device path", DeviceTemp + " && " + GlossaryFile +
     " > \"$TAPORA_DEVICE/fs/Temp/x.glo\"", "tapora glossary import '\\temp\\X.GLO' && tapora glossary count", 0,
     {"1\n"}, "tapora glossary import: 1 imported, 0 already in the glossary, 0 skipped\n"},
    {"slides export and import FILE in the working folder", "tapora slides set 3 a west",
     "tapora slides export 3 w.kbd && tapora slides import 11 w.kbd && tapora slides list 11", 0, {"a\twest\n"}, ""},
    {"replay SCRIPT is read from the working folder", "printf 'paint\\n' > s.txt", "tapora replay s.txt", 0,
     {"> paint\n", "text=\"\" caret=0\n"}, ""},
    {"input-panel-host --script FILE too", "printf 'paint\\n' > s.txt", "input-panel-host --headless --script s.txt",
     0, {"> paint\n"}, ""},
    {"a script's screenshot FILE is written into the working folder", "printf 'screenshot shot.png\\n' > s.txt",
     "tapora replay s.txt && test -s shot.png", 0, {"> screenshot shot.png\n"}, ""},
    {"--library PATH is never looked for on the library path", "ln -s \"$INPUT_LIBRARY\" keyboard.so",
     "input-panel-host --headless --library keyboard.so </dev/null", 0, {"SetImInfo "}, ""},
    {"package-installer takes a device path PACKAGE", DeviceTemp + " && cp -r \"$PACKAGE\" \"$TAPORA_DEVICE/fs/Temp/\"",
     "package-installer install '\\Temp\\Tapora' --answer yes", 0, {"package-installer: installed "}, ""},
    {"peghelp PAGE is a path below the working folder",
     "mkdir sub && printf '<html><title>T</title><p>hello there</p></html>' > sub/p.htm",
     "peghelp --print-text sub/p.htm", 0, {"hello there"}, ""},

    // Numbers: decimal, or hexadecimal after 0x; nothing else.
    {"--dword 010 is ten not eight", "",
     "tapora registry set 'Software\\T' N --dword 010 && tapora registry query --value 'Software\\T' N", 0, {"10\n"},
     ""},
    {"--dword 0x10 is sixteen", "",
     "tapora registry set 'Software\\T' N --dword 0x10 && tapora registry query --value 'Software\\T' N", 0, {"16\n"},
     ""},
    {"a sign is no part of a number", "", "tapora registry set 'Software\\T' N --dword +5", 2, {},
     "tapora registry set: \"+5\" is not a number from 0 to 4294967295\n..."},
    {"slide CODE 010 is ten", "tapora slides set 10 a ten", "tapora slides list 010", 0, {"a\tten\n"}, ""},
    {"slide CODE 0xF is fifteen", "tapora slides set 15 b last", "tapora slides list 0xF", 0, {"b\tlast\n"}, ""},
    {"post takes a message in decimal", "", "tapora post 32770", 1, {},
     "tapora post: no input-panel host is running\n"},
    {"host --sip-bottom 0600 is six hundred", "", "input-panel-host --headless --sip-bottom 0600 </dev/null", 0,
     {"SetImInfo flags=0x00000003 rect=0,441,480,600\n"}, ""},
    {"host --screen and --sip-bottom in hexadecimal", "",
     "input-panel-host --headless --screen 0x1E0x0x280 --sip-bottom 0x24C </dev/null", 0,
     {"SetImInfo flags=0x00000003 rect=0,429,480,588\n"}, ""},
    {"package-installer --answer 0x6 is yes", "", "package-installer uninstall --answer 0x6", 1, {},
     "package-installer: Tapora is not installed\n"},

    // Exit statuses: 1 when what was asked for is not there.
    {"panel without a running host exits 1", "", "tapora panel toggle", 1, {},
     "tapora panel toggle: no input-panel host is running\n"},
    {"lookup without a match exits 1", "tapora glossary add brb 'be right back'", "tapora glossary lookup zz", 1,
     {"0=\"\"\n1=\"\"\n"}, ""},
    {"lookup with a match exits 0", "tapora glossary add brb 'be right back'", "tapora glossary lookup b", 0,
     {"0=\"be right back\"\n"}, ""},
    {"a missing registry value exits 1", "tapora registry set 'Software\\T' A --dword 1",
     "tapora registry query 'Software\\T' B", 1, {},
     "tapora registry query: value \"B\" not found in \"Software\\T\"\n"},
    {"query quotes names with spaces",
     "tapora registry set 'Software\\T' 'Short slide distance' --dword 5 && tapora registry set 'Software\\T' Plain "
     "--sz 'a b'",
     "tapora registry query 'Software\\T'", 0, {"\"Short slide distance\" REG_DWORD 5\n", "Plain REG_SZ a b\n"}, ""},
    {"query --value prints the data as stored", "tapora registry set 'Software\\T' Dir --sz '\\Program Files\\Tapora'",
     "tapora registry query --value 'Software\\T' dir", 0, {"\\Program Files\\Tapora\n"}, ""},
    {"query --value needs a NAME", "", "tapora registry query --value 'Software\\T'", 2, {},
     "tapora registry query: --value needs a NAME\nusage: tapora registry query [--value] KEY [NAME]\n"},
};

// A failing row is named by what it proves.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.proves; }

// "what it proves" as a test name: WhatItProves.
std::string TestName(const testing::TestParamInfo<CommandCase>& info) {
    std::string name;
    bool wordStart = true;
    for (char c : info.param.proves) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return name;
}

// The folders of the built programs, ahead of the rest of PATH.
std::string ProgramPath() {
    std::string path;
    for (const char* program : {TAPORA_PATH, HOST_PATH, INSTALLER_PATH, PEGHELP_PATH, VIEWER_PATH, CUSTOMIZER_PATH,
                                OPTIONS_PATH}) {
        path += std::filesystem::path(program).parent_path().string() + ":";
    }
    return path;
}

class CommandLineTest : public DeviceTest, public testing::WithParamInterface<CommandCase> {
protected:
    // The row's shell: in its working folder, with its device and session
    // folder, and no display.
    std::string Shell(const std::string& commands) const {
        const std::string base = std::filesystem::path(root_).parent_path().string();
        return "cd '" + base + "/work' && export PATH='" + ProgramPath() + "'\"$PATH\" TAPORA_DEVICE='" + root_ +
               "' TAPORA_DOCUMENTS='" + documents_ + "' XDG_RUNTIME_DIR='" + base + "/runtime' INPUT_LIBRARY='"
               INPUT_LIBRARY_PATH "' PACKAGE='" PACKAGE_DIR "' && unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM && " +
               commands;
    }
};

TEST_P(CommandLineTest, Runs) {
    const CommandCase& c = GetParam();
    const std::filesystem::path base = std::filesystem::path(root_).parent_path();
    std::filesystem::create_directories(base / "work");
    std::filesystem::create_directories(base / "runtime");
    std::filesystem::permissions(base / "runtime", std::filesystem::perms::owner_all);
    std::string out, err;
    if (!c.setup.empty()) {
        ASSERT_EQ(RunCommand(Shell(c.setup), "", out, err), 0) << c.setup << "\n" << err;
    }
    EXPECT_EQ(RunCommand(Shell(c.command), "", out, err), c.status) << c.command << "\n" << out << err;
    for (const std::string& part : c.out) EXPECT_NE(out.find(part), std::string::npos) << part << "\nin:\n" << out;
    if (c.out.empty()) {
        EXPECT_EQ(out, "");
    }
    if (c.err.ends_with("...")) {
        EXPECT_TRUE(err.starts_with(c.err.substr(0, c.err.size() - 3))) << err;
    } else {
        EXPECT_EQ(err, c.err);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, CommandLineTest, testing::ValuesIn(Cases), TestName);

}  // namespace
