// Other text expanders' files brought into the glossary: small fixture files
// of each format, what each gives, and what is skipped or refused and why.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unicode/locid.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/glossary_fixture.h"
#include "glossary/espanso_glossary.h"
#include "glossary/exchange_text.h"
#include "glossary/glossary_import.h"

namespace {

struct Skip {
    int line;
    int entry;
    std::string reason;  // a part of the reason given
    bool noted = false;     // told, not skipped
    std::string file = "";  // a part of the file named, when not the one imported
};

class GlossaryImportTest : public GlossaryTest {
protected:
    // Imports `bytes` as the file `name` into an empty glossary.
    GlossaryImport Import(const std::string& name, const std::string& bytes,
                        GlossaryFormat format = GlossaryFormat::ByName, char separator = 0) {
        DeleteAllEntries();
        WriteFile(name, bytes);
        return ImportAgain(name, format, separator);
    }

    // Imports the file `name` as it is into the glossary as it is.
    GlossaryImport ImportAgain(const std::string& name, GlossaryFormat format = GlossaryFormat::ByName,
                             char separator = 0) {
        skipped_.clear();
        return ImportGlossaryFile(PathOf(name).c_str(), format, false,
                                  [this](const SkippedEntry& e) { skipped_.push_back(e); }, TextEncoding::ByContent, separator);
    }

    void ExpectSkipped(const std::vector<Skip>& expected) {
        for (std::size_t i = 0; i < expected.size() || i < skipped_.size(); ++i) {
            if (i >= expected.size() || i >= skipped_.size()) {
                ADD_FAILURE() << (i >= expected.size() ? "more reported than expected: " + skipped_[i].reason
                                                       : "less reported than expected: " + expected[i].reason);
                continue;
            }
            EXPECT_EQ(skipped_[i].line, expected[i].line) << skipped_[i].reason;
            EXPECT_EQ(skipped_[i].entry, expected[i].entry) << skipped_[i].reason;
            EXPECT_NE(skipped_[i].reason.find(expected[i].reason), std::string::npos) << skipped_[i].reason;
            EXPECT_EQ(skipped_[i].noted, expected[i].noted) << skipped_[i].reason;
            EXPECT_NE(skipped_[i].file.find(expected[i].file), std::string::npos) << skipped_[i].file;
            EXPECT_EQ(skipped_[i].file.empty(), expected[i].file.empty()) << skipped_[i].file;
        }
    }

