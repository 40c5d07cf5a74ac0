// Other text expanders' files brought into the glossary: small fixture files
// of each format, what each gives, and what is skipped or refused and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/glossary_fixture.h"
#include "glossary/exchange_text.h"
#include "glossary/glossary_import.h"

namespace {

struct Skip {
    int line;
    int entry;
    std::string reason;  // a part of the reason given
};

class GlossaryImportTest : public GlossaryTest {
protected:
    // Imports `bytes` as the file `name` into an empty glossary.
    GlossaryImport Import(const std::string& name, const std::string& bytes,
                        GlossaryFormat format = GlossaryFormat::ByName) {
        DeleteAllEntries();
        skipped_.clear();
        WriteFile(name, bytes);
        return ImportGlossaryFile(PathOf(name).c_str(), format, false,
                                  [this](const SkippedEntry& e) { skipped_.push_back(e); });
    }

    void ExpectSkipped(const std::vector<Skip>& expected) {
        ASSERT_EQ(skipped_.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(skipped_[i].line, expected[i].line) << i;
            EXPECT_EQ(skipped_[i].entry, expected[i].entry) << i;
            EXPECT_NE(skipped_[i].reason.find(expected[i].reason), std::string::npos) << skipped_[i].reason;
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
         "multi,\"line one\nline two\",extra\n"
         "late,\"never closed\n",
         {{u"ok", u"fine"}},
         {{1, 0, "3 fields"},
          {2, 0, "one field"},
          {3, 0, "\"a b\" is no valid short form"},
          {4, 0, "\": x\" is no valid short form"},
          {5, 0, "longer than a short form's 16 units"},
          {6, 0, "is empty"},
          {7, 0, "longer than 512 units"},
          {8, 0, "text follows the closing quote"},
          {10, 0, "3 fields"},
          {12, 0, "not closed"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const GlossaryImport result = Import("list.csv", c.bytes);
        ASSERT_EQ(result.status, ImportStatus::Imported);
        EXPECT_EQ(result.format, GlossaryFormat::Csv);
        EXPECT_EQ(AllEntries(), c.entries);
        ExpectSkipped(c.skipped);
        EXPECT_EQ(result.imported, static_cast<int>(c.entries.size()));
        EXPECT_EQ(result.skipped, static_cast<int>(c.skipped.size()));
    }
}

TEST_F(GlossaryImportTest, CsvRecordTooLongIsPassedOverToItsEnd) {
    const std::string quoted = "\"" + std::string(LongestLineBytes, 'x') + "\n,\"\"still inside\"";
    Import("long.csv", "a,1\nbig," + quoted + "\nb,2\n");
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"a", u"1"}, {u"b", u"2"}}));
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
        {"other variables stay as they are written",
         "matches:\n"
         "  - trigger: \":sh\"\n"
         "    replace: \"out: {{output}}\"\n"
         "    vars:\n"
         "      - name: output\n"
         "        type: shell\n"
         "        params: {cmd: \"echo hi\"}\n",
         {{u"sh", u"out: {{output}}"}}, {}},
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

// Whatever cannot be read as the format it is read as is refused as a
// whole, and the glossary is as it was.
TEST_F(GlossaryImportTest, FilesThatAreNoneOfTheFormatsAreRefused) {
    const struct {
        const char* label;
        const char* name;
        std::string bytes;
        GlossaryFormat format;
        TextEncoding encoding;
        ImportStatus status;
        const char* why;
    } cases[] = {
        {"YAML that does not parse", "bad.yaml", "matches:\n  - trigger: [unclosed\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "is no YAML (line 3)"},
        {"YAML nested without end", "deep.yml", "matches: " + std::string(100000, '[') + std::string(100000, ']'),
         GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::Unreadable, "nest too deep"},
        {"YAML without a matches list", "config.yml", "toggle_key: ALT\n", GlossaryFormat::ByName,
         TextEncoding::ByContent, ImportStatus::Unreadable, "no \"matches\" list"},
        {"a match file that is no UTF-8", "cp.yml", "matches:\n  - trigger: caf\n    replace: caf\xE9\n",
         GlossaryFormat::ByName, TextEncoding::ByContent, ImportStatus::Unreadable, "not UTF-8"},
        {"a match file to be read in the code page", "cp.yml", "matches: []\n", GlossaryFormat::ByName,
         TextEncoding::CodePage, ImportStatus::Unreadable, "always UTF-8"},
        {"a file forced to be what it is not", "words.glo", "[Glossary TaporaGlossary]\n", GlossaryFormat::Espanso,
         TextEncoding::ByContent, ImportStatus::Unreadable, "no \"matches\" list"},
    };
    AddEntry(u"kept", u"as it was");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(c.name, c.bytes);
        const GlossaryImport result = ImportGlossaryFile(PathOf(c.name).c_str(), c.format, true, {}, c.encoding);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.why.find(c.why), std::string::npos) << result.why;
        EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"kept", u"as it was"}}));
    }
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
}

}  // namespace
