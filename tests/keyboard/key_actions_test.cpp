// The actions of the keys, as strokes and the key events they send.
#include <gtest/gtest.h>

#include "tests/keyboard/engine_fixture.h"
#include "glossary/glossary_store.h"
#include "keyboard/key_actions.h"
#include "keyboard/key_output.h"
#include "keyboard/keyboard_zones.h"
#include "platform/message_box.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "keyboard/rendering.h"

namespace {

// One stroke of a script: on a letter (by its place on the letter panels), on
// whatever cell shows a character now, or on the first key of a kind.
struct Stroke {
    // Letter is resolved by place and stays valid when the panel shows capitals or accents. Shown
    // is looked up by content, so the character must be on view when the stroke runs. Key takes
    // the first cell of its kind in reading order.
    enum Target { Letter, Shown, Key } target;
    int what;           // letter, character or key kind
    int dx = 0;         // slide vector, 0, 0 for a tap
    int dy = 0;
};

// Left at their defaults, dx and dy are both 0, which Run carries out as a tap. L('a') taps the a
// key, while L('a', 0, Up) slides north from it.
Stroke L(WCHAR letter, int dx = 0, int dy = 0) { return {Stroke::Letter, letter, dx, dy}; }
Stroke S(WCHAR shown, int dx = 0, int dy = 0) { return {Stroke::Shown, shown, dx, dy}; }
Stroke K(int kind, int dx = 0, int dy = 0) { return {Stroke::Key, kind, dx, dy}; }

// Screen y grows downwards, so a slide to the north has a negative dy.
constexpr int Up = -25;      // short slides
constexpr int Right = 25;
constexpr int LongUp = -50;

// Turns a list of strokes into the text of the key events they caused. Each stroke finds its cell
// only when its turn comes, because an earlier stroke may have switched the panel or moved a key.
class KeyActionsTest : public EngineTest {
protected:
    // The cell is looked up here and not when the script is built. In {K(NumbersKey), S(u'7')} the
    // 7 can only be found after the first stroke has brought up the numbers.
    void Run(const Stroke& stroke) {
        GridCell cell;
        switch (stroke.target) {
        case Stroke::Letter: cell = LetterCell(WCHAR(stroke.what)); break;
        case Stroke::Shown: cell = CellOf(WCHAR(stroke.what)); break;
        default: cell = CellOfKind(stroke.what); break;
        }
        // A slide along one axis still has a 0 in the other, so only a vector that is zero in both
        // counts as a tap.
        if (stroke.dx == 0 && stroke.dy == 0) {
            Tap(cell);
        } else {
            Slide(cell, stroke.dx, stroke.dy);
        }
    }
    // TakeWords also empties the record, so the result holds the events of these strokes and
    // leaves nothing behind for the next script.
    std::string Script(const std::vector<Stroke>& strokes) {
        for (const Stroke& stroke : strokes) Run(stroke);
        return TakeWords();
    }
};

// Each row plays a script on a restarted keyboard and compares the whole event text, so an extra,
// missing or reordered event fails the row. In that text +Shift and -Shift are a latch going on
// and off, a prefix such as Shift+ names the latches an event carries, and ^c is the control code
// of c.
TEST_F(KeyActionsTest, ScriptedStrokes) {
    struct Case {
        const char* name;
        // With 1 a key types as the pen goes down, and with 2 only when it lifts. This decides
        // whether a slide has to take back a character already sent: a slid north gives "a BS A"
        // with 1 and just "A" with 2.
        DWORD produce;
        std::vector<Stroke> strokes;
        const char* expected;
    };
    // In "shifted slide gives lowercase" the pen-down sends Shift+A, then the slide sends Shift+BS
    // and Shift+a, and only then -Shift: the one-shot latch lasts until the stroke ends, not until
    // the first character. In "space slid north" the first BS takes back the space typed at
    // pen-down and the second is the slide's own, which is why the same slide at pen-up sends a
    // single BS.
    const Case cases[] = {
        {"tap at down", 1, {L('a')}, "a"},
        {"slide replaces the tap", 1, {L('a', 0, Up)}, "a BS A"},
        {"long slide", 1, {L('q', 0, LongUp)}, "q BS Q"},
        {"tap at up", 2, {L('a')}, "a"},
        {"slide at up", 2, {L('a', 0, Up)}, "A"},
        {"shift is one-shot", 1, {K(ShiftKey), L('a'), L('b')}, "+Shift Shift+A -Shift b"},
        {"shift twice", 1, {K(ShiftKey), K(ShiftKey), L('a')}, "+Shift -Shift a"},
        {"shifted slide gives lowercase", 1, {K(ShiftKey), L('a', 0, Up)}, "+Shift Shift+A Shift+BS Shift+a -Shift"},
        {"caps lock stays", 1, {K(CapsLockKey), L('a'), L('b')}, "+Caps A B"},
        {"caps lock and shift", 1, {K(CapsLockKey), K(ShiftKey), L('a'), L('b')}, "+Caps +Shift Shift+a -Shift B"},
        {"grave then e", 1, {K(GraveKey), L('e'), L('e')}, "U+00E8 e"},
        {"grave twice", 1, {K(GraveKey), K(GraveKey), L('e')}, "e"},
        {"grave on a symbol key", 1, {K(GraveKey), S(u'\u00E5'), L('a')}, "U+00E5 a"},
        {"acute replaces grave", 2, {K(GraveKey), K(AcuteKey), L('e')}, "U+00E9"},
        {"escape", 1, {K(EscapeAltKey)}, "Esc"},
        {"alt by slide", 1, {K(EscapeAltKey, 0, Up), L('a'), L('b')}, "+Alt Alt+a -Alt b"},
        {"alt off by tap", 1, {K(EscapeAltKey, Right, 0), K(EscapeAltKey), L('a')}, "+Alt -Alt a"},
        {"alt ignores slides", 1, {K(EscapeAltKey, 0, Up), L('a', 0, Up)}, "+Alt Alt+a -Alt"},
        {"alt at up", 2, {K(EscapeAltKey, 0, Up), L('a', 0, Up)}, "+Alt Alt+a -Alt"},
        {"ctrl", 1, {K(CtrlKey), L('c'), L('c')}, "+Ctrl ^c -Ctrl c"},
        {"ctrl ignores slides", 1, {K(CtrlKey), L('c', 0, Up)}, "+Ctrl ^c -Ctrl"},
        {"ctrl twice", 1, {K(CtrlKey), K(CtrlKey)}, "+Ctrl -Ctrl"},
        {"backspace tap", 1, {K(BackspaceDeleteKey)}, "BS"},
        {"backspace at up whatever produce says", 2, {K(BackspaceDeleteKey)}, "BS"},
        {"delete by slide", 1, {K(BackspaceDeleteKey, 0, Up)}, "Del"},
        {"backspace ends shift", 1, {K(ShiftKey), K(BackspaceDeleteKey), L('a')}, "+Shift Shift+BS -Shift a"},
        {"space", 1, {L(' ')}, "SP"},
        {"space slid north", 1, {L(' ', 0, Up)}, "SP BS BS"},
        {"space slid east", 1, {L(' ', Right, 0)}, "SP BS Del"},
        {"space slid far south-east", 1, {L(' ', 40, 40)}, "SP BS Del"},
        {"space slid north at up", 2, {L(' ', 0, Up)}, "BS"},
        {"space slid east at up", 2, {L(' ', Right, 0)}, "Del"},
        {"tab", 1, {K(TabKey)}, "TAB"},
        {"enter at up", 2, {K(EnterKey)}, "CR"},
        {"enter ends ctrl", 1, {K(CtrlKey), K(EnterKey), L('a')}, "+Ctrl ^j -Ctrl a"},
        {"arrows", 1, {K(ShowArrowsKey), K(LeftArrowKey), K(RightArrowKey)}, "Left Right"},
        {"shift survives cursor keys", 1, {K(ShowArrowsKey), K(ShiftKey), K(LeftArrowKey), L('a')},
         "+Shift Shift+Left Shift+A -Shift"},
        {"home then up", 1, {K(ShowArrowsKey), L('a'), K(HomeUpKey), K(HomeUpKey), K(HomeUpKey)}, "a Home Up Up"},
        {"end, down and home, down", 1,
         {K(ShowArrowsKey), L('a'), K(EndDownKey), K(EndDownKey), K(EndDownKey), K(EndDownKey), L('a'), K(EndDownKey)},
         "a End Down Home Down Down a End"},
        {"numbers", 1, {K(NumbersKey), S(u'7'), S(u'#'), S(u'\u00D7')}, "7 # U+00D7"},
        {"numbers ignore capital slides", 1, {K(NumbersKey), S(u'7', 0, Up)}, "7"},
        {"shifted numbers", 1, {K(NumbersKey), K(ShiftKey), S(u'\u00B1'), S(u'7')}, "+Shift Shift+U+00B1 -Shift 7"},
        {"no-break space is no space key", 1, {K(NumbersKey), K(ShiftKey), S(u'\u00A0', 0, Up)},
         "+Shift Shift+U+00A0 -Shift"},
        {"letters again", 1, {K(NumbersKey), K(LettersKey), L('a')}, "a"},
        {"symbols in number mode", 1, {K(NumbersKey), S(u'-'), S(u'?')}, "- ?"},
    };
    for (const Case& c : cases) {
        SetProduceKeyAt(c.produce);
        // The arrows key changes this setting, so it is put back for each row. Otherwise the
        // scripts after the first one with ShowArrowsKey would start with the bars already
        // switched.
        SetArrows(1);
        // Some scripts end with a mode still on, such as "caps lock stays". The row after it
        // expects a fresh +Caps, so every row has to begin with the latches off.
        Restart();
        // A failed row is reported by name and the loop goes on, since the next row restarts the
        // keyboard anyway.
        EXPECT_EQ(Script(c.strokes), c.expected) << c.name;
    }
}

// Reads the record between pen-down and pen-up, which the scripts cannot do because they only look
// after whole strokes.
TEST_F(KeyActionsTest, EventsComeAtPenDownOrPenUp) {
    const GridCell a = LetterCell(u'a');
    int x, y;
    CentreOf(a, x, y);
    PenDown(x, y);
    EXPECT_EQ(TakeWords(), "a");
    // Moving 30 pixels up turns the stroke into a slide, so the a already sent is taken back and
    // replaced.
    PenMove(x, y - 30);
    PenUp(x, y - 30);
    EXPECT_EQ(TakeWords(), "BS A");

    // The setting applies from the next stroke, without a restart.
    SetProduceKeyAt(2);
    PenDown(x, y);
    // Nothing may be sent yet: in this mode the character waits for the pen to lift.
    EXPECT_EQ(TakeWords(), "");
    PenUp(x, y);
    EXPECT_EQ(TakeWords(), "a");
}

// Follows one keyboard through a chain of mode changes, checking the panel of each zone, the
// picture drawn for it and the pressed marks. Every step builds on the state the one before it
// left, so the order of the taps matters.
TEST_F(KeyActionsTest, ModesDecideThePanels) {
    // The reference is read again after later taps, so it has to refer to the live modes. A copy
    // taken here would still show accent mode 0 after the acute key.
    const KeyboardModes& modes = CurrentModes();
    TapKind(ShiftKey);
    EXPECT_EQ(ZoneRecord(MainZone).panel, CapsNormal);
    EXPECT_EQ(ZoneRecord(SymbolZone).panel, SymbolShifted);
    EXPECT_EQ(std::u16string(ZoneImageName(MainZone)), u"CapsNormal");
    // The letter is found by what the panel shows, and with Shift on that is the capital. Typing
    // it uses up the one-shot Shift, which brings the lowercase panel back.
    TapLetter(u'A');
    EXPECT_FALSE(modes.shift);
    EXPECT_EQ(std::u16string(ZoneImageName(MainZone)), u"LetterNormal");

    // Acute while grave is on: grave's key released, acute's pressed.
    TapKind(GraveKey);
    const GridCell grave = CellOfKind(GraveKey);
    const GridCell acute = CellOfKind(AcuteKey);
    // Pressed marks are kept by zone and local cell, so the grid cells are converted with FindZone
    // before they can be asked about.
    ZoneCell graveCell, acuteCell;
    ASSERT_TRUE(FindZone(grave.row, grave.column, graveCell));
    ASSERT_TRUE(FindZone(acute.row, acute.column, acuteCell));
    EXPECT_TRUE(IsMarked(graveCell));
    TapKind(AcuteKey);
    // Accent mode 2 is acute and 0 is no accent. The modes exclude each other, so switching to
    // acute also has to lift the grave key.
    EXPECT_EQ(modes.accentMode, 2);
    EXPECT_FALSE(IsMarked(graveCell));
    EXPECT_TRUE(IsMarked(acuteCell));
    EXPECT_EQ(ZoneRecord(MainZone).panel, LetterAcute);
    EXPECT_EQ(ZoneRecord(SymbolZone).panel, SymbolAcute);

    // Numbers clear the accent; Shift shows the rare symbols; Letters come back.
    TapKind(NumbersKey);
    EXPECT_EQ(modes.accentMode, 0);
    EXPECT_FALSE(IsMarked(acuteCell));
    EXPECT_EQ(ZoneRecord(MainZone).panel, NumberCalcul);
    EXPECT_EQ(ZoneRecord(SymbolZone).panel, SymbolPunctuation);
    EXPECT_EQ(ZoneRecord(LeftZone).panel, LeftAbc);
    TapKind(ShiftKey);
    EXPECT_EQ(ZoneRecord(MainZone).panel, NumberShifted);
    // Shift goes off again before Caps Lock goes on. With both on the letters would come back in
    // lowercase, and the CapsNormal check below would fail.
    TapKind(ShiftKey);
    TapKind(CapsLockKey);
    TapKind(LettersKey);
    EXPECT_EQ(ZoneRecord(MainZone).panel, CapsNormal);
    EXPECT_EQ(ZoneRecord(LeftZone).panel, Left123);
    // The switch bar was drawn again: the Caps Lock key is pressed on it again.
    const GridCell caps = CellOfKind(CapsLockKey);
    ZoneCell capsCell;
    ASSERT_TRUE(FindZone(caps.row, caps.column, capsCell));
    EXPECT_TRUE(IsMarked(capsCell));

    // The layout is read when the Numbers key is tapped, so the same key that gave the calculator
    // panel above now gives the phone panel without a restart.
    SetNumbersLayout(1);
    TapKind(NumbersKey);
    EXPECT_EQ(ZoneRecord(MainZone).panel, NumberPhone);
}

// The panel and its picture are separate: the zone switches to the capitals and types them, while
// the image name stays that of the lowercase letters.
TEST_F(KeyActionsTest, ShiftingDontShowKeepsTheLowercasePicture) {
    SetShifting(2);
    Restart();
    TapKind(ShiftKey);
    EXPECT_EQ(ZoneRecord(MainZone).panel, CapsNormal);
    EXPECT_EQ(std::u16string(ZoneImageName(MainZone)), u"LetterNormal");
    // The cell is chosen by its place, because the zone's panel now holds A where the picture
    // still shows a.
    Tap(LetterCell(u'a'));
    EXPECT_EQ(TakeWords(), "+Shift Shift+A -Shift");
}

// The wide zone beside the side bar holds either the accents or the arrows, and the side bar
// offers the key that swaps in the other set. Both bar positions run the same steps, with left and
// right exchanged.
TEST_F(KeyActionsTest, SideBarKeysSwitchAndWriteArrowsBack) {
    for (DWORD position : {1u, 2u}) {
        SetSideBarPosition(position);
        SetArrows(1);
        Restart();
        // The zone that switches lies on the same side as the side bar. The opposite one carries
        // the 123 key and takes no part in the swap.
        const ZoneId wide = position == 1 ? LeftZone : RightZone;
        EXPECT_EQ(ZoneRecord(wide).panel, position == 1 ? LeftAccents : RightAccents);
        EXPECT_EQ(ZoneRecord(SidebarZone).panel, position == 1 ? LeftSidebarArrows : RightSidebarArrows);
        EXPECT_EQ(ZoneRecord(position == 1 ? RightZone : LeftZone).panel, position == 1 ? Right123 : Left123);

        // Grave is turned on first so that there is an accent mode for the arrows key to clear.
        // Its key leaves the view with the accents.
        TapKind(GraveKey);
        TapKind(ShowArrowsKey);
        EXPECT_EQ(CurrentModes().accentMode, 0);
        EXPECT_EQ(ZoneRecord(MainZone).panel, LetterNormal);
        EXPECT_EQ(ZoneRecord(wide).panel, position == 1 ? LeftArrows : RightArrows);
        EXPECT_EQ(ZoneRecord(SidebarZone).panel, SidebarAccents);
        // Reloading the options replaces the values in memory with the stored ones, so the check
        // sees what the key wrote and not just what it set.
        ReadAllOptions();
        EXPECT_EQ(GetArrows(), 0u) << "written to the registry";

        TapKind(ShiftKey);
        TapKind(ShowAccentsKey);
        EXPECT_EQ(ZoneRecord(wide).panel, position == 1 ? LeftAccents : RightAccents);
        const GridCell shift = CellOfKind(ShiftKey);
        ZoneCell shiftCell;
        ASSERT_TRUE(FindZone(shift.row, shift.column, shiftCell));
        EXPECT_TRUE(IsMarked(shiftCell)) << "Shift is still on and drawn pressed";
        ReadAllOptions();
        EXPECT_EQ(GetArrows(), 1u);
        TakeWords();
    }
}

TEST_F(KeyActionsTest, ALatchedAltKeepsItsKeyPressedAsCtrlDoes) {
    for (DWORD position : {1u, 2u}) {
        SCOPED_TRACE(position == 1 ? "side bar left" : "side bar right");
        SetSideBarPosition(position);
        SetArrows(1);
        Restart();
        // The cell is found once and reused after the bars are redrawn, which holds because the
        // Escape/Alt key keeps its place for a given side bar position.
        const GridCell alt = CellOfKind(EscapeAltKey);
        ZoneCell altCell;
        ASSERT_TRUE(FindZone(alt.row, alt.column, altCell));
        // Alt is latched by a slide. A tap on the same key sends Escape while Alt is off, and
        // releases Alt while it is on.
        Slide(alt, 0, Up);
        EXPECT_TRUE(IsMarked(altCell)) << "on: drawn pressed";
        // The bars are drawn afresh; the key stays pressed on whichever bar holds it.
        TapKind(NumbersKey);
        TapKind(ShowArrowsKey);
        TapKind(LettersKey);
        EXPECT_TRUE(IsMarked(altCell));
        TapLetter(u'a');
        EXPECT_FALSE(IsMarked(altCell)) << "the letter used it up";
        // There is a single +Alt although the key was redrawn several times: marking a key pressed
        // again sends no event.
        EXPECT_EQ(TakeWords(), "+Alt Alt+a -Alt");

        // Off again by a tap on it.
        Slide(alt, 0, Up);
        EXPECT_TRUE(IsMarked(altCell));
        Tap(alt);
        EXPECT_FALSE(IsMarked(altCell));
        EXPECT_EQ(TakeWords(), "+Alt -Alt");
    }
}

TEST_F(KeyActionsTest, HideGlossaryEditorAndMenuKeys) {
    static std::vector<std::string> record;
    record.clear();
    SetSipShowHandler([](DWORD flags) -> BOOL {
        record.push_back("sip " + std::to_string(flags));
        return TRUE;
    });
    TapKind(HideKeyboardKey);
    EXPECT_EQ(record, std::vector<std::string>{"sip 0"});

    record.clear();
    static BOOL startAnswer = TRUE;
    SetProcessStartObserver([](const WCHAR* path, const WCHAR* commandLine) -> BOOL {
        record.push_back("start " + Utf8(path) + (commandLine != nullptr ? " with arguments" : ""));
        return startAnswer;
    });
    SetMessageBoxPresenter([](void*, const WCHAR* text, const WCHAR* caption, UINT type) -> int {
        record.push_back("box " + Utf8(caption) + ": " + Utf8(text) + " " + std::to_string(type));
        return IDOK;
    });
    TapKind(GlossaryEditorKey);
    WriteInstallationDirectory(u"\\Program Files\\Tapora");
    TapKind(GlossaryEditorKey);
    startAnswer = FALSE;
    TapKind(GlossaryEditorKey);
    startAnswer = TRUE;
    // A directory that leaves no room for the file name cannot name the program.
    WriteInstallationDirectory(std::u16string(250, u'd').c_str());
    TapKind(GlossaryEditorKey);
    SetMessageBoxPresenter(nullptr);
    const std::string box = "box Tapora: Some program components are missing. Please reinstall Tapora 65536";
    EXPECT_EQ(record, (std::vector<std::string>{"start TaporaViewer.exe",
                                                "start \\Program Files\\Tapora\\TaporaViewer.exe",
                                                "start \\Program Files\\Tapora\\TaporaViewer.exe", box, box}));

    static int menus = 0;
    static GridCell opened = {NoCell, NoCell};
    SetKeyboardMenuOpener([](GridCell menuKey) {
        ++menus;
        opened = menuKey;
    });
    TapKind(MenuKey);
    SetKeyboardMenuOpener(nullptr);
    TapKind(MenuKey);
    EXPECT_EQ(menus, 1);
    const GridCell menuKey = CellOfKind(MenuKey);
    EXPECT_EQ(opened.row, menuKey.row) << "the menu opens by the key tapped";
    EXPECT_EQ(opened.column, menuKey.column);
    EXPECT_EQ(TakeWords(), "");
}

// Follows the typed word as the glossary sees it, through the two lines on the drawing surface.
// Each line starts with four spaces, so four spaces alone are an empty line.
TEST_F(KeyActionsTest, LettersReachTheGlossaryAndTheExpandKeyAcceptsLineZero) {
    ASSERT_NE(AddEntry(u"brb", u"be right back"), 0u);
    ASSERT_NE(AddEntry(u"btw", u"by the way"), 0u);
    TapLetter(u'b');
    EXPECT_EQ(surface_.lines[0], u"    be right back");
    EXPECT_EQ(surface_.lines[1], u"    by the way");
    TapLetter(u'r');
    EXPECT_EQ(surface_.lines[1], u"    ");
    // Drops the b and r typed so far, leaving only what the expand key sends.
    TakeWords();
    TapKind(ExpandKey);
    // The two backspaces remove the typed "br", then the text of line zero follows with a space
    // after it.
    EXPECT_EQ(TakeWords(), "BS BS b e SP r i g h t SP b a c k SP");
    EXPECT_EQ(surface_.lines[0], u"    ");

    // Backspace drops the last letter; slides hand over what they typed.
    TapLetter(u'b');
    TapLetter(u'x');
    EXPECT_EQ(surface_.lines[0], u"    ");
    TapKind(BackspaceDeleteKey);
    EXPECT_EQ(surface_.lines[0], u"    be right back");
    // The slide replaces r with R, making the word "bR". It still finds brb, so the case of a
    // typed letter does not affect the match.
    Slide(LetterCell(u'r'), 0, -25);
    EXPECT_EQ(surface_.lines[0], u"    be right back");
    // Keys that move the caret or send commands forget the word.
    TapKind(CtrlKey);
    EXPECT_EQ(surface_.lines[0], u"    ");
    TapKind(CtrlKey);
    TapLetter(u'b');
    TapKind(EscapeAltKey);
    EXPECT_EQ(surface_.lines[0], u"    ");
    // Nothing typed under Ctrl reaches the glossary.
    TapKind(CtrlKey);
    // This letter also ends the one-shot Ctrl, so the b after it is an ordinary one and starts a
    // new word.
    TapLetter(u'b');
    EXPECT_EQ(surface_.lines[0], u"    ");
    // Caps Lock shows the lines again in capitals.
    TapLetter(u'b');
    TapKind(CapsLockKey);
    EXPECT_EQ(surface_.lines[0], u"    BE RIGHT BACK");
}

}  // namespace