    std::vector<SkippedEntry> skipped_;
};

TEST_F(GlossaryImportTest, CsvRecordsOfTwoFields) {
    const struct {
        const char* label;
        std::string bytes;
        std::vector<Entry> entries;
        std::vector<Skip> skipped;
        char separator = 0;
    } cases[] = {
        {"a header row and plain records", "abbreviation,expansion\nbrb,be right back\nBTW,by the way\n",
         {{u"brb", u"be right back"}, {u"btw", u"by the way"}}, {}},
        {"the other header, CR LF line ends, no final line end", "Keyword , Snippet\r\nbrb,be right back\r\nty,thanks",
         {{u"brb", u"be right back"}, {u"ty", u"thanks"}}, {}},
        {"a header's words later on are an entry's", "brb,x\nkeyword,snippet\n", {{u"brb", u"x"}, {u"keyword", u"snippet"}},
         {}},
        {"quotes, commas, doubled quotes and line breaks inside",
         "addr,\"12 Main St\r\nSpringfield\"\nq,\"say \"\"hi\"\", ok\"\nlf,\"a\nb\"\n",
         {{u"addr", u"12 Main St\rSpringfield"}, {u"lf", u"a\rb"}, {u"q", u"say \"hi\", ok"}}, {}},
        {"markers before a trigger", ":brb,a\n;sig,b\n/x,c\n\\y,d\n!z,e\n",
         {{u"brb", u"a"}, {u"sig", u"b"}, {u"x", u"c"}, {u"y", u"d"}, {u"z", u"e"}}, {}},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "caf,caf\xC3\xA9 \xE2\x82\xAC\n", {{u"caf", u"caf\u00E9 \u20AC"}}, {}},
        {"empty lines are no records", "\n\nbrb,x\n\n", {{u"brb", u"x"}}, {}},
        {"what cannot be an entry, each with its line",
         "one,two,three\n"
         "alone\n"
         "a b,space\n"
         ": x,marker then space\n"
         "abcdefghijklmnopq,too long\n"
         "empty,\n"
         "big," + std::string(513, 'e') + "\n"
         "\"q\"x,after the quote\n"
         "ok,fine\n"
         "multi,\"line one\nline two\",extra\n",
         {{u"ok", u"fine"}},
         {{1, 0, "3 fields"},
          {2, 0, "one field"},
          {3, 0, "\"a b\" is no valid short form"},
          {4, 0, "\": x\" is no valid short form"},
          {5, 0, "longer than a short form's 16 units"},
          {6, 0, "is empty"},
          {7, 0, "longer than 512 units"},
          {8, 0, "text follows the closing quote"},
          {10, 0, "3 fields"}}},
        // What spreadsheet programs save: the separator is told by the first line.
        {"semicolons and their header", "Abbreviation;Expansion\r\nbrb;be right back, ok\r\n\"q;x\";\"a;b\"\r\n",
         {{u"brb", u"be right back, ok"}}, {{3, 0, "\"q;x\" is no valid short form"}}},
        {"semicolons without a header", "sig;Best, Me\nbtw;by the way\n",
         {{u"btw", u"by the way"}, {u"sig", u"Best, Me"}}, {}},
        {"commas after a semicolon that marks the first trigger", ";sig,Best; Me\n", {{u"sig", u"Best; Me"}}, {}},
        {"tabs and a header of other names", "Short form\tPhrase\nbrb\tbe right back; ok, sure\n",
         {{u"brb", u"be right back; ok, sure"}}, {}},
        {"a quoted first field before the separator", "\"brb\";\"x, y\"\n", {{u"brb", u"x, y"}}, {}},
        {"empty lines before the first record", "\n\r\nty\tthanks\n", {{u"ty", u"thanks"}}, {}},
        {"a separator named where the first line shows none", "notes\nbrb;x, y\n", {{u"brb", u"x, y"}},
         {{1, 0, "one field"}}, ';'},
        {"commas named for a file of semicolons", "brb;x\nty,thanks\n", {{u"ty", u"thanks"}},
         {{1, 0, "one field"}}, ','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const GlossaryImport result = Import("list.csv", c.bytes, GlossaryFormat::ByName, c.separator);
        ASSERT_EQ(result.status, ImportStatus::Imported);
        EXPECT_EQ(result.format, GlossaryFormat::Csv);
        EXPECT_EQ(AllEntries(), c.entries);
        ExpectSkipped(c.skipped);
        EXPECT_EQ(result.imported, static_cast<int>(c.entries.size()));
        EXPECT_EQ(result.skipped, static_cast<int>(c.skipped.size()));
    }
}

TEST_F(GlossaryImportTest, CsvRecordTooLongIsPassedOverToItsEnd) {
    // The x's alone are LongestLineBytes long, so the record is past the limit before its first
    // line break. The break, the comma and the doubled quote that follow are still inside the
    // quotes, so passing over the record has to keep track of quoting.
    const std::string quoted = "\"" + std::string(LongestLineBytes, 'x') + "\n,\"\"still inside\"";
    Import("long.csv", "a,1\nbig," + quoted + "\nb,2\n");
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"a", u"1"}, {u"b", u"2"}}));
    // Exactly one skip: if the importer resumed at the line break inside the quotes, the rest of
    // the record would be read as a record of its own and reported too. Entry b shows that reading
    // resumes at the right place.
    ExpectSkipped({{2, 0, "longer than 65536 bytes"}});
}

