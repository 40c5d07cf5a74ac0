#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "keyboard/custom_slides.h"
#include "customizer/customizer_logic.h"
#include "settings/parameters.h"
#include "tests/support/device_fixture.h"
#include "customizer/keyboard_file.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

// Records what the customizer asks of its window, in order, and answers from
// scripts: message boxes with `answers`, file dialogs with `choices` (a path
// confirms, none cancels), the editor with `editorText`.
struct RecordingUi final : CustomizerUi {
    std::vector<std::string> log;
    std::vector<int> answers;
    std::vector<std::optional<std::u16string>> choices;
    TextEncoding openEncoding = TextEncoding::ByContent;  // what the open dialog's choice gives
    std::optional<std::u16string> editorText;
    EditorBoxes editorSaw;
    std::vector<SlideRow> rowsShown;
    int selected = -1;

    int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) override {
        log.push_back("message " + Narrow(caption) + ": " + Narrow(text) + " " + std::to_string(type));
        if (answers.empty()) return DefaultMessageBoxAnswer(type);
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    bool ChooseFile(FileDialogKind kind, const std::u16string& folder, std::u16string& path,
                    TextEncoding& encoding) override {
        if (kind == FileDialogKind::Open) encoding = openEncoding;
        log.push_back(std::string(kind == FileDialogKind::Open ? "open" : "save") + " in " + Narrow(folder) +
                      " on '" + Narrow(path) + "'");
        if (choices.empty() || !choices.front()) {
            if (!choices.empty()) choices.erase(choices.begin());
            return false;
        }
        path = *choices.front();
        choices.erase(choices.begin());
        return true;
    }
    void ShowRows(const std::vector<SlideRow>& rows) override {
        log.push_back("rows");
        rowsShown = rows;
    }
    void ShowRow(int row, const SlideRow& cells) override {
        log.push_back("row " + std::to_string(row) + " " + Narrow(std::u16string(1, cells.letter)) + " '" +
                      Narrow(cells.text) + "'");
        selected = row;
    }
    int SelectedRow() override { return selected; }
    bool RunEditor(EditorBoxes& boxes) override {
        log.push_back("editor");
        editorSaw = boxes;
        if (!editorText) return false;
        boxes.text = *editorText;
        return true;
    }
};

class CustomizerLogicTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        session_.slideCode = 3;
        session_.ui = &ui_;
    }

    static std::u16string Stored(WCHAR letter, int code) {
        std::u16string text;
        return LookUpCustomizerText(letter, code, text) ? text : u"(none)";
    }
    std::u16string Keyboards() const { return Utf8ToUtf16(documents_) + u"\\Tapora Keyboards"; }
    std::string KeyboardsText() const { return Narrow(Keyboards()); }

    RecordingUi ui_;
    CustomizerSession session_;
};

