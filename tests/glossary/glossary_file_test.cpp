#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/glossary/glossary_fixture.h"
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
    const GlossaryImport result = ImportGlossaryFile(PathOf("edges.glo").c_str(), GlossaryFormat::Detect, false,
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

TEST_F(GlossaryFileTest, AUtf8FileIsReadAsUtf8AndAnyOtherInTheCodePage) {
    const std::string asciiBlock = [] {
        std::string lines;
        while (lines.size() < 70000) lines += "pad\tplain ascii text to fill the first block\n";
        return lines;
    }();
    const struct {
        const char* label;
        std::string bytes;
        std::vector<Entry> entries;
    } cases[] = {
        {"UTF-8 with multi-byte sequences", "[Glossary TaporaGlossary]\n\ncafe\tcaf\xC3\xA9 \xE2\x82\xAC\xC2\xB6x\n",
         {{u"cafe", u"caf\u00E9 \u20AC\rx"}}},
        {"a UTF-8 byte-order mark, then ASCII", "\xEF\xBB\xBF" "brb\tbe right back\n", {{u"brb", u"be right back"}}},
        {"a UTF-8 short form", "\xC3\x89t\xC3\xA9\tsummer\n", {{u"\u00E9t\u00E9", u"summer"}}},
        {"windows-1252", "cafe\tcaf\xE9\xB6x\n", {{u"cafe", u"caf\u00E9\rx"}}},
        {"bytes that break UTF-8 make it the code page", "a\t\xC3\xA9\nb\t\xE9\n", {{u"a", u"\u00C3\u00A9"}, {u"b", u"\u00E9"}}},
        {"UTF-8 seen only after the first block", asciiBlock + "z\t\xC3\xA9\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("encoded.glo", c.bytes);
        ASSERT_EQ(ReplaceGlossary(PathOf("encoded.glo").c_str()), ImportResult::Imported);
        std::vector<Entry> entries = AllEntries();
        if (c.entries.empty()) {
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.back(), (Entry{u"z", u"\u00E9"}));
        } else {
            EXPECT_EQ(entries, c.entries);
        }
    }
}

TEST_F(GlossaryFileTest, ALineTooLongForAnyEntryIsPassedOverAndNamed) {
    const std::string huge(3 * LongestLineBytes, 'x');
    WriteFile("long.glo", "one\t1\nbig\t" + huge + "\ntwo\t2\nlast\t" + huge);
    std::vector<SkippedEntry> skipped;
    const GlossaryImport result = ImportGlossaryFile(PathOf("long.glo").c_str(), GlossaryFormat::Detect, false,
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("binary.glo", c.bytes);
        const GlossaryImport result = ImportGlossaryFile(PathOf("binary.glo").c_str(), GlossaryFormat::Detect, true);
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
