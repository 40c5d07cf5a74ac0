#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "keyboard/custom_slides.h"
#include "customizer/customizer_logic.h"
#include "tests/support/device_fixture.h"
#include "customizer/keyboard_file.h"
#include "platform/text.h"
#include "platform/registry.h"
#include "tests/support/store_faults.h"

namespace {

class KeyboardFileTest : public DeviceTest {
protected:
    // The stored text of a letter as the customizer reads it, or "(none)".
    static std::u16string TextOf(WCHAR letter, int code) {
        std::u16string text;
        return LookUpCustomizerText(letter, code, text) ? text : u"(none)";
    }

    int Tapora(const std::string& arguments) {
        return RunCommand("'" + TaporaCommand() + "' " + arguments, "", out_, err_);
    }

    std::string out_, err_;
};

TEST_F(KeyboardFileTest, WorkedExampleIsWrittenByteForByteAndLoadsIntoAnotherDirection) {
    WriteCustomText(u'a', 0, u"and");
    WriteCustomText(u'e', 0, u"\u20AC" u"5");
    WriteCustomText(u'n', 0, u"No.\rName:");
    ASSERT_TRUE(SaveDirectionToFile(0, PathOf("north.kbd").c_str()));
    EXPECT_EQ(ReadFile("north.kbd"), "a\tand\ne\t&#8364;5\nn\tNo.\xB6Name:\n");

    WriteCustomText(u'q', 1, u"stale");
    ASSERT_EQ(LoadFileIntoDirection(1, PathOf("north.kbd").c_str()), LoadResult::Loaded);
    for (int row = 0; row < SlideLetterCount; ++row) {
        WCHAR letter = SlideLetterOfRow(row);
        std::u16string expected(1, letter);
        if (letter == u'a') expected = u"and";
        if (letter == u'e') expected = u"\u20AC" u"5";
        if (letter == u'n') expected = u"No.\rName:";
        EXPECT_EQ(TextOf(letter, 1), expected) << Utf16ToUtf8(std::u16string(1, letter));
    }
}

TEST_F(KeyboardFileTest, AResetDirectionSavesFiftyTwoLinesAndLongSlidesShareIt) {
    ResetDirection(11);
    ASSERT_TRUE(SaveDirectionToFile(3, PathOf("west.kbd").c_str()));
    std::string expected;
    for (char c = 'a'; c <= 'z'; ++c) expected += std::string(1, c) + "\t" + std::string(1, c) + "\n";
    for (char c = 'A'; c <= 'Z'; ++c) expected += std::string(1, c) + "\t" + std::string(1, c) + "\n";
    EXPECT_EQ(ReadFile("west.kbd"), expected);
}

TEST_F(KeyboardFileTest, LoadTakesEveryLineWhoseFirstFieldIsOneLetter) {
    std::string longest(CustomizerTextUnits - 1, 'L');
    WriteFile("edges.kbd",
              "x y\n"
              "a\t  b\n"
              "&#98;\tfrom a reference\n"
              "\xE9\tacute\n"
              "c\tfirst\n"
              "c\tsecond\n"
              "d\tone\xB6two\r\n"
              "f\t&#38;#65; stays\n"
              "g\t\n"
              "h\t" + longest + "\n"
              "i\t" + longest + "L\n"
              "k\t" + std::string(LongestLineBytes + 1, 'k') + "\n"
              "ab\ttwo letters\n"
              "1\ta digit\n"
              "&#9;\ta tab\n"
              "noseparator\n"
              "\n"
              "j\tlast line without its line feed");
    KeyboardFileLoad load;
    ASSERT_EQ(LoadFileIntoDirection(2, PathOf("edges.kbd").c_str(), &load), LoadResult::Loaded);
    EXPECT_EQ(load.tooLongLines, 1);
    const struct {
        const char* label;
        WCHAR letter;
        std::u16string text;
    } expected[] = {
        {"a space separates the letter from its text", u'x', u"y"},
        {"spaces after the tab belong to the text", u'a', u"  b"},
        {"the letter may be written as a reference", u'b', u"from a reference"},
        {"a letter above 127 is read in the code page", u'\u00E9', u"acute"},
        {"the later of two lines for a letter wins", u'c', u"second"},
        {"a pilcrow is a line break and CR LF ends the line", u'd', u"one\rtwo"},
        {"a reference in the text is resolved once", u'f', u"&#65; stays"},
        {"an empty text is kept", u'g', u""},
        {"the longest text is taken whole", u'h', Utf8ToUtf16(longest)},
        {"a text one unit too long leaves the letter as it was", u'i', u"i"},
        {"the last line needs no line feed", u'j', u"last line without its line feed"},
        {"a line longer than a line may be leaves the letter as it was", u'k', u"k"},
        {"a letter the file does not name keeps its own text", u'n', u"n"},
        {"an upper-case letter the file does not name keeps its own text", u'A', u"A"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.label);
        EXPECT_EQ(TextOf(e.letter, 2), e.text) << Utf16ToUtf8(std::u16string(1, e.letter));
    }
}

// As the glossary file: the code page wherever a file is valid both ways,
// UTF-8 where the bytes read far better so, its stray lines named; or the
// encoding named.
TEST_F(KeyboardFileTest, EachFileIsDecodedAsItWasWritten) {
    const struct {
        const char* label;
        std::string bytes;
        TextEncoding named;
        TextEncoding decoded;
        std::u16string a, b;      // the texts of a and b after the load
        std::vector<int> skipped;  // lines that do not decode
    } cases[] = {
        {"windows-1252 valid as UTF-8", "a\tJOS\xC9\xB6Madrid\nb\tGru\xDF\xB6\n", TextEncoding::ByContent,
         TextEncoding::CodePage, u"JOS\u00C9\rMadrid", u"Gru\u00DF\r", {}},
        {"UTF-8", "a\tcaf\xC3\xA9\xC2\xB6\xE2\x82\xAC\n", TextEncoding::ByContent, TextEncoding::Utf8,
         u"caf\u00E9\r\u20AC", u"b", {}},
        {"UTF-8 with a stray byte", "a\tcaf\xC3\xA9\nb\tcaf\xE9\n", TextEncoding::ByContent, TextEncoding::Utf8,
         u"caf\u00E9", u"b", {2}},
        {"a byte-order mark", "\xEF\xBB\xBF" "a\tx\n", TextEncoding::ByContent, TextEncoding::Utf8, u"x", u"b", {}},
        {"UTF-8 named", "a\tJOS\xC9\xB6M\nb\t\xE9\n", TextEncoding::Utf8, TextEncoding::Utf8, u"JOS\u0276M", u"b", {2}},
        {"the code page named", "a\tcaf\xC3\xA9\n", TextEncoding::CodePage, TextEncoding::CodePage,
         u"caf\u00C3\u00A9", u"b", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile("encoded.kbd", c.bytes);
        KeyboardFileLoad load;
        ASSERT_EQ(LoadFileIntoDirection(7, PathOf("encoded.kbd").c_str(), &load, c.named), LoadResult::Loaded);
        EXPECT_EQ(load.encoding, c.decoded);
        EXPECT_EQ(TextOf(u'a', 7), c.a);
        EXPECT_EQ(TextOf(u'b', 7), c.b);
        std::vector<int> skipped;
        for (const UndecodedLine& line : load.undecoded) {
            skipped.push_back(line.line);
            EXPECT_EQ(line.problem, "is not valid UTF-8");
        }
        EXPECT_EQ(skipped, c.skipped);
    }
}

// A file as the previous release wrote it, byte for byte, valid UTF-8 as well.
TEST_F(KeyboardFileTest, AFileOfThePreviousReleaseLoadsAsWritten) {
    WriteFile("previous.kbd", "e\t&#8364;5\ng\tGru\xDF\xB6" "Anna\nj\tJOS\xC9\xB6Madrid\n");
    ASSERT_EQ(LoadFileIntoDirection(2, PathOf("previous.kbd").c_str()), LoadResult::Loaded);
    EXPECT_EQ(TextOf(u'e', 2), u"\u20AC" u"5");
    EXPECT_EQ(TextOf(u'g', 2), u"Gru\u00DF\rAnna");
    EXPECT_EQ(TextOf(u'j', 2), u"JOS\u00C9\rMadrid");
    ASSERT_TRUE(SaveDirectionToFile(2, PathOf("again.kbd").c_str()));
    ASSERT_EQ(LoadFileIntoDirection(3, PathOf("again.kbd").c_str()), LoadResult::Loaded);
    for (WCHAR letter : {u'e', u'g', u'j'}) EXPECT_EQ(TextOf(letter, 3), TextOf(letter, 2));
}

TEST_F(KeyboardFileTest, StoredTextsComeBackThroughAFile) {
    std::u16string wide;
    for (int i = 0; i < 200; ++i) wide += u'\u4E2D';  // a line of 1602 bytes
    WriteCustomText(u'w', 4, wide.c_str());
    WriteCustomText(u'p', 4, u"pilcrow \u00B6 here");
    WriteCustomText(u'r', 4, u"&#65;");
    WriteCustomText(u'c', 4, u"one\r\ntwo");
    ASSERT_TRUE(SaveDirectionToFile(12, PathOf("ne.kbd").c_str()));
    ASSERT_EQ(LoadFileIntoDirection(4, PathOf("ne.kbd").c_str()), LoadResult::Loaded);
    EXPECT_EQ(TextOf(u'w', 4), wide);
    EXPECT_EQ(TextOf(u'p', 4), u"pilcrow \r here");
    EXPECT_EQ(TextOf(u'r', 4), u"A");
    EXPECT_EQ(TextOf(u'c', 4), u"one\rtwo") << "a stored CR LF is one line break";
}

TEST_F(KeyboardFileTest, AFileThatCannotBeOpenedChangesNothing) {
    WriteCustomText(u'a', 0, u"kept");
    EXPECT_EQ(LoadFileIntoDirection(0, PathOf("missing.kbd").c_str()), LoadResult::FileNotOpened);
    EXPECT_EQ(TextOf(u'a', 0), u"kept");
    EXPECT_EQ(TextOf(u'b', 0), u"(none)") << "no reset either";
    EXPECT_FALSE(SaveDirectionToFile(0, PathOf("no/folder.kbd").c_str()));
}

TEST_F(KeyboardFileTest, SlidesCommand) {
    ASSERT_EQ(Tapora("slides list 5"), 0) << err_;
    std::string fresh;
    for (int row = 0; row < SlideLetterCount; ++row) {
        char c = static_cast<char>(SlideLetterOfRow(row));
        fresh += std::string(1, c) + "\t" + std::string(1, c) + "\n";
    }
    EXPECT_EQ(out_, fresh) << "a letter without a text shows itself";

    ASSERT_EQ(Tapora("slides set 13 e \"$(printf 'two\\r\\nlines &#8364;')\""), 0) << err_;
    ASSERT_EQ(Tapora("slides set 5 g ''"), 0) << err_;
    EXPECT_EQ(TextOf(u'e', 5), u"two\rlines \u20AC");
    ASSERT_EQ(Tapora("slides list 5"), 0);
    EXPECT_NE(out_.find("e\ttwo\\rlines \xE2\x82\xAC\nf\tf\ng\t\nh\th\n"), std::string::npos) << out_;

    std::string file = documents_ + "/nw.kbd";
    ASSERT_EQ(Tapora("slides export 5 '" + file + "'"), 0) << err_;
    EXPECT_EQ(ReadFile("nw.kbd"), "e\ttwo\xB6lines &#8364;\ng\t\n");
    ASSERT_EQ(Tapora("slides reset 5"), 0);
    EXPECT_EQ(TextOf(u'e', 5), u"e");
    ASSERT_EQ(Tapora("slides import 0 '" + file + "'"), 0) << err_;
    EXPECT_EQ(TextOf(u'e', 0), u"two\rlines \u20AC");

    for (const char* bad : {"slides", "slides list", "slides list 16", "slides list -1", "slides list 1x",
                            "slides list ''", "slides list 0x10", "slides frob 1", "slides set 1 ab x", "slides set 1 1 x",
                            "slides set 1 \xC3\xA9 x", "slides set 1 a", "slides reset 1 extra",
                            "slides import 1 /no/such.kbd", "slides export 1 /no/such/folder.kbd"}) {
        EXPECT_EQ(Tapora(bad), 2) << bad;
        EXPECT_EQ(MessageLineCount(err_), 1) << bad << ": " << err_;
    }
    EXPECT_EQ(Tapora("slides set 1 a \"$(head -c 512 /dev/zero | tr '\\0' t)\""), 2);
    EXPECT_EQ(Tapora("slides set 1 a \"$(head -c 511 /dev/zero | tr '\\0' t)\""), 0) << err_;
    EXPECT_EQ(TextOf(u'a', 1), std::u16string(511, u't'));
    EXPECT_EQ(TextOf(u'b', 1), u"(none)") << "the refused commands wrote nothing";
}

// The file backs up every text the customizer shows, the longest one too,
// and loading it back restores them.
TEST_F(KeyboardFileTest, TheLongestTextTheCustomizerShowsComesBackThroughAFile) {
    std::u16string longest;
    for (int i = 0; i < CustomizerTextUnits - 1; ++i) longest += i % 2 ? u'\u20AC' : u'x';
    WriteCustomText(u'q', 6, longest.c_str());
    ASSERT_TRUE(SaveDirectionToFile(6, PathOf("se.kbd").c_str()));
    EXPECT_NE(ReadFile("se.kbd").find("q\tx&#8364;x"), std::string::npos);
    ResetDirection(6);
    ASSERT_EQ(LoadFileIntoDirection(6, PathOf("se.kbd").c_str()), LoadResult::Loaded);
    EXPECT_EQ(TextOf(u'q', 6), longest);
}

TEST_F(KeyboardFileTest, ALettersValueNameIsTheSameInEveryLocale) {
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        if (!std::setlocale(LC_CTYPE, locale)) continue;
        const struct {
            const char* label;
            WCHAR letter;
            std::u16string name;
        } cases[] = {
            {"an accented lower-case letter is named lower", u'\u00E9', u"\u00E9_lower"},
            {"an accented capital is named upper", u'\u00C9', u"\u00C9_upper"},
            {"a plain lower-case letter is named lower", u'a', u"a_lower"},
            {"a plain capital is named upper", u'Q', u"Q_upper"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.label);

            WCHAR name[8];
            CustomTextValueName(c.letter, name);
            EXPECT_EQ(std::u16string(name), c.name) << locale;
        }
    }
    std::setlocale(LC_CTYPE, before.c_str());
}

TEST_F(KeyboardFileTest, AFileThatIsNoTextIsRefusedBeforeTheDirectionIsReset) {
    WriteCustomText(u'a', 3, u"kept");
    WriteFile("wide.kbd", std::string("\xFF\xFE" "a\0\t\0x\0", 8));
    KeyboardFileLoad load;
    EXPECT_EQ(LoadFileIntoDirection(3, PathOf("wide.kbd").c_str(), &load), LoadResult::FileNotOpened);
    EXPECT_EQ(load.status, TextFileStatus::NotText);
    EXPECT_EQ(TextOf(u'a', 3), u"kept");
    EXPECT_EQ(TextOf(u'b', 3), u"(none)") << "no reset";

    EXPECT_EQ(Tapora("slides import 3 '" + documents_ + "/wide.kbd'"), 2);
    EXPECT_EQ(err_, "tapora slides import: \"" + documents_ + "/wide.kbd\" is UTF-16 text; save it as UTF-8; nothing was changed\n");
    WriteFile("late.kbd", std::string(70000, '\n') + "a\tcut" + std::string(1, '\0') + "off\n");
    EXPECT_EQ(LoadFileIntoDirection(3, PathOf("late.kbd").c_str(), &load), LoadResult::FileNotOpened);
    EXPECT_EQ(load.status, TextFileStatus::NotText) << "a NUL byte far past the first block";
    EXPECT_EQ(TextOf(u'a', 3), u"kept");

    WriteFile("long.kbd", "a\t" + std::string(LongestLineBytes + 1, 'x') + "\nb\tshort\n");
    EXPECT_EQ(Tapora("slides import 3 '" + documents_ + "/long.kbd'"), 1);
    EXPECT_EQ(err_, "tapora slides import: lines skipped as longer than 65536 bytes: 1\n");
    EXPECT_EQ(TextOf(u'a', 3), u"a");
    EXPECT_EQ(TextOf(u'b', 3), u"short");
    WriteFile("stray.kbd", "a\tcaf\xC3\xA9\nb\tcaf\xE9\nc\tok\n");
    EXPECT_EQ(Tapora("slides import 3 '" + documents_ + "/stray.kbd'"), 1);
    EXPECT_EQ(err_, "tapora slides import: " + documents_ + "/stray.kbd:2: skipped: the line is not valid UTF-8\n");
    EXPECT_EQ(TextOf(u'a', 3), u"caf\u00E9");
    EXPECT_EQ(TextOf(u'b', 3), u"b");
    EXPECT_EQ(Tapora("slides import --encoding codepage 3 '" + documents_ + "/stray.kbd'"), 0) << err_;
    EXPECT_EQ(TextOf(u'a', 3), u"caf\u00C3\u00A9");
    EXPECT_EQ(TextOf(u'b', 3), u"caf\u00E9");
    EXPECT_EQ(Tapora("slides import 3 --encoding=utf-8 '" + documents_ + "/stray.kbd'"), 1);
    EXPECT_EQ(TextOf(u'a', 3), u"caf\u00E9");
    EXPECT_EQ(Tapora("slides import --encoding latin1 3 '" + documents_ + "/stray.kbd'"), 2);
    EXPECT_NE(err_.find("--encoding takes utf-8 or codepage"), std::string::npos) << err_;
}

TEST_F(KeyboardFileTest, ASaveThatCannotBeWrittenFailsAndKeepsTheOldFile) {
    WriteCustomText(u'a', 0, u"new");
    EXPECT_FALSE(SaveDirectionToFile(0, u"/dev/full"));
    EXPECT_EQ(Tapora("slides export 0 /dev/full"), 2);
    EXPECT_NE(err_.find("cannot write \"/dev/full\": No space left on device"), std::string::npos) << err_;
    // Files of the process may not grow past 40 KiB; these texts make 200.
    // bash counts ulimit -f in KiB (outside its POSIX mode); /bin/sh need not.
    for (int row = 0; row < SlideLetterCount; ++row)
        WriteCustomText(SlideLetterOfRow(row), 0, std::u16string(SlideTextUnits, u'\u20AC').c_str());
    WriteFile("old.kbd", "a\told\n");
    const std::string limitedExport =
        "exec bash -c " + ShellQuoted("trap '' XFSZ; ulimit -f 40; exec " + ShellQuoted(TaporaCommand()) +
                                      " slides export 0 " + ShellQuoted(documents_ + "/old.kbd"));
    // The registry's log has grown past the limit too; it is read all the
    // same, and only the file meets the limit.
    EXPECT_EQ(RunCommand(limitedExport, "", out_, err_), 2);
    EXPECT_NE(err_.find("File too large"), std::string::npos) << err_;
    EXPECT_EQ(ReadFile("old.kbd"), "a\told\n");
    // A registry that cannot be read must not give a file of no texts.
    for (const char* part : {"", "-wal", "-shm"}) std::filesystem::remove(root_ + "/registry.sqlite3" + part);
    std::ofstream(root_ + "/registry.sqlite3") << "not a database, but long enough to be taken for one's header";
    EXPECT_EQ(Tapora("slides export 0 '" + documents_ + "/old.kbd'"), 2);
    EXPECT_NE(err_.find("Input/output error"), std::string::npos) << err_;
    EXPECT_EQ(ReadFile("old.kbd"), "a\told\n");
}

// Under a failing statement step, at each step in turn, a load leaves the
// direction wholly as it was or wholly loaded, as it reported.
TEST_F(KeyboardFileTest, ALoadUnderFailuresIsWhollyDoneOrUndoneAsReported) {
    WriteFile("load.kbd", "a\tx\nB\ty\n");
    const std::u16string file = PathOf("load.kbd");
    auto direction = [] {
        std::vector<std::u16string> texts;
        for (int row = 0; row < SlideLetterCount; ++row) texts.push_back(TextOf(SlideLetterOfRow(row), 0));
        return texts;
    };
    std::vector<std::u16string> old(SlideLetterCount, u"(none)");
    old[0] = u"and";
    std::vector<std::u16string> loaded;
    for (int row = 0; row < SlideLetterCount; ++row) loaded.push_back(std::u16string(1, SlideLetterOfRow(row)));
    loaded[0] = u"x";
    loaded[27] = u"y";
    ASSERT_TRUE(ForEachStepFault(
        [] {
            if (RegDeleteKeyW(HKEY_CURRENT_USER, u"Software") == ERROR_ACCESS_DENIED) return false;
            WriteCustomText(u'a', 0, u"and");
            return TextOf(u'a', 0) == u"and";
        },
        [&] { return LoadFileIntoDirection(0, file.c_str()) == LoadResult::Loaded; },
        [&](const StoreFaultRun& run) {
            SCOPED_TRACE(Describe(run));
            EXPECT_EQ(IntegrityOf("registry.sqlite3"), "ok");
            EXPECT_EQ(direction(), run.succeeded ? loaded : old);
            EXPECT_FALSE(TransactionLeftOpen("registry.sqlite3"));
        }));
}

}  // namespace
