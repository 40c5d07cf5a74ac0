#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/glossary/glossary_fixture.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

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
    ASSERT_EQ(ImportGlossary(PathOf("edges.glo").c_str()), ImportResult::Imported);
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
                             {u"dup", u"x"},
                             {u"empty", u""},
                             {u"euro", euroExpansion},
                             {u"keep", std::u16string(512, u'e')},
                             {u"late", u"entry"},
                             {u"lf", u"ab"},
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

}  // namespace