TEST_F(GlossaryImportTest, EspansoMatches) {
    const struct {
        const char* label;
        std::string yaml;
        std::vector<Entry> entries;
        std::vector<Skip> skipped;
    } cases[] = {
        {"trigger and triggers, markers taken off",
         "matches:\n"
         "  - trigger: \":brb\"\n"
         "    replace: \"be right back\"\n"
         "  - triggers: [\":hi\", \";hello\"]\n"
         "    replace: Hello!\n",
         {{u"brb", u"be right back"}, {u"hello", u"Hello!"}, {u"hi", u"Hello!"}}, {}},
        {"line breaks of a block scalar become the store's",
         "matches:\n"
         "  - trigger: \":addr\"\n"
         "    replace: |\n"
         "      12 Main St\n"
         "      Springfield\n",
         {{u"addr", u"12 Main St\rSpringfield\r"}}, {}},
        {"echo and global variables are put in their place, inside one another too",
         "global_vars:\n"
         "  - {name: me, type: echo, params: {echo: \"Ann {{last}}\"}}\n"
         "  - {name: last, type: echo, params: {echo: Lee}}\n"
         "  - {name: when, type: date, params: {format: \"%x\"}}\n"
         "matches:\n"
         "  - trigger: \":sig\"\n"
         "    replace: \"{{greeting}}, {{ me }} ({{when}})\"\n"
         "    vars:\n"
         "      - {name: greeting, type: echo, params: {echo: \"Best, {{last}}\"}}\n"
         "      - {name: me, type: global}\n"
         "  - trigger: \":raw\"\n"
         "    replace: \"{{v}} {{not a name}}\"\n"
         "    vars: [{name: v, type: echo, inject_vars: false, params: {echo: \"{{last}}\"}}]\n"
         "  - trigger: \":own\"\n"
         "    replace: \"{{last}}\"\n"
         "    vars: [{name: last, type: echo, params: {echo: mine}}]\n",
         {{u"own", u"mine"}, {u"raw", u"{{last}} {{not a name}}"}, {u"sig", u"Best, Lee, Ann Lee (<shortdate>)"}}, {}},
        {"variables whose text only espanso can make skip their match",
         "matches:\n"
         "  - trigger: \":sh\"\n"
         "    replace: \"out: {{output}}\"\n"
         "    vars:\n"
         "      - name: output\n"
         "        type: shell\n"
         "        params: {cmd: \"echo hi\"}\n"
         "  - trigger: \":undefined\"\n"
         "    replace: \"{{nobody}}\"\n"
         "  - trigger: \":loop\"\n"
         "    replace: \"{{a}}\"\n"
         "    vars: [{name: a, type: echo, params: {echo: \"{{b}}\"}}, {name: b, type: echo, params: {echo: \"{{a}}\"}}]\n"
         "  - trigger: \":tomorrow\"\n"
         "    replace: \"{{d}}\"\n"
         "    vars: [{name: d, type: date, params: {format: \"%x\", offset: 86400}}]\n"
         "  - trigger: \":doy\"\n"
         "    replace: \"{{d}}\"\n"
         "    vars: [{name: d, type: date, params: {format: \"day %j\"}}]\n",
         {},
         {{2, 1, "\"output\" is of type \"shell\", the output of a shell command"},
          {8, 2, "names the variable \"nobody\", which the file does not define"},
          {10, 3, "is made of itself"},
          {13, 4, "86400 seconds away from now"},
          {16, 5, "%j (the day of the year) is shown by no date macro"}}},
        {"what an imported match leaves behind is told",
         "matches:\n"
         "  - trigger: \":hi\"\n"
         "    replace: \"Hello $|$!\"\n"
         "    propagate_case: true\n"
         "    word: true\n"
         "    left_word: false\n"
         "    label: Greeting\n"
         "    frobnicate: 3\n"
         "  - trigger: \":d\"\n"
         "    replace: \"{{d}}\"\n"
         "    vars: [{name: d, type: date, params: {format: \"%X\", locale: fr-FR}}]\n"
         "toggle_key: ALT\n",
         {{u"d", u"<longtime>"}, {u"hi", u"Hello !"}},
         {{12, 0, "the key \"toggle_key\" is dropped", true},
          {4, 1, "\"propagate_case\" is dropped", true},
          {5, 1, "\"word\" is dropped", true},
          {7, 1, "\"label\" is dropped", true},
          {8, 1, "the key \"frobnicate\" is dropped", true},
          {3, 1, "the cursor hint $|$ is dropped", true},
          {10, 2, "the locale \"fr-FR\" of the date variable \"d\" is dropped", true}}},
        {"a key given twice in a match skips it",
         "matches:\n"
         "  - trigger: \":a\"\n"
         "    replace: one\n"
         "    replace: two\n"
         "  - trigger: \":b\"\n"
         "    replace: \"{{v}}\"\n"
         "    vars: [{name: v, type: echo, params: {echo: x, echo: y}}]\n"
         "  - trigger: \":c\"\n"
         "    replace: fine\n",
         {{u"c", u"fine"}},
         {{2, 1, "the key \"replace\" is given twice (lines 3 and 4)"},
          {5, 2, "the key \"echo\" is given twice (lines 7 and 7)"}}},
        {"an empty list", "matches: []\n", {}, {}},
        {"what cannot be an entry, each with its entry number and line",
         "matches:\n"
         "  - trigger: \":a b\"\n"
         "    replace: x\n"
         "  - trigger: \":form\"\n"
         "    form: \"Hi [[name]]\"\n"
         "  - regex: \"hi(?P<x>.*)\"\n"
         "    replace: y\n"
         "  - just text\n"
         "  - triggers: [\":ok\", \"::bad\"]\n"
         "    replace: \"\"\n"
         "  - trigger: \":long\"\n"
         "    replace: \"" + std::string(513, 'e') + "\"\n"
         "  - trigger: \":fine\"\n"
         "    replace: fine\n",
         {{u"fine", u"fine"}},
         {{2, 1, "no valid short form"},
          {4, 2, "no replace text"},
          {6, 3, "regex"},
          {8, 4, "no match"},
          {9, 5, "\":ok\" is empty"},
          {9, 5, "\"::bad\" is no valid short form"},
          {11, 6, "longer than 512 units"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const GlossaryImport result = Import("base.yml", c.yaml);
        ASSERT_EQ(result.status, ImportStatus::Imported) << result.why;
        EXPECT_EQ(result.format, GlossaryFormat::Espanso);
        EXPECT_EQ(AllEntries(), c.entries);
        ExpectSkipped(c.skipped);
    }
}

// Nesting lists of ten items, each level made of aliases of the one below:
// a few hundred bytes that stand for ten million values.
std::string AliasesOfAliases() {
    std::string yaml = "l0: &l0 [~, ~, ~, ~, ~, ~, ~, ~, ~, ~]\n";
    for (int level = 1; level <= 7; ++level) {
        const std::string below = "*l" + std::to_string(level - 1);
        yaml += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i) yaml += (i ? ", " : "") + below;
        yaml += "]\n";
    }
    return yaml + "matches: [*l7]\n";
}

// Whatever cannot be read as the format it names or shows is refused as a
// whole, by open and import alike, and the glossary is as it was; so is an
// open of a file that is not empty and gives no entry.
TEST_F(GlossaryImportTest, FilesThatAreNoneOfTheFormatsAreRefused) {
    const std::string mebibyte(1 << 20, 'x');
    const struct {
        const char* label;
        const char* name;
        std::string bytes;
        GlossaryFormat format;
        TextEncoding encoding;
        ImportStatus status;
        std::string why;
        std::vector<std::pair<std::string, std::string>> others = {};  // files beside it
    } cases[] = {
        {"YAML that does not parse", "bad.yaml", "matches:\n  - trigger: [unclosed\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "is no YAML (line 3)"},
        {"YAML nested without end", "deep.yml", "matches: " + std::string(100000, '[') + std::string(100000, ']'),
         GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::Unreadable, "nests its lists and maps too deep"},
        {"YAML without a matches list", "config.yml", "toggle_key: ALT\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "no \"matches\" list"},
        {"a matches key that holds nothing", "only.yml", "matches:\n", GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::Unreadable,
         "has a \"matches\" key that holds no list (line 1)"},
        {"a match file that is no UTF-8", "cp.yml", "matches:\n  - trigger: caf\n    replace: caf\xE9\n",
         GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::Unreadable, "not UTF-8"},
        {"a match file to be read in the code page", "cp.yml", "matches: []\n", GlossaryFormat::ByName,
         TextEncoding::CodePage, ImportStatus::Unreadable, "always UTF-8"},
        {"a top key given twice", "twice.yml", "matches: []\nmatches:\n  - {trigger: a, replace: b}\n",
         GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::Unreadable, "the key \"matches\" is given twice (lines 1 and 2)"},
        {"a key given twice in a global variable", "vars.yml",
         "global_vars:\n  - {name: v, type: echo, type: date}\nmatches: []\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "in its global variables the key \"type\" is given twice (lines 2 and 2)"},
        {"two YAML documents", "docs.yml", "matches: []\n---\nmatches: []\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "more than one YAML document"},
        {"an alias inside what it names", "self.yml", "matches: &m [*m]\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "is no YAML (line 1): an alias stands inside the list or map it names"},
        {"aliases that repeat a text beyond the bound", "text.yml",
         "big: &big " + mebibyte + "\nmatches:\n" + [] {
             std::string matches;
             for (int i = 0; i < 5; ++i) matches += "  - {trigger: t" + std::to_string(i) + ", replace: *big}\n";
             return matches;
         }(),
         GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::Unreadable, "has aliases that repeat its text to more than 4 MiB"},
        {"aliases that repeat lists beyond the bound", "lists.yml", AliasesOfAliases(), GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "has aliases that repeat its lists and maps to more than 8388608 values"},
        {"an import that is no YAML", "main.yml", "imports: [sub/bad.yml]\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "imports \"DOCUMENTS/sub/bad.yml\" (line 1), which is no YAML",
         {{"sub/bad.yml", "matches: [\n"}}},
        {"imports beyond the bound of a match file", "main.yml", "imports: [one.yml, two.yml]\nmatches: []\n",
         GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::Unreadable,
         "imports \"DOCUMENTS/two.yml\" (line 1), which makes the files read longer than 4 MiB",
         {{"one.yml", "# " + std::string(3 << 20, 'x') + "\n"}, {"two.yml", "# " + std::string(3 << 20, 'x') + "\n"}}},
        {"a quote never closed", "open.csv", "brb,fine\nlate,\"never closed\nmore,lines\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "is no CSV file: the quoted field that begins on line 2 is never closed"},
        {"a file forced to be what it is not", "words.glo", "[Glossary TaporaGlossary]\n", GlossaryFormat::Espanso,
         TextEncoding::ByContent, ImportStatus::Unreadable, "no \"matches\" list"},
                        // Open only: an import of these adds nothing.
        {"records that are all skipped", "bad.csv", "a.b,x\nc d,y\n", GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::NoEntries,
         "gives no entry (2 skipped)"},
        {"a header row alone", "header.csv", "abbreviation;expansion\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::NoEntries, "gives no entry"},
        {"the frame of a glossary file alone", "frame.glo", "[Glossary TaporaGlossary]\n\n[Phrases]\n\n\n[end]\n",
         GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::NoEntries, "gives no entry"},
        {"matches that are all skipped", "forms.yml", "matches:\n  - {trigger: a, form: x}\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::NoEntries, "gives no entry (1 skipped)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& [name, bytes] : c.others) {
            std::filesystem::create_directories(std::filesystem::path(documents_ + "/" + name).parent_path());
            WriteFile(name, bytes);
        }
        WriteFile(c.name, c.bytes);
        std::string why = c.why;
        if (why.find("DOCUMENTS") != std::string::npos) why.replace(why.find("DOCUMENTS"), 9, documents_);
        for (bool replace : {true, false}) {
            DeleteAllEntries();
            AddEntry(u"kept", u"as it was");
            const GlossaryImport result = ImportGlossaryFile(PathOf(c.name).c_str(), c.format, replace, {}, c.encoding);
            if (!replace && c.status == ImportStatus::NoEntries) {
                EXPECT_EQ(result.status, ImportStatus::Imported);
                EXPECT_EQ(result.imported, 0);
                continue;
            }
            EXPECT_EQ(result.status, c.status) << replace;
            EXPECT_NE(result.why.find(why), std::string::npos) << result.why;
            EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"kept", u"as it was"}}));
        }
    }
    // An empty file may empty the glossary.
    WriteFile("empty.csv", "");
    EXPECT_EQ(ImportGlossaryFile(PathOf("empty.csv").c_str(), GlossaryFormat::ByName, true).status,
              ImportStatus::Imported);
    EXPECT_EQ(AllEntries(), std::vector<Entry>());
}

// An entry whose short form (in any case) and expansion the glossary holds
// already is not stored again, nor one that came earlier in the same file.
TEST_F(GlossaryImportTest, EntriesTheGlossaryHoldsAreNotAddedAgain) {
    WriteFile("list.csv", "brb,be right back\nbtw,by the way\nbrb,bye\nbtw,by the way\n");
    DeleteAllEntries();
    AddEntry(u"BRB", u"be right back");
    GlossaryImport result = ImportAgain("list.csv");
    ASSERT_EQ(result.status, ImportStatus::Imported);
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.alreadyThere, 2);
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"BRB", u"be right back"}, {u"brb", u"bye"}, {u"btw", u"by the way"}}));
    result = ImportAgain("list.csv");
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(result.alreadyThere, 4);
    EXPECT_EQ(AllEntries().size(), 3u);
}

