#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/device_fixture.h"

namespace {

class GlossaryCommandTest : public DeviceTest {
protected:
    int Tapora(const std::string& arguments) { return RunCommand("'" + TaporaCommand() + "' " + arguments, "", out_, err_); }

    std::string List() {
        EXPECT_EQ(Tapora("glossary list"), 0) << err_;
        return out_;
    }

    std::string out_, err_;
};

TEST_F(GlossaryCommandTest, AddStoresAsTheEditorSavesAndListShowsStoreOrder) {
    ASSERT_EQ(Tapora("glossary add BTW 'by the way'"), 0) << err_;
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0) << err_;
    ASSERT_EQ(Tapora("glossary add addr \"$(printf '12 Main St\\r\\nSpringfield')\""), 0) << err_;
    ASSERT_EQ(Tapora("glossary add cafe 'caf&#233; \\ ok'"), 0) << err_;
    ASSERT_EQ(Tapora("glossary add tab \"$(printf 'a\\tb')\""), 0) << err_;
    EXPECT_EQ(List(),
              "addr\t12 Main St\\rSpringfield\n"
              "brb\tbe right back\n"
              "btw\tby the way\n"
              "cafe\tcaf\xC3\xA9 \\\\ ok\n"
              "tab\ta\\tb\n");
    ASSERT_EQ(Tapora("glossary count"), 0);
    EXPECT_EQ(out_, "5\n");

    ASSERT_EQ(Tapora("glossary lookup b"), 0) << err_;
    EXPECT_EQ(out_, "0=\"be right back\"\n1=\"by the way\"\n");
    ASSERT_EQ(Tapora("glossary lookup Caf"), 0) << err_;
    EXPECT_EQ(out_, "0=\"Caf\\u00E9 \\\\ ok\"\n1=\"\"\n");
    ASSERT_EQ(Tapora("glossary lookup 'x b'"), 0) << err_;
    EXPECT_EQ(out_, "0=\"be right back\"\n1=\"by the way\"\n") << "the word starts after the space";
}

TEST_F(GlossaryCommandTest, BadInputIsRefusedWithOneLineAndChangesNothing) {
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0) << err_;
    const struct {
        const char* label;
        const char* arguments;
        const char* message;  // part of stderr: one line, and the usage for a bad command line
    } cases[] = {
        {"an empty short form is refused", "glossary add '' x", "Shortcut without short form"},
        {"a space in the short form is refused", "glossary add 'a b' x",
         ".,:;!?(){}[] and space characters are not allowed in a short form"},
        {"punctuation in the short form is refused", "glossary add 'a.b' x", "are not allowed in a short form"},
        {"a line break in the short form is refused", "glossary add \"$(printf 'a\\rb')\" x",
         "are not allowed in a short form"},
        {"an empty expansion is refused", "glossary add x ''", "Shortcut without long form"},
        {"a tab in the short form is refused", "glossary add \"$(printf 'a\\tb')\" x", "control characters"},
        {"a short form of 17 characters is refused", "glossary add abcdefghijklmnopq x", "at most 16"},
        {"an expansion of 513 characters is refused", "glossary add x \"$(head -c 513 /dev/zero | tr '\\0' e)\"",
         "at most 512"},
        {"add without an expansion prints its usage", "glossary add x",
         "\nusage: tapora glossary add SHORT EXPANSION\n"},
        {"count with an extra argument prints its usage", "glossary count extra", "\nusage: tapora glossary count\n"},
        {"no action prints the glossary usage", "glossary", "\nusage: tapora glossary list\n"},
        {"an unknown action prints the glossary usage", "glossary frob", "\nusage: tapora glossary list\n"},
        {"import of a missing file names it", "glossary import missing.glo", "\"missing.glo\" cannot be opened"},
        {"open of a missing file names it", "glossary open missing.glo", "\"missing.glo\" cannot be opened"},
        {"an unknown format is refused", "glossary import --format txt g.glo", "--format takes glo, csv or espanso"},
        {"--format without a value is refused", "glossary open g.glo --format", "--format takes glo, csv or espanso"},
        {"an unknown encoding is refused", "glossary import --encoding latin1 g.glo", "--encoding takes utf-8 or codepage"},
        {"--encoding without a value is refused", "glossary open g.glo --encoding",
         "--encoding takes utf-8 or codepage"},
        {"an unknown separator is refused", "glossary import --separator : g.csv", "--separator takes , ; or tab"},
        {"a separator for another format is refused", "glossary import --format glo --separator=tab g.glo",
         "--separator is for CSV files only"},
        {"export to a missing folder names the fault", "glossary export /no/such/folder/g.glo",
         "cannot write \"/no/such/folder/g.glo\": No such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Tapora(c.arguments), 2) << c.arguments;
        EXPECT_NE(err_.find(c.message), std::string::npos) << c.arguments << ": " << err_;
        EXPECT_EQ(MessageLineCount(err_), 1) << err_;
        EXPECT_EQ(List(), "brb\tbe right back\n") << c.arguments;
    }
}

