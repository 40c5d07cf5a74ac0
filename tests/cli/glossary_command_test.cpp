#include <gtest/gtest.h>

#include <algorithm>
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
        {"no format to tell", "notes", "some words\n", "", 2,
         "tapora glossary import: \"FILE\" is no glossary, CSV or espanso file by its name or its first lines (name "
         "its format)\n",
         "zz\tkept\n"},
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
        {"/dev/zero", "", "holds NUL bytes: it is no text file"},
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
    EXPECT_EQ(RunCommand("trap '' XFSZ; ulimit -f 80; exec '" + TaporaCommand() + "' glossary export '" + documents_ +
                             "/old.glo'",
                         "", out_, err_),
              2);
    EXPECT_NE(err_.find("cannot write \"" + documents_ + "/old.glo\": File too large"), std::string::npos) << err_;
    EXPECT_EQ(ReadFile("old.glo"), old);
    EXPECT_EQ(Tapora("glossary export /dev/full"), 2);
    EXPECT_NE(err_.find("No space left on device"), std::string::npos) << err_;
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