// Every format of date a macro types, and each specifier no macro types
// named, in the locales whose forms the macros type.
TEST(EspansoDateFormats, EachSpecifierBecomesMacrosOrIsNamed) {
    const struct {
        const char* locale;
        const char16_t* format;
        const char16_t* text;  // null: not converted
        const char* why;       // a part of why not
    } cases[] = {
        {"en_US", u"%-m/%-d/%y", u"<shortdate>", ""},
        {"en_US", u"%A, %B %-d, %Y", u"<longdate>", ""},
        {"en_US", u"%-I:%M %p", u"<shorttime>", ""},
        {"en_US", u"%-l:%M:%S %p", u"<longtime>", ""},
        {"en_US", u"%x", u"<shortdate>", ""},
        {"en_US", u"%X", u"<longtime>", ""},
        {"en_US", u"Today is %A, %B %-d, %Y at %-I:%M %p.%n", u"Today is <longdate> at <shorttime>.\n", ""},
        {"en_US", u"%x%t%X %% done", u"<shortdate>\t<longtime> % done", ""},
        {"en_US", u"%m/%d/%Y", nullptr, "from %m on it is none of this locale's forms (short date \"M/d/yy\""},
        {"en_US", u"%Y-%m-%d", nullptr, "from %Y on"},
        {"en_US", u"%F", nullptr, "from %F on"},
        {"en_US", u"%H:%M", nullptr, "from %H on"},
        {"en_US", u"%j", nullptr, "%j (the day of the year) is shown by no date macro"},
        {"en_US", u"%U", nullptr, "%U (the week's number)"},
        {"en_US", u"%s", nullptr, "%s (the seconds since 1970)"},
        {"en_US", u"%Z", nullptr, "%Z (the time zone's name)"},
        {"en_US", u"%:z", nullptr, "%:z (the time zone's offset)"},
        {"en_US", u"%.3f", nullptr, "%.3f (the fraction of the second)"},
        {"en_US", u"%c", nullptr, "%c (the date and time in one"},
        {"en_US", u"%P", nullptr, "%P (am or pm in lower case)"},
        {"en_US", u"%C", nullptr, "%C (the century)"},
        {"en_US", u"%_d", nullptr, "%_d (the day of the month padded with spaces)"},
        {"en_US", u"%e", nullptr, "%e (the day of the month padded with a space)"},
        {"en_US", u"%-y", nullptr, "%-y (the year's last two digits without padding)"},
        {"en_US", u"%Q", nullptr, "%Q is no date specifier"},
        {"en_US", u"100%", nullptr, "\"%\" at its end is no whole specifier"},
        {"de_DE", u"%d.%m.%y", u"<shortdate>", ""},
        {"de_DE", u"%H:%M", u"<shorttime>", ""},
        {"de_DE", u"%T", u"<longtime>", ""},
        {"de_DE", u"%A, %-d. %B %Y", u"<longdate>", ""},
        {"de_DE", u"%-m/%-d/%y", nullptr, "from %-m on it is none of this locale's forms (short date \"dd.MM.yy\""},
    };
    const icu::Locale before = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + Utf16ToUtf8(c.format));
        icu::Locale::setDefault(icu::Locale(c.locale), status);
        std::u16string text;
        std::string why;
        const bool converted = DateFormatAsMacros(c.format, text, why);
        EXPECT_EQ(converted, c.text != nullptr) << why;
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    icu::Locale::setDefault(before, status);
}