TEST_F(GlossaryCommandTest, FilesAreImportedOpenedAndExported) {
    std::string file = documents_ + "/g.glo";
    std::ofstream(file, std::ios::binary) << "[Glossary TaporaGlossary]\n\n[Phrases]\n\nbrb\tbe right back\nEUR\t5 &#8364;\n\n[end]\n";
    ASSERT_EQ(Tapora("glossary add zz sleep"), 0);
    ASSERT_EQ(Tapora("glossary import '" + file + "'"), 0) << err_;
    EXPECT_EQ(List(), "brb\tbe right back\neur\t5 \xE2\x82\xAC\nzz\tsleep\n");
    ASSERT_EQ(Tapora("glossary open '" + file + "'"), 0) << err_;
    EXPECT_EQ(List(), "brb\tbe right back\neur\t5 \xE2\x82\xAC\n") << "open replaces";
    ASSERT_EQ(Tapora("glossary export '" + documents_ + "/out.glo'"), 0) << err_;
    std::ifstream in(documents_ + "/out.glo", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "[Glossary TaporaGlossary]\n\n[Phrases]\n\nbrb\tbe right back\neur\t5 &#8364;\n\n[end]\n");
    ASSERT_EQ(Tapora("glossary clear"), 0);
    EXPECT_EQ(List(), "");
}

