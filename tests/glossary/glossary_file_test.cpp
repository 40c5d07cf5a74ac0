#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/glossary_fixture.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"
#include "tests/support/store_faults.h"

namespace {

class GlossaryFileTest : public GlossaryTest {
};

const std::vector<Entry> WorkedExample = {
    {u"addr", u"12 Main St\rSpringfield"},
    {u"brb", u"be right back"},
    {u"eur", u"5 \u20AC"},
};

const char WorkedExampleFile[] =
    "[Glossary TaporaGlossary]\n\n[Phrases]\n\n"
    "addr\t12 Main St\xB6Springfield\n"
    "brb\tbe right back\n"
    "eur\t5 &#8364;\n"
    "\n[end]\n";

TEST_F(GlossaryFileTest, WorkedExampleIsWrittenByteForByteAndReadBack) {
    for (const Entry& e : WorkedExample) AddEntry(e.shortForm.c_str(), e.expansion.c_str());
    ASSERT_TRUE(ExportGlossary(PathOf("example.glo").c_str()));
    EXPECT_EQ(ReadFile("example.glo"), WorkedExampleFile);

    ASSERT_EQ(ReplaceGlossary(PathOf("example.glo").c_str()), ImportResult::Imported);
    EXPECT_EQ(AllEntries(), WorkedExample);
}

TEST_F(GlossaryFileTest, AnEmptyGlossaryGivesTheFrameOnly) {
    ASSERT_TRUE(ExportGlossary(PathOf("empty.glo").c_str()));
    EXPECT_EQ(ReadFile("empty.glo"), "[Glossary TaporaGlossary]\n\n[Phrases]\n\n\n[end]\n");
}

TEST_F(GlossaryFileTest, ImportTakesEveryLineOfEntryForm) {
    std::string euros;
    for (int i = 0; i < 150; ++i) euros += "&#8364;";
    std::string longLine = "euro\t" + euros + std::string(45, 'x');
    ASSERT_EQ(longLine.size(), 1100u);
    WriteFile("edges.glo",
              "[Glossary TaporaGlossary]\n\n[Phrases]\n\n"
              "abc more words\there\n"
              "\tleading\n"
              " lead\n"
              "empty\t\n"
              "CAPS\tx\n"
              "a&#9;b c\n"
              "dup\tx\n"
              "dup\tx\n"
              "abcdefghijklmnopq\ttoo long\n"
              "a.b\tforbidden\n"
              "cr&#13;x\tforbidden\n"
              "lf&#10;x\tforbidden\n"
              "crlf\tx\r\n"
              "pil\ta\xB6" "b\n"
              "lf\ta&#10;b\n"
              "keep\t" + std::string(512, 'e') + "\n"
              "drop\t" + std::string(513, 'e') + "\n" +
              longLine + "\n"
              "\n[end]\n"
              "late\tentry");
    std::vector<int> reported;
    const GlossaryImport result = ImportGlossaryFile(PathOf("edges.glo").c_str(), GlossaryFormat::ByName, false,
                                                     [&](const SkippedEntry& e) { reported.push_back(e.line); });
    ASSERT_EQ(result.status, ImportStatus::Imported);
    EXPECT_EQ(reported, (std::vector<int>{13, 14, 15, 16, 21})) << "frame lines and empty ones are no skipped entries";
    EXPECT_EQ(result.imported, 13);
    EXPECT_EQ(result.alreadyThere, 1) << "the second dup line adds nothing";
    EXPECT_EQ(result.skipped, 5);
    std::u16string euroExpansion;
    for (int i = 0; i < 150; ++i) euroExpansion += u'\u20AC';
    euroExpansion += std::u16string(45, u'x');
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{
                             {u"", u"leading"},
                             {u"", u"lead"},
                             {u"a", u"b c"},
                             {u"abc", u"more words\there"},
                             {u"caps", u"x"},
                             {u"crlf", u"x"},
                             {u"dup", u"x"},
                             {u"empty", u""},
                             {u"euro", euroExpansion},
                             {u"keep", std::u16string(512, u'e')},
                             {u"late", u"entry"},
                             {u"lf", u"a\rb"},
                             {u"pil", u"a\rb"},
                         }));
}