// Match files bring in others, relative to their own folder; each is read
// once, and what cannot be read is told where the import stands.
TEST_F(GlossaryImportTest, EspansoImportsAreFollowedOnce) {
    std::filesystem::create_directories(documents_ + "/sub");
    WriteFile("sub/vars.yml",
              "imports: [../base.yml, missing.yml]\n"
              "global_vars: [{name: who, type: echo, params: {echo: \"{{team}}'s Ann\"}}]\n"
              "matches:\n"
              "  - {trigger: \":sig\", replace: \"{{who}}\"}\n");
    const GlossaryImport result = Import("base.yml",
                                         "imports: [sub/vars.yml]\n"
                                         "global_vars: [{name: team, type: echo, params: {echo: Ops}}]\n"
                                         "matches:\n"
                                         "  - {trigger: \":who\", replace: \"{{who}}\"}\n"
                                         "  - {trigger: \":team\", replace: \"{{team}}\"}\n");
    ASSERT_EQ(result.status, ImportStatus::Imported) << result.why;
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"sig", u"Ops's Ann"}, {u"team", u"Ops"}}))
        << "an imported file sees its importer's global variables, not the other way round";
    ExpectSkipped({{4, 1, "names the variable \"who\", which the file does not define"},
                   {1, 0, "the file \"" + documents_ + "/sub/../base.yml\" is imported once already", true, "sub/vars.yml"},
                   {1, 0, "the imported file \"" + documents_ + "/sub/missing.yml\" cannot be opened", false,
                    "sub/vars.yml"}});
    EXPECT_EQ(result.skipped, 2);
}