TEST(CustomizerCommandLine, TheArgumentIsASlideCodeOrNothing) {
    const struct {
        const char* label;
        const char* argument;
        int code;  // -1: refused
    } cases[] = {
        {"no argument is code 0", nullptr, 0},
        {"a single digit is its code", "3", 3},
        {"two digits are one code", "11", 11},
        {"15 is the last code", "15", 15},
        {"a leading zero is still decimal", "010", 10},
        {"hexadecimal after 0x", "0xF", 15},
        {"a code above 15 is refused", "16", -1},
        {"so is 99", "99", -1},
        {"a negative code is refused", "-2", -1},
        {"a word is no code", "abc", -1},
        {"nor is an empty argument", "", -1},
        {"a number ends the argument", "7x", -1},
        {"no space before it", " 12", -1},
        {"no sign", "+4", -1},
        {"a number too large for any integer", "99999999999999999999999", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        int code = -1;
        EXPECT_EQ(SlideCodeOfArgument(c.argument, code), c.code >= 0);
        EXPECT_EQ(code, c.code) << "left as it was when refused";
    }
}

TEST(CustomizerCommandLine, EachCodeTitlesItsDirection) {
    const char* const abbreviations[8] = {"N", "S", "E", "W", "NE", "NW", "SE", "SW"};
    for (int code = 0; code < 16; ++code) {
        EXPECT_EQ(Narrow(CustomizerTitle(code)), std::string("Tapora Customizer (") + abbreviations[code % 8] + ")");
    }
    EXPECT_EQ(CustomizerTitle(4), u"Tapora Customizer (NE)");
}

TEST_F(CustomizerLogicTest, RowsShowTheStoredTextOrTheLetter) {
    std::vector<SlideRow> fresh = ReadSlideRows(3);
    ASSERT_EQ(fresh.size(), 52u);
    for (int row = 0; row < 52; ++row) {
        const WCHAR letter = static_cast<WCHAR>(row < 26 ? u'a' + row : u'A' + row - 26);
        EXPECT_EQ(fresh[row].letter, letter);
        EXPECT_EQ(fresh[row].text, std::u16string(1, letter));
    }

    const std::u16string longest(512, u'L');
    WriteCustomText(u'a', 3, u"");
    WriteCustomText(u'b', 3, longest.c_str());
    WriteCustomText(u'c', 3, (longest + u"L").c_str());
    WriteCustomText(u'Q', 3, u"x\ry");
    WriteCustomText(u'd', 2, u"another direction");
    const std::vector<SlideRow> rows = ReadSlideRows(11);
    EXPECT_EQ(rows[0].text, u"");
    EXPECT_EQ(rows[1].text, longest) << "shown although the keyboard's look-up ignores it";
    WCHAR keyboard[CustomTextUnits];
    EXPECT_FALSE(LookUpCustomText(u'b', 3, keyboard));
    EXPECT_EQ(rows[2].text, u"c") << "too long to read even here";
    EXPECT_EQ(rows[3].text, u"d");
    EXPECT_EQ(rows[26 + 16].text, u"x\ry");
}

TEST(CustomizerTexts, TheEditorShowsLineBreaksAsCrLfAndACommitStoresThemAsCr) {
    EXPECT_EQ(EditorTextOf(u"No.\rName:"), u"No.\r\nName:");
    EXPECT_EQ(EditorTextOf(u"\r\r"), u"\r\n\r\n");
    EXPECT_EQ(EditorTextOf(u""), u"");

    const std::u16string nearlyFull = std::u16string(509, u'x') + u"\r\n";
    const struct {
        const char* label;
        std::u16string box, stored;
    } cases[] = {
        {"a CR LF is stored as CR", u"No.\r\nName:", u"No.\rName:"},
        {"a character reference becomes its character", u"x&#233;y", u"x\u00E9y"},
        {"a reference without its semicolon stays as typed", u"&#65", u"&#65"},
        {"a reference without digits stays as typed", u"&#;", u"&#;"},
        {"a reference may follow an unfinished one", u"&#&#66;", u"&#B"},
        {"a reference above 255 becomes its character", u"&#8364;", u"\u20AC"},
        {"a reference above 255 without its semicolon stays as typed", u"&#8364", u"&#8364"},
        {"a reference to NUL is dropped", u"a&#0;b", u"ab"},
        {"a line feed a reference gives is a line break, as typed ones are", u"a&#10;b", u"a\rb"},
        {"referenced CR LF is one line break", u"a&#13;&#10;b", u"a\rb"},
        {"an empty box stores an empty text", u"", u""},
        {"a long text is cut to 511 units", std::u16string(600, u'y'), std::u16string(511, u'y')},
        {"the cut comes before the line feeds go", nearlyFull + u"zz", std::u16string(509, u'x') + u"\r"},
        {"the cut comes before references are read: a reference it splits stays as typed",
         std::u16string(505, u'x') + u"&#8364;",

         std::u16string(505, u'x') + u"&#8364"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CommittedTextOf(c.box), c.stored) << Narrow(c.box);
    }
}

TEST_F(CustomizerLogicTest, EditingStoresTheCommittedTextAndShowsItInTheRow) {
    WriteCustomText(u'n', 3, u"No.\rName:");
    FillRows(session_);
    EditSelectedRow(session_);
    EXPECT_EQ(ui_.log, (std::vector<std::string>{"rows", "message Cannot edit: No letter is selected 0"}));

    ui_.log.clear();
    ui_.selected = 13;
    EditSelectedRow(session_);
    EXPECT_EQ(ui_.editorSaw.letter, u"n");
    EXPECT_EQ(ui_.editorSaw.text, u"No.\r\nName:");
    EXPECT_EQ(ui_.log, std::vector<std::string>{"editor"}) << "a cancelled editor changes nothing";
    EXPECT_EQ(Stored(u'n', 3), u"No.\rName:");

    ui_.editorText = u"two\r\nlines &#8364;";
    EditSelectedRow(session_);
    EXPECT_EQ(Stored(u'n', 11), u"two\rlines \u20AC");
    EXPECT_EQ(ui_.log.back(), "row 13 n 'two\rlines \xE2\x82\xAC'");
    ui_.editorText.reset();
    EditSelectedRow(session_);
    EXPECT_EQ(ui_.editorSaw.text, u"two\r\nlines \u20AC") << "shown again on two lines";

    ui_.selected = 26;
    ui_.editorText = u"";
    EditSelectedRow(session_);
    EXPECT_EQ(Stored(u'A', 3), u"");
    EXPECT_EQ(session_.rows[26].text, u"") << "no longer repeats the letter";
    EXPECT_EQ(Stored(u'a', 3), u"(none)");
}

TEST_F(CustomizerLogicTest, ATextOfFiveHundredTwelveUnitsOpensWholeAndCommitsItsFirst511) {
    const std::u16string longest(512, u'L');
    WriteCustomText(u'z', 3, longest.c_str());
    FillRows(session_);
    ui_.selected = 25;
    ui_.editorText.reset();
    EditSelectedRow(session_);
    EXPECT_EQ(ui_.editorSaw.text, longest);
    ui_.editorText = longest;
    EditSelectedRow(session_);
    EXPECT_EQ(Stored(u'z', 3), std::u16string(511, u'L'));
    WCHAR keyboard[CustomTextUnits];
    EXPECT_TRUE(LookUpCustomText(u'z', 3, keyboard)) << "now the keyboard can read it";
}

TEST_F(CustomizerLogicTest, NewOffersABackupThenResetsTheDirection) {
    const std::u16string untitled = Keyboards() + u"\\Untitled";
    const std::string question = "message Tapora Customizer: Backup current customization to file? 3";
    const std::string saveDialog = "save in " + KeyboardsText() + " on '" + Narrow(untitled) + "'";
    const struct {
        const char* label;
        int answer;
        std::optional<std::u16string> choice;
        std::vector<std::string> log;
    } cases[] = {
        {"cancel keeps the direction and its file", IDCANCEL, std::nullopt, {question}},
        {"no resets without a backup", IDNO, std::nullopt, {question, "rows"}},
        {"yes with a cancelled save dialog still resets", IDYES, std::nullopt, {question, saveDialog, "rows"}},
        {"yes with a chosen file backs up and resets", IDYES, PathOf("backup.kbd"), {question, saveDialog, "rows"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteCustomText(u'a', 3, u"custom");
        WCHAR keyboard[CustomTextUnits];
        ASSERT_FALSE(LookUpCustomText(u'b', 3, keyboard));
        session_.filePath = c.answer == IDCANCEL ? PathOf("kept.kbd") : u"";
        ui_.log.clear();
        ui_.answers = {c.answer};
        ui_.choices = {c.choice};
        NewDirection(session_);
        EXPECT_EQ(ui_.log, c.log) << c.answer;
        if (c.answer == IDCANCEL) {
            EXPECT_EQ(Stored(u'a', 3), u"custom");
            EXPECT_EQ(session_.filePath, PathOf("kept.kbd"));
            continue;
        }
        EXPECT_EQ(session_.filePath, untitled) << "New names the default file whatever the backup did";
        EXPECT_EQ(Stored(u'a', 3), u"a");
        EXPECT_EQ(ui_.rowsShown.size(), 52u);
        for (const SlideRow& row : ui_.rowsShown) EXPECT_EQ(row.text, std::u16string(1, row.letter));
        ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, CustomizationKeyPath), ERROR_SUCCESS);
    }
    EXPECT_EQ(ReadFile("backup.kbd"), "a\tcustom\n") << "the backup holds the direction before the reset";
    EXPECT_TRUE(std::filesystem::is_directory(documents_ + "/Tapora Keyboards"));
}

TEST_F(CustomizerLogicTest, OpenLoadsTheChosenFileIntoTheDirection) {
    WriteFile("north.kbd", "a\tfrom the file\nb\tline\xB6two\n");
    WriteCustomText(u'c', 3, u"before");
    const std::string question = "message Tapora Customizer: Backup current customization to file? 3";
    const std::string openDialog = "open in " + KeyboardsText() + " on ''";

    ui_.answers = {IDCANCEL};
    OpenKeyboardFile(session_);
    ui_.answers = {IDNO};
    ui_.choices = {std::nullopt};
    OpenKeyboardFile(session_);
    EXPECT_EQ(ui_.log, (std::vector<std::string>{question, question, openDialog}));
    EXPECT_EQ(Stored(u'c', 3), u"before");
    EXPECT_EQ(session_.filePath, u"");

    ui_.log.clear();
    ui_.answers = {IDYES};
    ui_.choices = {PathOf("backup.kbd"), PathOf("north.kbd")};
    OpenKeyboardFile(session_);
    const std::string backupDialog =
        "save in " + KeyboardsText() + " on '" + KeyboardsText() + "\\Untitled'";
    EXPECT_EQ(ui_.log, (std::vector<std::string>{question, backupDialog, openDialog, "rows"}));
    EXPECT_EQ(ReadFile("backup.kbd"), "c\tbefore\n");
    EXPECT_EQ(session_.filePath, PathOf("north.kbd"));
    EXPECT_EQ(Stored(u'a', 3), u"from the file");
    EXPECT_EQ(Stored(u'b', 3), u"line\rtwo");
    EXPECT_EQ(Stored(u'c', 3), u"c");
    EXPECT_EQ(ui_.rowsShown[0].text, u"from the file");

    // A chosen file that does not exist becomes the current path and loads nothing.
    ui_.answers = {IDNO};
    ui_.choices = {PathOf("new.kbd")};
    OpenKeyboardFile(session_);
    EXPECT_EQ(session_.filePath, PathOf("new.kbd"));
    EXPECT_EQ(Stored(u'a', 3), u"from the file");

    // The encoding chosen in the open dialog reads the file.
    WriteFile("utf8.kbd", "a\tcaf\xC3\xA9\n");
    for (const auto& [encoding, text] : {std::pair{TextEncoding::ByContent, u"caf\u00E9"},
                                         std::pair{TextEncoding::CodePage, u"caf\u00C3\u00A9"}}) {
        ui_.answers = {IDNO};
        ui_.choices = {PathOf("utf8.kbd")};
        ui_.openEncoding = encoding;
        OpenKeyboardFile(session_);
        EXPECT_EQ(Stored(u'a', 3), text);
    }
}

TEST_F(CustomizerLogicTest, SaveAsStartsUntitledAndFollowsEachConfirmedChoice) {
    WriteCustomText(u'e', 3, u"\u20AC" u"5");
    ui_.choices = {PathOf("west.kbd"), std::nullopt, std::u16string(KeyboardPathUnits, u'/')};
    SaveKeyboardFileAs(session_);
    EXPECT_EQ(ReadFile("west.kbd"), "e\t&#8364;5\n");
    EXPECT_EQ(session_.filePath, PathOf("west.kbd"));
    SaveKeyboardFileAs(session_);
    SaveKeyboardFileAs(session_);
    EXPECT_EQ(session_.filePath, PathOf("west.kbd")) << "a cancel, and a path beyond the dialog's room, keep it";
    const std::string saveWest = "save in " + KeyboardsText() + " on '" + Narrow(PathOf("west.kbd")) + "'";
    EXPECT_EQ(ui_.log, (std::vector<std::string>{"save in " + KeyboardsText() + " on '" + KeyboardsText() +
                                                     "\\Untitled'",
                                                 saveWest, saveWest}));
}

TEST(CustomizerLayout, TheWindowTakesTheVisibleDesktopAboveTheMenuBar) {
    const struct {
        const char* label;
        RECT desktop;
        int x, y, width, height;
    } cases[] = {
        {"panel down: the menu bar takes the bottom", {0, 26, 479, 639}, 0, 26, 480, 588},
        {"the menu bar's height away from the bottom: still", {0, 26, 479, 613}, 0, 26, 480, 562},
        {"one pixel more: not", {0, 26, 479, 612}, 0, 26, 480, 587},
        {"panel up", {0, 26, 479, 429}, 0, 26, 480, 404},
        {"far from the bottom", {10, 0, 249, 319}, 10, 0, 240, 320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);

        const WindowRect rect = CustomizerRect(c.desktop, 640, 26);
        EXPECT_EQ(rect.x, c.x);
        EXPECT_EQ(rect.y, c.y);
        EXPECT_EQ(rect.width, c.width);
        EXPECT_EQ(rect.height, c.height) << c.desktop.bottom;
    }
    EXPECT_EQ(EditorBoxHeight({0, 26, 480, 404}, 100), 324) << "(26 + 404 - 1) - 100 - 5";
    EXPECT_EQ(EditorBoxHeight({0, 26, 480, 40}, 100), 0);

    EXPECT_EQ(ListColumnWidths(240, 1, 16).letterWidth, 55);
    EXPECT_EQ(ListColumnWidths(240, 1, 16).textWidth, 167);
    EXPECT_EQ(ListColumnWidths(480, 2, 13).letterWidth, 115);
    EXPECT_EQ(ListColumnWidths(480, 2, 13).textWidth, 348);

    EXPECT_EQ(FontHeightOfPoints(8, 96), -10);
    EXPECT_EQ(FontHeightOfPoints(9, 96), -12);
    EXPECT_EQ(FontHeightOfPoints(12, 96), -16);
    EXPECT_EQ(FontHeightOfPoints(9, 192), -24);
    EXPECT_EQ(FontHeightOfPoints(9, 131), -16);
}

}  // namespace