TEST_F(GlossaryFileTest, LongestExpansionsComeBackWhole) {
    std::u16string wide(ExpansionUnits, u'\u4E2D');
    std::u16string latin(ExpansionUnits, u'\u00E9');
    latin[100] = u'\r';
    AddEntry(u"wide", wide.c_str());
    AddEntry(u"latin", latin.c_str());
    ASSERT_TRUE(ExportGlossary(PathOf("long.glo").c_str()));
    EXPECT_NE(ReadFile("long.glo").find("wide\t" + [] {
        std::string line;
        for (int i = 0; i < ExpansionUnits; ++i) line += "&#20013;";
        return line;
    }() + "\n"), std::string::npos) << "a line of 4101 bytes";
    ASSERT_EQ(ReplaceGlossary(PathOf("long.glo").c_str()), ImportResult::Imported);
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"latin", latin}, {u"wide", wide}}));
}

TEST_F(GlossaryFileTest, AFileThatCannotBeOpenedChangesNothing) {
    AddEntry(u"brb", u"be right back");
    std::filesystem::create_directories(documents_ + "/folder");
    for (const std::string& name : {std::string("missing.glo"), std::string("folder")}) {
        EXPECT_EQ(ImportGlossary(PathOf(name).c_str()), ImportResult::FileNotOpened) << name;
        EXPECT_EQ(ReplaceGlossary(PathOf(name).c_str()), ImportResult::FileNotOpened) << name;
    }
    EXPECT_FALSE(ExportGlossary(PathOf("no/such/folder.glo").c_str()));
    EXPECT_FALSE(ExportGlossary(PathOf("folder").c_str()));
    EXPECT_EQ(ImportGlossary(std::u16string(300, u'a').c_str()), ImportResult::FileNotOpened) << "a device path too long to resolve";
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"brb", u"be right back"}}));
}

TEST_F(GlossaryFileTest, DevicePathsResolveBelowTheDeviceRootIgnoringCase) {
    WriteDeviceFile("My Documents/Tapora Glossaries/Work.glo", WorkedExampleFile);
    ASSERT_EQ(ImportGlossary(u"\\my documents\\TAPORA GLOSSARIES\\work.glo"), ImportResult::Imported);
    EXPECT_EQ(AllEntries(), WorkedExample);
}