// What import and open tell on standard error, and their exit status: 0 when
// no entry was skipped, 1 when some were, 2 when the file cannot be read as
// any format (and the glossary is as it was).
TEST_F(GlossaryCommandTest, ImportNamesWhatItSkipsAndCountsTheRest) {
    const struct {
        const char* label;
        const char* name;
        std::string bytes;
        const char* options;
        int status;
        std::string err;  // with FILE for the file's path
        const char* list;
    } cases[] = {
        {"a CSV file", "snips.csv", "abbreviation,expansion\nbrb,be right back\nzz,kept\n", "", 0,
         "tapora glossary import: 1 imported, 1 already in the glossary, 0 skipped\n", "brb\tbe right back\nzz\tkept\n"},
        {"a CSV file as a spreadsheet saves it, with semicolons", "snips.csv",
         "Abbreviation;Expansion\r\nbrb;be right back, ok\r\nsig;\"Best;\nMe\"\r\n", "", 0,
         "tapora glossary import: 2 imported, 0 already in the glossary, 0 skipped\n",
         "brb\tbe right back, ok\nsig\tBest;\\rMe\nzz\tkept\n"},
        {"a glossary file with a bad line", "mine.glo", "brb\tbe right back\na.b\tno\n", "", 1,
         "tapora glossary import: FILE:2: skipped: the short form \"a.b\" holds a line break or one of .,:;!?(){}[]\n"
         "tapora glossary import: 1 imported, 0 already in the glossary, 1 skipped\n",
         "brb\tbe right back\nzz\tkept\n"},
        {"an espanso file with a form and a dropped key", "base.yml",
         "matches:\n  - trigger: \":form\"\n    form: x\n  - trigger: \":brb\"\n    replace: be right back\n"
         "    propagate_case: true\n",
         "", 1,
         "tapora glossary import: FILE:2: entry 1: skipped: the match has no replace text (forms, images, HTML and Markdown are not "
         "imported)\ntapora glossary import: FILE:6: entry 2: note: \"propagate_case\" is dropped: the keyboard types an "
         "expansion as it is stored (in capitals under Caps Lock)\n"
         "tapora glossary import: 1 imported, 0 already in the glossary, 1 skipped\n",
         "brb\tbe right back\nzz\tkept\n"},
        {"a format named for a file of another name", "snips.txt", "brb,be right back\n", "--format csv", 0,
         "tapora glossary import: 1 imported, 0 already in the glossary, 0 skipped\n", "brb\tbe right back\nzz\tkept\n"},
        {"a separator named, which means CSV", "snips.txt", "notes\nbrb;be right back, ok\n", "--separator ';'", 1,
         "tapora glossary import: FILE:1: skipped: the record has one field, not two (the abbreviation and its "
         "expansion)\ntapora glossary import: 1 imported, 0 already in the glossary, 1 skipped\n",
         "brb\tbe right back, ok\nzz\tkept\n"},
        {"UTF-16", "wide.glo", std::string("\xFF\xFE" "b\0r\0b\0\t\0x\0", 12), "", 2,
         "tapora glossary import: \"FILE\" is UTF-16 text; save it as UTF-8\n", "zz\tkept\n"},
        {"a glossary file of another name, with spaces", "notes.txt", "brb be right back\n", "", 0,
         "tapora glossary import: 1 imported, 0 already in the glossary, 0 skipped\n", "brb\tbe right back\nzz\tkept\n"},
        {"windows-1252 that is valid UTF-8 too", "sig.glo", "sig\tJOS\xC9\xB6Madrid\n", "", 0,
         "tapora glossary import: 1 imported, 0 already in the glossary, 0 skipped\n", "sig\tJOS\xC3\x89\\rMadrid\nzz\tkept\n"},
        {"UTF-8 named for it", "sig.glo", "sig\tJOS\xC9\xB6Madrid\n", "--encoding utf-8", 0,
         "tapora glossary import: 1 imported, 0 already in the glossary, 0 skipped\n", "sig\tJOS\xC9\xB6Madrid\nzz\tkept\n"},
        {"UTF-8 with a stray byte", "cafe.glo", "cafe\tcaf\xC3\xA9\nbad\tcaf\xE9\n", "", 1,
         "tapora glossary import: FILE:2: skipped: the line is not valid UTF-8\n"
         "tapora glossary import: 1 imported, 0 already in the glossary, 1 skipped\n",
         "cafe\tcaf\xC3\xA9\nzz\tkept\n"},
        {"the code page named for it", "cafe.glo", "cafe\tcaf\xC3\xA9\nbad\tcaf\xE9\n", "--encoding=codepage", 0,
         "tapora glossary import: 2 imported, 0 already in the glossary, 0 skipped\n",
         "bad\tcaf\xC3\xA9\ncafe\tcaf\xC3\x83\xC2\xA9\nzz\tkept\n"},
        {"a quote never closed", "open.csv", "brb,be right back\nsig,\"Best\n", "", 2,
         "tapora glossary import: \"FILE\" is no CSV file: the quoted field that begins on line 2 is never closed, so "
         "the rest of the file cannot be read\n",
         "zz\tkept\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Tapora("glossary clear"), 0);
        ASSERT_EQ(Tapora("glossary add zz kept"), 0);
        const std::string file = documents_ + "/" + c.name;
        std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_EQ(Tapora(std::string("glossary import ") + c.options + " '" + file + "'"), c.status);
        std::string err = c.err;
        for (std::size_t at; (at = err.find("FILE")) != std::string::npos;) err.replace(at, 4, file);
        EXPECT_EQ(err_, err);
        EXPECT_EQ(List(), c.list);
    }
}

// What is no file of text is refused before anything changes, at once: a
// named pipe without a writer, a socket, a device, a NUL byte anywhere.
TEST_F(GlossaryCommandTest, OpenRefusesWhatIsNoTextWithoutEmptyingTheGlossary) {
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0);
    ASSERT_EQ(Tapora("slides set 4 a kept"), 0);
    const std::string fifo = documents_ + "/pipe.glo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = documents_ + "/socket.glo";
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    WriteFile("late.glo", std::string(70000, '\n') + "cut\tbefore" + std::string(1, '\0') + "after\n");
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"/dev/zero", "is a device, not a file"},
        {"/dev/null", "is a device, not a file"},
        {fifo.c_str(), "is a named pipe, not a file"},
        {socketPath.c_str(), "is a socket, not a file"},
        {"late.glo", "holds NUL bytes: it is no text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = c.path[0] == '/' ? c.path : documents_ + "/" + c.path;
        // A reader that waited on the pipe would be stopped by timeout, and fail.
        EXPECT_EQ(RunCommand("timeout 20 '" + TaporaCommand() + "' glossary open '" + path + "'", "", out_, err_), 2);
        EXPECT_EQ(err_, "tapora glossary open: \"" + path + "\" " + c.why + "\n");
        EXPECT_EQ(RunCommand("timeout 20 '" + TaporaCommand() + "' slides import 4 '" + path + "'", "", out_, err_), 2);
        EXPECT_EQ(err_, "tapora slides import: \"" + path + "\" " + c.why + "; nothing was changed\n");
    }
    close(listening);
    EXPECT_EQ(List(), "brb\tbe right back\n");
    ASSERT_EQ(Tapora("slides list 4"), 0);
    EXPECT_TRUE(out_.starts_with("a\tkept\nb\tb\n")) << out_;
}

