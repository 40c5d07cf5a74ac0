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
        const char* arguments;
        const char* message;  // part of stderr: one line, and the usage for a bad command line
    } cases[] = {
        {"glossary add '' x", "Shortcut without short form"},
        {"glossary add 'a b' x", ".,:;!?(){}[] and space characters are not allowed in a short form"},
        {"glossary add 'a.b' x", "are not allowed in a short form"},
        {"glossary add \"$(printf 'a\\rb')\" x", "are not allowed in a short form"},
        {"glossary add x ''", "Shortcut without long form"},
        {"glossary add \"$(printf 'a\\tb')\" x", "control characters"},
        {"glossary add abcdefghijklmnopq x", "at most 16"},
        {"glossary add x \"$(head -c 513 /dev/zero | tr '\\0' e)\"", "at most 512"},
        {"glossary add x", "\nusage: tapora glossary add SHORT EXPANSION\n"},
        {"glossary count extra", "\nusage: tapora glossary count\n"},
        {"glossary", "\nusage: tapora glossary list\n"},
        {"glossary frob", "\nusage: tapora glossary list\n"},
        {"glossary import missing.glo", "cannot open"},
        {"glossary open missing.glo", "cannot open"},
        {"glossary export /no/such/folder/g.glo", "cannot open"},
    };
    for (const auto& c : cases) {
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

}  // namespace
