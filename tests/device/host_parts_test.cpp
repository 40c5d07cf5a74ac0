// The host's plain parts: its command line, its panel state, and the text
// pad's editing on top of the replay's text model.
#include <gtest/gtest.h>

#include <vector>

#include "device/input-panel-host/host_options.h"
#include "keyboard/key_output.h"
#include "device/input-panel-host/panel_icon.h"
#include "keyboard/panel_icons.h"
#include "device/input-panel-host/panel_state.h"
#include "device/input-panel-host/text_editing.h"

namespace {

struct MemoryClipboard final : EditorClipboard {
    std::u16string text;
    std::u16string Text() override { return text; }
    void SetText(const std::u16string& copied) override { text = copied; }
};

class TextEditingTest : public ::testing::Test {
protected:
    // A character as the keyboard sends it: a key-down carrying it, a key-up carrying none.
    void Type(char16_t ch, UINT modifiers = 0) {
        ApplyEditorCharEvent(editor_, 0, KeyStateDownFlag | modifiers, ch, clipboard_);
        ApplyEditorCharEvent(editor_, 0, KeyShiftNoCharacterFlag | modifiers, ch, clipboard_);
    }
    void Ctrl(char letter) { Type(static_cast<char16_t>(letter - 'a' + 1), KeyShiftAnyCtrlFlag); }
    void Cursor(BYTE vk, UINT modifiers = 0) {
        ApplyEditorCharEvent(editor_, vk, KeyStateDownFlag | KeyShiftNoCharacterFlag | modifiers, 0, clipboard_);
    }
    void Delete() {
        ApplyEditorVirtualKey(editor_, VK_DELETE, KEYEVENTF_SILENT);
        ApplyEditorVirtualKey(editor_, VK_DELETE, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
    }
    void TypeText(const std::u16string& text) {
        for (char16_t ch : text) Type(ch);
    }
    std::u16string Text() const { return editor_.pad.text; }

    EditorText editor_;
    MemoryClipboard clipboard_;
};

TEST_F(TextEditingTest, ClipboardShortcutsAndUndo) {
    TypeText(u"hello");
    Ctrl('a');
    Ctrl('c');
    EXPECT_EQ(clipboard_.text, u"hello");
    Ctrl('x');
    EXPECT_EQ(Text(), u"");
    Ctrl('v');
    Ctrl('v');
    EXPECT_EQ(Text(), u"hellohello");
    EXPECT_EQ(editor_.pad.caret, 10u);
    const std::vector<std::u16string> undone = {u"hello", u"", u"hello", u"hell"};
    for (const std::u16string& expected : undone) {
        Ctrl('z');
        EXPECT_EQ(Text(), expected);
    }
    Ctrl('b');  // no shortcut: nothing happens, as in the replay's model
    Ctrl('c');  // nothing selected: the clipboard keeps its text
    EXPECT_EQ(Text(), u"hell");
    EXPECT_EQ(clipboard_.text, u"hello");
}

TEST_F(TextEditingTest, TypingAndDeletingReplaceTheSelection) {
    TypeText(u"one two");
    Cursor(VK_LEFT, KeyShiftAnyShiftFlag);
    Cursor(VK_LEFT, KeyShiftAnyShiftFlag);
    Cursor(VK_LEFT, KeyShiftAnyShiftFlag);
    EXPECT_EQ(SelectionStart(editor_), 4u);
    EXPECT_EQ(SelectionEnd(editor_), 7u);
    Type(u'X');
    EXPECT_EQ(Text(), u"one X");
    Ctrl('a');
    Type(u'\b');
    EXPECT_EQ(Text(), u"") << "Backspace takes the selection only";
    TypeText(u"ab\rcd");
    Cursor(VK_HOME);
    Cursor(VK_END, KeyShiftAnyShiftFlag);
    Delete();
    EXPECT_EQ(Text(), u"ab\r");
    Cursor(VK_UP);
    Cursor(VK_HOME);
    Delete();
    EXPECT_EQ(Text(), u"b\r");
    Ctrl('z');
    Ctrl('z');
    EXPECT_EQ(Text(), u"ab\rcd");
}

TEST(PanelStateTest, PanelAndDesktopFollowShowingAndRefuseWhatLeavesTheScreen) {
    StartPanelState(480, 640, 588);
    SIPINFO info;
    FillSipInfo(info);
    EXPECT_EQ(info.cbSize, sizeof(SIPINFO));
    EXPECT_EQ(info.fdwFlags, SIPF_ON | SIPF_DOCKED);
    EXPECT_EQ(info.rcSipRect.top, 429);
    EXPECT_EQ(info.rcSipRect.bottom, 588);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 429) << "the desktop ends where the panel starts";
    SetPanelShown(false);
    EXPECT_EQ(VisibleDesktop().bottom, 588) << "without the panel it reaches the menu bar";
    EXPECT_EQ(AnswerPanelQuery(SipFieldFlags), static_cast<LONG>(SIPF_DOCKED));