TEST_F(GlossaryCommandTest, ImportingAFileTwiceAddsItsEntriesOnce) {
    const std::string file = documents_ + "/snips.csv";
    std::ofstream(file, std::ios::binary) << "brb,be right back\nbtw,by the way\n";
    ASSERT_EQ(Tapora("glossary import '" + file + "'"), 0) << err_;
    ASSERT_EQ(Tapora("glossary import '" + file + "'"), 0) << err_;
    EXPECT_EQ(err_, "tapora glossary import: 0 imported, 2 already in the glossary, 0 skipped\n");
    EXPECT_EQ(List(), "brb\tbe right back\nbtw\tby the way\n");
    ASSERT_EQ(Tapora("glossary lookup b"), 0);
    EXPECT_EQ(out_, "0=\"be right back\"\n1=\"by the way\"\n");
}

// Open empties the glossary only for a file it can read whole and finds
// entries in.
TEST_F(GlossaryCommandTest, OpenOfAFileThatGivesNothingChangesNothing) {
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0);
    const struct {
        const char* name;
        std::string bytes;
        std::string err;  // after "tapora glossary open: \"FILE\" "
    } cases[] = {
        {"quote.csv", "a,b\n\"unclosed,x\n",
         "is no CSV file: the quoted field that begins on line 2 is never closed, so the rest of the file cannot be read"},
        {"empty.yml", "matches:\n", "has a \"matches\" key that holds no list (line 1)"},
        {"bad.csv", "a.b,x\n", "gives no entry (1 skipped); the glossary is as it was"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.name[0] == '/' ? c.name : documents_ + "/" + c.name;
        if (c.name[0] != '/') std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_EQ(Tapora("glossary open '" + file + "'"), 2);
        EXPECT_NE(err_.find("tapora glossary open: \"" + file + "\" " + c.err + "\n"), std::string::npos) << err_;
        EXPECT_EQ(List(), "brb\tbe right back\n");
    }
}

// A large import sorts its entries in temporary files in $TMPDIR; one that
// cannot be written there is told with its cause, not as the glossary's.
TEST_F(GlossaryCommandTest, SortedRunsThatCannotBeWrittenAreToldAsSuch) {
    std::string file = documents_ + "/many.glo";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 70000; ++i) out << "k" << i << "\tx\n";
    }
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0);
    const std::string folder = documents_ + "/tmp";
    ASSERT_EQ(RunCommand("mkdir '" + folder + "'", "", out_, err_), 0);
    EXPECT_EQ(RunCommand("trap '' XFSZ; ulimit -f 256; TMPDIR='" + folder + "' exec '" + TaporaCommand() +
                             "' glossary import '" + file + "'",
                         "", out_, err_),
              2);
    EXPECT_EQ(err_, "tapora glossary import: cannot write the entries being sorted to a temporary file in \"" + folder +
                        "\": File too large; the glossary is as it was\n");
    EXPECT_EQ(List(), "brb\tbe right back\n");
}

// The old file stays whole when the new one cannot be written: here the
// process may not make files longer than 40 KiB, or the disk is full.
TEST_F(GlossaryCommandTest, ExportThatCannotBeWrittenFailsAndKeepsTheOldFile) {
    const std::string expansion(400, 'x');
    std::string file = documents_ + "/many.csv";
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 200; ++i) out << "e" << i << "," << expansion << "\n";
    }
    ASSERT_EQ(Tapora("glossary import '" + file + "'"), 0) << err_;
    const std::string old = "[Glossary TaporaGlossary]\n\n[Phrases]\n\nold\tfile\n\n[end]\n";
    WriteFile("old.glo", old);
    // Whether the shell has set the limit's signal aside or not, the export
    // names the cause and leaves no new file behind.
    for (const char* shell : {"trap '' XFSZ; ulimit -f 80; exec", "bash -c 'ulimit -f 40; exec \"$0\" \"$@\"'"}) {
        SCOPED_TRACE(shell);
        EXPECT_EQ(RunCommand(std::string(shell) + " '" + TaporaCommand() + "' glossary export '" + documents_ + "/old.glo'",
                             "", out_, err_),
                  2);
        EXPECT_NE(err_.find("cannot write \"" + documents_ + "/old.glo\": File too large (file size limit exceeded)"),
                  std::string::npos)
            << err_;
        EXPECT_EQ(ReadFile("old.glo"), old);
        for (const auto& entry : std::filesystem::directory_iterator(documents_))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".old.glo.")) << entry.path();
    }
    EXPECT_EQ(Tapora("glossary export /dev/full"), 2);
    EXPECT_NE(err_.find("No space left on device"), std::string::npos) << err_;
}