// The name tells the format, never the content: any name but .csv, .yml and
// .yaml is an exchange file, whatever its first lines look like.
TEST_F(GlossaryImportTest, TheFormatComesFromTheNameUnlessNamed) {
    const struct {
        const char* label;
        const char* name;
        std::string bytes;
        GlossaryFormat format;
        GlossaryFormat readAs;
        std::vector<Entry> entries;
    } cases[] = {
        {"the extension, in any case", "LIST.CSV", "a,b\n", GlossaryFormat::ByName, GlossaryFormat::Csv, {{u"a", u"b"}}},
        {".yaml", "m.yaml", "matches: []\n", GlossaryFormat::ByName, GlossaryFormat::Espanso, {}},
        {".YML", "m.YML", "matches: []\n", GlossaryFormat::ByName, GlossaryFormat::Espanso, {}},
        {"no extension", "mine", "[Glossary TaporaGlossary]\n\n[Phrases]\n\na\tb\n", GlossaryFormat::ByName,
         GlossaryFormat::Glo, {{u"a", u"b"}}},
        {"space separators in a .txt file", "brb.txt", "brb be right back\nty thank you\n", GlossaryFormat::ByName,
         GlossaryFormat::Glo, {{u"brb", u"be right back"}, {u"ty", u"thank you"}}},
        {"commas in a .txt file", "mine.txt", "a,b c\n", GlossaryFormat::ByName, GlossaryFormat::Glo, {}},
        {"a matches key in a .txt file", "mine.txt", "matches: []\n", GlossaryFormat::ByName, GlossaryFormat::Glo, {}},
        {"a name with .csv inside it", "list.csv.bak", "a b\n", GlossaryFormat::ByName, GlossaryFormat::Glo,
         {{u"a", u"b"}}},
        {"named over the extension", "list.glo", "a,b\n", GlossaryFormat::Csv, GlossaryFormat::Csv, {{u"a", u"b"}}},
        {"an exchange file named for a .csv", "list.csv", "a b,c\n", GlossaryFormat::Glo, GlossaryFormat::Glo,
         {{u"a", u"b,c"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const GlossaryImport result = Import(c.name, c.bytes, c.format);
        EXPECT_EQ(result.status, ImportStatus::Imported) << result.why;
        EXPECT_EQ(result.format, c.readAs);
        EXPECT_EQ(AllEntries(), c.entries);
    }
}

// A CSV file is decoded as every other: a record that does not decode is
// skipped and named, never read in another encoding.
TEST_F(GlossaryImportTest, ACsvRecordThatIsNoUtf8InAUtf8FileIsNamed) {
    const GlossaryImport result = Import("list.csv", "cafe,caf\xC3\xA9\nbad,caf\xE9\n");
    EXPECT_EQ(result.encoding, TextEncoding::Utf8);
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"cafe", u"caf\u00E9"}}));
    ExpectSkipped({{2, 0, "the record is not valid UTF-8"}});
}