    const RECT narrowScreenPanel = {-80, 300, 400, 588};  // a panel wider than a 320 screen overhangs
    StartPanelState(320, 640, 588);
    EXPECT_TRUE(TakePanelInfo(SIPF_ON | SIPF_DOCKED, narrowScreenPanel));
    EXPECT_EQ(AnswerPanelQuery(SipFieldPanelLeft), -80);
    const struct {
        const char* what;
        RECT panel;
    } refused[] = {
        {"a bottom below the screen", {0, 300, 320, 640}},
        {"a top above the screen", {0, -1, 320, 588}},
        {"no width", {10, 300, 10, 588}},
        {"a bottom above the top", {0, 400, 320, 399}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        const RECT& panel = r.panel;
        EXPECT_FALSE(TakePanelInfo(SIPF_ON, panel)) << panel.left << "," << panel.top << "," << panel.right << ","
                                                    << panel.bottom;
    }
    EXPECT_FALSE(TakePanelInfo(0x100, narrowScreenPanel)) << "unknown flags";
    EXPECT_EQ(PanelRect().top, 300);
    EXPECT_EQ(AnswerPanelQuery(SipFieldScreenWidth), 320);
}

TEST(PanelStateTest, TheVisibleDesktopIsTheWorkAreaAboveThePanel) {
    StartPanelState(1024, 768, 767);
    SetWorkArea(40, 24, 1024);  // the desktop's own panels at the left and the top
    EXPECT_EQ(AnswerPanelQuery(SipFieldDesktopLeft), 40);
    EXPECT_EQ(AnswerPanelQuery(SipFieldDesktopTop), 24);
    EXPECT_EQ(AnswerPanelQuery(SipFieldDesktopRight), 1024);
    EXPECT_EQ(AnswerPanelQuery(SipFieldDesktopBottom), 608);
    StartPanelState(800, 600, 599);
    EXPECT_EQ(VisibleDesktop().left, 0) << "a new screen starts with the whole width";
}

// Image lists as an input method hands them over, freed after the host took them.
TEST(PanelIconTest, TheButtonShowsTheIconForTheScreensShapeFromCopies) {
    const auto Filled = [](int width, QRgb colour) {
        QImage image(width, 16, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const QImage narrow = Filled(16, 0xFF0000FF), wide = Filled(32, 0xFFFF0000);
    const struct Case {
        const char* what;
        bool narrowList, wideList;
        int wideIndex;
        int screenWidth, screenHeight;
        QImage shown;  // null: the keyboard sign
    } cases[] = {
        {"a portrait screen: the narrow icon", true, true, 0, 480, 640, narrow},
        {"a landscape screen: the wide icon", true, true, 0, 1024, 768, wide},
        {"no wide list: the narrow icon", true, false, 0, 1024, 768, narrow},
        {"an index past the list: the other icon", true, true, 1, 1024, 768, narrow},
        {"no lists: the sign", false, false, 0, 480, 640, QImage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* narrowList = new ImageList{16, 16, {narrow}};
        auto* wideList = new ImageList{32, 16, {wide}};
        IMINFO info = {};
        info.hImageNarrow = c.narrowList ? narrowList : nullptr;
        info.hImageWide = c.wideList ? wideList : nullptr;
        info.iWide = c.wideIndex;
        TakePanelIcons(info);
        delete narrowList;
        delete wideList;
        EXPECT_EQ(PanelButtonIcon(c.screenWidth, c.screenHeight), c.shown);
    }
    ForgetPanelIcons();
    EXPECT_TRUE(PanelButtonIcon(480, 640).isNull()) << "a deselected method leaves no icon";
}

TEST(HostOptionsTest, CommandLinesAreCheckedWhereTheyAreRead) {
    struct Case {
        const char* what;
        std::vector<const char*> words;
        const char* error;  // null: accepted
        int bottom;
    };
    const Case cases[] = {
        {"no options: the panel sits above the menu bar of the default screen", {}, nullptr, 614},
        {"another screen moves the panel bottom with it", {"--screen", "800x600"}, nullptr, 574},
        {"every option of a headless run together",
         {"--screen", "480x640", "--sip-bottom", "588", "--headless", "--advisories"}, nullptr, 588},
        {"a screen without its height is refused", {"--screen", "480"},
         "--screen takes WIDTHxHEIGHT in pixels, e.g. 480x640, not \"480\"", 0},
        {"a screen of no width is refused", {"--screen", "0x640"},
         "--screen takes WIDTHxHEIGHT in pixels, e.g. 480x640, not \"0x640\"", 0},
        {"a panel bottom below the screen is refused", {"--sip-bottom", "640"},
         "the panel bottom 640 lies outside the screen's rows 1 to 639", 0},
        {"a negative panel bottom is refused", {"--sip-bottom", "-5"}, "--sip-bottom takes a pixel row, not \"-5\"",
         0},
        {"a script without --headless is refused", {"--script", "x"}, "--script and --advisories belong to --headless",
         0},
        {"an option without its value is refused", {"--library"}, "--library needs a value", 0},
        {"an unknown option is refused", {"--verbose"}, "unknown option \"--verbose\"", 0},
        {"a docked headless run takes a panel bottom",
         {"--inject", "--headless", "--script", "x", "--sip-bottom", "600"}, nullptr, 600},
        {"a docked panel on screen takes no panel bottom", {"--inject", "--sip-bottom", "600"},
         "--inject docks the panel at the bottom of the desktop's screen: --screen and --sip-bottom do not apply", 0},
        {"a docked panel takes an output", {"--inject", "--output", "HDMI-A-1"}, nullptr, 614},
        {"an output without --inject is refused", {"--output", "HDMI-A-1"},
         "--output chooses where --inject docks the panel: it needs --inject and no --headless", 0},
        {"an output of a headless run is refused", {"--inject", "--headless", "--output", "HDMI-A-1"},
         "--output chooses where --inject docks the panel: it needs --inject and no --headless", 0},
        {"an output without a name is refused", {"--inject", "--output", ""}, "--output needs the name of an output", 0},
        {"a docked panel takes auto-show", {"--inject", "--auto-show", "off"}, nullptr, 614},
        {"auto-show takes on or off only", {"--inject", "--auto-show", "yes"}, "--auto-show takes on or off, not \"yes\"",
         0},
        {"auto-show without --inject is refused", {"--auto-show", "on"},
         "--auto-show follows the desktop's text fields: it needs --inject and no --headless", 0},
        {"a docked panel traces its fields", {"--inject", "--auto-show", "on", "--trace-fields"}, nullptr, 614},
        {"a headless run traces no fields", {"--inject", "--headless", "--trace-fields"},
         "--trace-fields follows the desktop's text fields: it needs --inject and no --headless", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);

        std::vector<char*> argv = {const_cast<char*>("input-panel-host")};
        for (const char* word : c.words) argv.push_back(const_cast<char*>(word));
        HostOptions options;
        std::string error;
        const bool accepted = ParseHostOptions(static_cast<int>(argv.size()), argv.data(), 26, options, error);
        EXPECT_EQ(accepted, c.error == nullptr) << error;
        if (c.error) {
            EXPECT_EQ(error, c.error);
        } else if (accepted) {
            EXPECT_EQ(options.sipBottom, c.bottom);
        }
    }
}

}  // namespace