// No export writes a store of the device root, whatever name, link or hard
// link leads to it: each is refused with the reason, and the stores work on.
TEST_F(GlossaryCommandTest, ExportsNeverWriteTheDeviceStores) {
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0) << err_;
    ASSERT_EQ(Tapora("slides set 0 a north"), 0) << err_;
    std::filesystem::create_symlink(root_ + "/registry.sqlite3", documents_ + "/settings.kbd");
    std::filesystem::create_hard_link(root_ + "/objectstore.sqlite3", documents_ + "/copy.glo");
    const std::string targets[] = {root_ + "/registry.sqlite3",     root_ + "/objectstore.sqlite3",
                                   root_ + "/objectstore.sqlite3-wal", root_ + "/inputpanel.sqlite3",
                                   documents_ + "/settings.kbd",     documents_ + "/copy.glo"};
    for (const std::string& target : targets) {
        for (const std::string& command : {"glossary export '" + target + "'", "slides export 0 '" + target + "'"}) {
            SCOPED_TRACE(command);
            EXPECT_EQ(Tapora(command), 2);
            EXPECT_NE(err_.find("cannot write \"" + target + "\": it is one of the device's own stores; the file there is as it was"),
                      std::string::npos)
                << err_;
        }
        EXPECT_EQ(RunCommand("'" + TaporaCommand() + "' replay", "screenshot " + target + "\n", out_, err_), 2);
        EXPECT_NE(err_.find("it is one of the device's own stores"), std::string::npos) << err_;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(documents_ + "/settings.kbd"));
    EXPECT_EQ(List(), "brb\tbe right back\n");
    ASSERT_EQ(Tapora("slides list 0"), 0) << err_;
    EXPECT_TRUE(out_.starts_with("a\tnorth\n")) << out_;
}

// An export through a link writes the file the link names and the link
// stays; what an export killed before it left beside that file goes.
TEST_F(GlossaryCommandTest, AnExportThroughALinkWritesTheLinkedFileAndClearsWhatAKilledOneLeft) {
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0) << err_;
    const std::string folder = documents_ + "/kept";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/mine.glo") << "old";
    std::filesystem::create_symlink("kept/mine.glo", documents_ + "/mine.glo");
    const pid_t killed = fork();
    if (killed == 0) _exit(0);
    ASSERT_GT(killed, 0);
    waitpid(killed, nullptr, 0);
    const std::string left = folder + "/.mine.glo." + std::to_string(killed) + "-1.new";
    std::ofstream(left) << "[Glossary TaporaGlossary]\n";

    ASSERT_EQ(Tapora("glossary export '" + documents_ + "/mine.glo'"), 0) << err_;
    EXPECT_TRUE(std::filesystem::is_symlink(documents_ + "/mine.glo"));
    std::ifstream in(folder + "/mine.glo", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "[Glossary TaporaGlossary]\n\n[Phrases]\n\nbrb\tbe right back\n\n[end]\n");
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// An entry the store holds but cannot read (another program wrote its
// properties) ends the list with the reason, never as an empty entry.
TEST_F(GlossaryCommandTest, AnEntryThatCannotBeReadEndsTheListWithAFailure) {
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0) << err_;
    ASSERT_EQ(Tapora("glossary add lol laughing"), 0) << err_;
    std::string out, err;
    ASSERT_EQ(RunCommand("sqlite3 '" + root_ + "/objectstore.sqlite3' \"UPDATE packed_records SET props = x'9F8004FF'"
                         " WHERE sort_key = x'6C6F6C'\"", "", out, err), 0) << err;
    EXPECT_EQ(Tapora("glossary list"), 2);
    EXPECT_EQ(out_, "brb\tbe right back\n");
    EXPECT_EQ(err_, "tapora glossary list: cannot read the glossary: an entry is stored malformed\n");
}