// Every stored entry comes back from its file as it was, whatever the code
// page lacks; a line feed that should never have been stored comes back as
// the line break it stood for, rather than splitting the entry's line.
TEST_F(GlossaryFileTest, EntriesComeBackWholeWhateverTheCodePageLacks) {
    const struct {
        const char* label;
        const char* codePage;  // null: the default
        Entry stored;
        std::string line;  // as written
        Entry readBack;
    } cases[] = {
        {"a short form's unit above U+00FF", nullptr, {u"caf\u20AB", u"x"}, "caf&#8363;\tx", {u"caf\u20AB", u"x"}},
        {"a unit the DOS code page lacks", "ibm-437", {u"x\u00A4", u"\u00E9\u00A4"}, "x&#164;\t\x82&#164;",
         {u"x\u00A4", u"\u00E9\u00A4"}},
        {"what the code page holds stays a byte", "windows-1250", {u"\u00E9t\u00E9", u"\u0159"}, "\xE9t\xE9\t&#345;",
         {u"\u00E9t\u00E9", u"\u0159"}},
        {"what it lacks below 256 is a reference", "windows-1250", {u"ni\u00F1o", u"\u00F1"}, "ni&#241;o\t&#241;",
         {u"ni\u00F1o", u"\u00F1"}},
        {"a stored line feed", nullptr, {u"lf", u"a\nb"}, "lf\ta\xB6" "b", {u"lf", u"a\rb"}},
        {"a stored carriage return and line feed, one line break", nullptr, {u"crlf", u"a\r\nb\n\rc"},
         "crlf\ta\xB6" "b\xB6\xB6" "c", {u"crlf", u"a\rb\r\rc"}},
        {"bytes that would read as UTF-8 are kept apart", nullptr, {u"ae", u"\u00C3\u00A9"}, "ae\t\xC3&#169;",
         {u"ae", u"\u00C3\u00A9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.codePage) setenv("TAPORA_CODEPAGE", c.codePage, 1);
        DeleteAllEntries();
        AddEntry(c.stored.shortForm.c_str(), c.stored.expansion.c_str());
        ASSERT_TRUE(ExportGlossary(PathOf("round.glo").c_str()));
        EXPECT_EQ(ReadFile("round.glo"), "[Glossary TaporaGlossary]\n\n[Phrases]\n\n" + c.line + "\n\n[end]\n");
        ASSERT_EQ(ReplaceGlossary(PathOf("round.glo").c_str()), ImportResult::Imported);
        EXPECT_EQ(AllEntries(), std::vector<Entry>{c.readBack});
        unsetenv("TAPORA_CODEPAGE");
    }
}

// The encoding that reads a file as it was written: the code page wherever a
// file is valid both ways, UTF-8 where the bytes read far better so, a few
// stray bytes skipped and named; or the one named.
TEST_F(GlossaryFileTest, EachFileIsDecodedAsItWasWritten) {
    const std::string asciiBlock = [] {
        std::string lines;
        while (lines.size() < 70000) lines += "pad\tplain ascii text to fill the first block\n";
        return lines;
    }();
    const struct {
        const char* label;
        std::string bytes;
        TextEncoding named;
        TextEncoding decoded;
        std::vector<Entry> entries;
        std::vector<int> skipped;  // lines
    } cases[] = {
        {"windows-1252 valid as UTF-8: a capital before the pilcrow",
         "sig\tBest regards, JOS\xC9\xB6Madrid\n", TextEncoding::ByContent, TextEncoding::CodePage,
         {{u"sig", u"Best regards, JOS\u00C9\rMadrid"}}, {}},
        {"windows-1252 valid as UTF-8: \xC3\x84 and \xC3\x9F before pilcrows, \xC3\xA9 before two",
         "a\t\xC4\xB6x\nb\tGru\xDF\xB6" "Anna\nc\tcaf\xE9\xB6\xB6y\n", TextEncoding::ByContent, TextEncoding::CodePage,
         {{u"a", u"\u00C4\rx"}, {u"b", u"Gru\u00DF\rAnna"}, {u"c", u"caf\u00E9\r\ry"}}, {}},
        {"windows-1252 that breaks UTF-8", "cafe\tcaf\xE9\xB6x\n", TextEncoding::ByContent, TextEncoding::CodePage,
         {{u"cafe", u"caf\u00E9\rx"}}, {}},
        {"UTF-8, its own pilcrow a line break", "cafe\tcaf\xC3\xA9 \xE2\x82\xAC\xC2\xB6sch\xC3\xB6n\n",
         TextEncoding::ByContent, TextEncoding::Utf8, {{u"cafe", u"caf\u00E9 \u20AC\rsch\u00F6n"}}, {}},
        {"UTF-8 Cyrillic, one letter with the pilcrow's byte", "zh\t\xD0\xB6\xD1\x83\xD0\xBA\n", TextEncoding::ByContent,
         TextEncoding::Utf8, {{u"zh", u"\u0436\u0443\u043A"}}, {}},
        {"UTF-8 with stray bytes: their lines are named", "a\tcaf\xC3\xA9\nb\t\xE9t\xE9\nc\tok\nd\tx\xB6y\n",
         TextEncoding::ByContent, TextEncoding::Utf8, {{u"a", u"caf\u00E9"}, {u"c", u"ok"}}, {2, 4}},
        {"a UTF-8 short form", "\xC3\x89t\xC3\xA9\tsummer\n", TextEncoding::ByContent, TextEncoding::Utf8,
         {{u"\u00E9t\u00E9", u"summer"}}, {}},
        {"a UTF-8 byte-order mark, then ASCII", "\xEF\xBB\xBF" "brb\tbe right back\n", TextEncoding::ByContent,
         TextEncoding::Utf8, {{u"brb", u"be right back"}}, {}},
        {"a UTF-8 byte-order mark over what the code page would read", "\xEF\xBB\xBF" "a\t\xC9\xB6\n",
         TextEncoding::ByContent, TextEncoding::Utf8, {{u"a", u"\u0276"}}, {}},
        {"UTF-8 seen only after the first block", asciiBlock + "z\t\xC3\xA9\n", TextEncoding::ByContent,
         TextEncoding::Utf8, {}, {}},
        {"UTF-8 named for what reads in the code page", "sig\tJOS\xC9\xB6M\n", TextEncoding::Utf8, TextEncoding::Utf8,
         {{u"sig", u"JOS\u0276M"}}, {}},
        {"UTF-8 named for code-page bytes: their lines are named", "a\tcaf\xE9\nb\tok\n", TextEncoding::Utf8,
         TextEncoding::Utf8, {{u"b", u"ok"}}, {1}},
        {"the code page named for UTF-8", "cafe\tcaf\xC3\xA9\n", TextEncoding::CodePage, TextEncoding::CodePage,
         {{u"cafe", u"caf\u00C3\u00A9"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("encoded.glo", c.bytes);
        std::vector<int> skipped;
        const GlossaryImport result = ImportGlossaryFile(
            PathOf("encoded.glo").c_str(), GlossaryFormat::ByName, true,
            [&](const SkippedEntry& e) {
                skipped.push_back(e.line);
                EXPECT_NE(e.reason.find("is not valid UTF-8"), std::string::npos) << e.reason;
            },
            c.named);
        ASSERT_EQ(result.status, ImportStatus::Imported) << result.why;
        EXPECT_EQ(result.encoding, c.decoded);
        const std::vector<Entry> entries = AllEntries();
        if (c.entries.empty()) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.back(), (Entry{u"z", u"\u00E9"}));
        } else {
            EXPECT_EQ(entries, c.entries);
        }
        EXPECT_EQ(skipped, c.skipped);
    }
}

// Files as the previous release wrote them, byte for byte: every one of them
// is valid UTF-8 as well, and reads back as written.
TEST_F(GlossaryFileTest, AFileOfThePreviousReleaseReadsBackAsWritten) {
    WriteFile("previous.glo",
              "[Glossary TaporaGlossary]\n\n[Phrases]\n\n"
              "eur\t5 &#8364;\n"
              "gruss\tGru\xDF\xB6" "Anna\n"
              "sig\tBest regards, JOS\xC9\xB6Madrid\n"
              "\n[end]\n");
    ASSERT_EQ(ReplaceGlossary(PathOf("previous.glo").c_str()), ImportResult::Imported);
    const std::vector<Entry> written = {
        {u"eur", u"5 \u20AC"},
        {u"gruss", u"Gru\u00DF\rAnna"},
        {u"sig", u"Best regards, JOS\u00C9\rMadrid"},
    };
    EXPECT_EQ(AllEntries(), written);
    ASSERT_TRUE(ExportGlossary(PathOf("again.glo").c_str()));
    ASSERT_EQ(ReplaceGlossary(PathOf("again.glo").c_str()), ImportResult::Imported);
    EXPECT_EQ(AllEntries(), written);
}

TEST_F(GlossaryFileTest, ALineTooLongForAnyEntryIsPassedOverAndNamed) {
    const std::string huge(3 * LongestLineBytes, 'x');
    WriteFile("long.glo", "one\t1\nbig\t" + huge + "\ntwo\t2\nlast\t" + huge);
    std::vector<SkippedEntry> skipped;
    const GlossaryImport result = ImportGlossaryFile(PathOf("long.glo").c_str(), GlossaryFormat::ByName, false,
                                                   [&](const SkippedEntry& e) { skipped.push_back(e); });
    EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"one", u"1"}, {u"two", u"2"}}));
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].line, 2);
    EXPECT_EQ(skipped[1].line, 4) << "the last line, without its line feed";
    EXPECT_NE(skipped[0].reason.find("longer than 65536 bytes"), std::string::npos) << skipped[0].reason;
    EXPECT_EQ(result.skipped, 2);
}