// More entries than an import sorts at once: the file is stored in runs,
// merged as it ends, and the glossary holds every entry in order, those of
// one short form in the file's order wherever they stood.
TEST_F(GlossaryImportTest, AFileOfManyRunsIsStoredInOrder) {
    std::string lines;
    const int count = 150000;
    for (int i = 0; i < count; ++i) {
        const int place = i % 3 == 0 ? count - i : i;  // neither in order nor in reverse
        lines += "k" + std::to_string(place % 99991) + "\te" + std::to_string(i) + "\n";
    }
    const GlossaryImport result = Import("many.txt", lines, GlossaryFormat::Glo);
    ASSERT_EQ(result.status, ImportStatus::Imported) << result.why;
    EXPECT_EQ(result.imported, count);
    const std::vector<Entry> entries = AllEntries();
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(count));
    int stable = 0;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        ASSERT_LE(entries[i - 1].shortForm, entries[i].shortForm) << i;
        if (entries[i - 1].shortForm == entries[i].shortForm) {
            ++stable;
            // the file's order: the expansions' numbers grow
            ASSERT_LT(std::stoi(std::string(entries[i - 1].expansion.begin() + 1, entries[i - 1].expansion.end())),
                      std::stoi(std::string(entries[i].expansion.begin() + 1, entries[i].expansion.end())))
                << i;
        }
    }
    EXPECT_GT(stable, 40000) << "short forms repeat across the runs";

    const GlossaryImport again = ImportAgain("many.txt", GlossaryFormat::Glo);
    ASSERT_EQ(again.status, ImportStatus::Imported) << again.why;
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.alreadyThere, count);
    EXPECT_EQ(CountEntries(), count);
}

// The sorted runs of a large import go to $TMPDIR, and a run that cannot be
// written there refuses the import with its cause and where.
TEST_F(GlossaryImportTest, SortedRunsGoWhereTmpdirSays) {
    std::string lines;
    for (int i = 0; i < 70000; ++i) lines += "k" + std::to_string(i) + "\tx\n";
    WriteFile("many.glo", lines);
    const char* const before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    const std::string missing = documents_ + "/no such folder";
    setenv("TMPDIR", missing.c_str(), 1);
    GlossaryImport result = ImportAgain("many.glo");
    EXPECT_EQ(result.status, ImportStatus::TemporaryFileFailed);
    EXPECT_EQ(result.why, "cannot write the entries being sorted to a temporary file in \"" + missing +
                              "\": No such file or directory");
    EXPECT_EQ(CountEntries(), 0);
    const std::string folder = documents_ + "/runs";
    std::filesystem::create_directory(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    result = ImportAgain("many.glo");
    EXPECT_EQ(result.status, ImportStatus::Imported) << result.why;
    EXPECT_EQ(CountEntries(), 70000);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a run's file is gone as soon as it is made";
    if (before) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

}  // namespace