TEST_F(GlossaryCommandTest, AnUnknownCodePageIsRefusedBeforeAnyFileIsTouched) {
    ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0);
    for (const std::string& command : {"glossary export '" + documents_ + "/out.glo'", std::string("glossary list"),
                                       "slides export 0 '" + documents_ + "/out.kbd'"}) {
        const std::string run = "TAPORA_CODEPAGE=no-such-page '" + TaporaCommand() + "' ";
        EXPECT_EQ(RunCommand(run + command, "", out_, err_), 2) << command;
        EXPECT_EQ(err_,
                  "tapora: TAPORA_CODEPAGE names \"no-such-page\", which is no code page known here; name one such as "
                  "windows-1252, or unset it\n")
            << command;
    }
    EXPECT_FALSE(std::ifstream(documents_ + "/out.glo").good());
    EXPECT_FALSE(std::ifstream(documents_ + "/out.kbd").good());
}

// An espanso date variable becomes the macros of the locale's forms that its
// format writes; a match whose date no macro types is skipped, naming why.
TEST_F(GlossaryCommandTest, EspansoDatesBecomeTheLocalesMacros) {
    const std::string yaml =
        "global_vars:\n"
        "  - name: today\n"
        "    type: date\n"
        "    params: {format: \"%-m/%-d/%y\"}\n"
        "matches:\n"
        "  - trigger: \":sd\"\n"
        "    replace: \"{{today}}\"\n"
        "  - trigger: \":ld\"\n"
        "    replace: \"on {{ d }}\"\n"
        "    vars: [{name: d, type: date, params: {format: \"%A, %B %-d, %Y\"}}]\n"
        "  - trigger: \":de\"\n"
        "    replace: \"{{d}}\"\n"
        "    vars: [{name: d, type: date, params: {format: \"%d.%m.%y %H:%M\"}}]\n"
        "  - trigger: \":x\"\n"
        "    replace: \"{{d}}\"\n"
        "    vars: [{name: d, type: date, params: {format: \"%x %X\"}}]\n";
    WriteFile("dates.yml", yaml);
    const struct {
        const char* label;
        const char* locale;
        const char* list;
        const char* skipped;  // the messages, FILE for its path
    } cases[] = {
        {"the US locale's forms become macros", "en_US.UTF-8",
         "ld\ton <longdate>\nsd\t<shortdate>\nx\t<shortdate> <longtime>\n",
         "tapora glossary import: FILE:11: entry 3: skipped: the date variable \"d\" has the format \"%d.%m.%y %H:%M\", "
         "which no date macro types: from %d on it is none of this locale's forms (short date \"M/d/yy\", long date "
         "\"EEEE, MMMM d, y\", short time \"h:mm\u202Fa\", long time \"h:mm:ss\u202Fa\"), which are all the date macros "
         "type\n"
         "tapora glossary import: 3 imported, 0 already in the glossary, 1 skipped\n"},
        {"the German locale's forms become macros and the US forms do not", "de_DE.UTF-8",
         "de\t<shortdate> <shorttime>\nx\t<shortdate> <longtime>\n",
         "tapora glossary import: FILE:6: entry 1: skipped: the date variable \"today\" has the format \"%-m/%-d/%y\", "
         "which no date macro types: from %-m on it is none of this locale's forms (short date \"dd.MM.yy\", long date "
         "\"EEEE, d. MMMM y\", short time \"HH:mm\", long time \"HH:mm:ss\"), which are all the date macros type\n"
         "tapora glossary import: FILE:8: entry 2: skipped: the date variable \"d\" has the format \"%A, %B %-d, %Y\", "
         "which no date macro types: from %A on it is none of this locale's forms (short date \"dd.MM.yy\", long date "
         "\"EEEE, d. MMMM y\", short time \"HH:mm\", long time \"HH:mm:ss\"), which are all the date macros type\n"
         "tapora glossary import: 2 imported, 0 already in the glossary, 2 skipped\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(Tapora("glossary clear"), 0);
        EXPECT_EQ(RunCommand(std::string("LC_ALL=") + c.locale + " '" + TaporaCommand() + "' glossary import '" +
                                 documents_ + "/dates.yml'",
                             "", out_, err_),
                  1);
        std::string skipped = c.skipped;
        for (std::size_t at; (at = skipped.find("FILE")) != std::string::npos;) {
            skipped.replace(at, 4, documents_ + "/dates.yml");
        }
        EXPECT_EQ(err_, skipped);
        EXPECT_EQ(List(), c.list);
    }
}

}  // namespace