TEST_F(GlossaryFileTest, AFileThatIsNoTextIsRefusedBeforeTheGlossaryChanges) {
    AddEntry(u"brb", u"be right back");
    const struct {
        const char* label;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"UTF-16 little-endian", std::string("\xFF\xFE" "b\0r\0b\0\t\0x\0\n\0", 14), "UTF-16"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0b\0r\0b\0\t\0x\0\n", 14), "UTF-16"},
        {"UTF-32", std::string("\xFF\xFE\0\0b\0\0\0", 8), "UTF-32"},
        {"NUL bytes in the first block", std::string("abc\tdef\n\0\0\0\0", 12), "NUL"},
        {"a NUL byte far past the first block",
         std::string(70000, '\n') + "cut\tbefore" + std::string(1, '\0') + "after\n", "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("binary.glo", c.bytes);
        const GlossaryImport result = ImportGlossaryFile(PathOf("binary.glo").c_str(), GlossaryFormat::ByName, true);
        EXPECT_EQ(result.status, ImportStatus::NotText);
        EXPECT_NE(result.why.find(c.why), std::string::npos) << result.why;
        EXPECT_EQ(ReplaceGlossary(PathOf("binary.glo").c_str()), ImportResult::FileNotOpened);
        EXPECT_EQ(AllEntries(), (std::vector<Entry>{{u"brb", u"be right back"}}));
    }
}

// A write that fails half-way (here: the process may not make files longer
// than 4 KiB) reports it and leaves the old file whole, with no new file left
// beside it.
TEST_F(GlossaryFileTest, AFailedExportLeavesTheOldFileAsItWas) {
    for (int i = 0; i < 40; ++i) AddEntry(Utf8ToUtf16("e" + std::to_string(i)).c_str(), std::u16string(200, u'x').c_str());
    WriteFile("kept.glo", "[Glossary TaporaGlossary]\n\n[Phrases]\n\nold\tentry\n\n[end]\n");
    const std::string old = ReadFile("kept.glo");

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    const bool exported = ExportGlossary(PathOf("kept.glo").c_str());
    const int reason = errno;
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(exported);
    EXPECT_EQ(reason, EFBIG);
    EXPECT_EQ(ReadFile("kept.glo"), old);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(documents_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1) << "the new file is gone";

    EXPECT_FALSE(ExportGlossary(u"/dev/full")) << "a full disk";
    EXPECT_EQ(errno, ENOSPC);
    ASSERT_TRUE(ExportGlossary(PathOf("kept.glo").c_str()));
    EXPECT_NE(ReadFile("kept.glo"), old);
}

// The store failing at any step of an export (a seek, a read, the walk between
// them) gives no file, never one cut short that looks saved.
TEST_F(GlossaryFileTest, AStoreThatFailsToReadMidwayGivesNoFileCutShort) {
    constexpr int Entries = 30;
    for (int i = 0; i < Entries; ++i) AddEntry(Utf8ToUtf16("e" + std::to_string(i)).c_str(), u"x");
    const std::string old = "[Glossary TaporaGlossary]\n\n[Phrases]\n\nold\tentry\n\n[end]\n";
    ASSERT_TRUE(ForEachStepFault(
        [&] {
            WriteFile("kept.glo", old);
            return true;
        },
        [&] { return ExportGlossary(PathOf("kept.glo").c_str()); },
        [&](const StoreFaultRun& run) {
            SCOPED_TRACE(Describe(run));
            const std::string now = ReadFile("kept.glo");
            if (run.succeeded) {
                EXPECT_EQ(std::count(now.begin(), now.end(), '\t'), Entries);
                EXPECT_TRUE(now.ends_with("\n[end]\n"));
            } else {
                EXPECT_EQ(now, old);
            }
            EXPECT_FALSE(TransactionLeftOpen("objectstore.sqlite3"));
        }));
}

}  // namespace
