// What the engine draws: zone pictures, pressed keys, slide feedback, repaint
// and the advisory lines.
#include <gtest/gtest.h>

#include "tests/keyboard/engine_fixture.h"
#include "keyboard/key_actions.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "keyboard/rendering.h"

namespace {

using Calls = std::vector<std::string>;

class RenderingTest : public EngineTest {
protected:
    // Grid cell of a zone-local cell.
    static GridCell Local(ZoneId zone, int row, int column) {
        return {BYTE(row), BYTE(ZoneFirstCell(zone).column + column)};
    }
    Calls TakeCalls() {
        Calls calls = surface_.calls;
        surface_.calls.clear();
        return calls;
    }
};

const std::string Folder = "draw \\windows\\Tapora\\Image\\";

TEST_F(RenderingTest, StartShowsEveryZonesPicture) {
    StopKeyboard();
    StartKeyboardInput();
    EXPECT_EQ(TakeCalls(), (Calls{Folder + "LetterNormal 55 0 241 160 0 0", Folder + "SymbolNormal 296 0 67 160 0 0",
                                  Folder + "Left123 0 0 55 160 0 0", Folder + "RightAccents 363 0 67 160 0 0",
                                  Folder + "RightSidebarArrows 430 0 50 160 0 0"}));
    SetSideBarPosition(1);
    SetArrows(0);
    StopKeyboard();
    StartKeyboardInput();
    EXPECT_EQ(TakeCalls(), (Calls{Folder + "LetterNormal 117 0 241 160 0 0", Folder + "SymbolNormal 358 0 67 160 0 0",
                                  Folder + "Right123 425 0 55 160 0 0", Folder + "LeftArrows 50 0 67 160 0 0",
                                  Folder + "SidebarAccents 0 0 50 160 0 0"}));
    EXPECT_EQ(std::u16string(ZoneImageName(SidebarZone)), u"SidebarAccents");
}

TEST_F(RenderingTest, PressedKeysAreInvertedLessTheirInsets) {
    struct Case {
        const char* label;
        DWORD position;
        ZoneId zone;
        int row;
        int column;
        std::string invert;
    };
    const Case cases[] = {
        {"letters, top row", 2, MainZone, 0, 0, "invert 56 2 39 30"},
        {"left space key, touched in its right cell", 2, MainZone, 2, 1, "invert 56 65 79 31"},
        {"right space key", 2, MainZone, 2, 4, "invert 216 65 79 31"},
        {"bottom right letter", 2, MainZone, 4, 5, "invert 256 129 39 30"},
        {"Escape across the bar", 2, LeftZone, 0, 1, "invert 1 2 53 30"},
        {"Expand", 2, SidebarZone, 2, 0, "invert 431 65 48 31"},
        {"side bar at the left: the letters move right", 1, MainZone, 0, 0, "invert 118 2 39 30"},
        {"side bar at the left: Backspace at the edge", 1, RightZone, 0, 0, "invert 426 2 53 30"},
        {"Left arrow of the split bar: no left inset", 1, LeftZone, 3, 1, "invert 84 97 32 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetSideBarPosition(c.position);
        SetArrows(c.zone == LeftZone && c.row == 3 ? 0 : 1);
        Restart();
        int x, y;
        CentreOf(Local(c.zone, c.row, c.column), x, y);
        PenDown(x, y);
        EXPECT_EQ(TakeCalls(), Calls{c.invert}) << "zone " << c.zone << " " << c.row << "," << c.column;
        PenUp(x, y);
        EXPECT_EQ(TakeCalls(), Calls{c.invert}) << "zone " << c.zone << " " << c.row << "," << c.column;
    }
}

TEST_F(RenderingTest, SlideFeedbackShowsTheKeyOnTheSlidePanel) {
    int x, y;
    CentreOf(Local(MainZone, 0, 1), x, y);
    PenDown(x, y);
    PenMove(x, y - 10);
    PenMove(x, y - 20);
    PenMove(x, y - 22);
    EXPECT_EQ(TakeCalls(), (Calls{"invert 96 2 39 30", Folder + "CapsNormal 95 0 40 33 40 0", "invert 96 2 39 30"}));
    PenUp(x, y - 22);
    EXPECT_EQ(TakeCalls(), (Calls{"invert 96 2 39 30", Folder + "LetterNormal 95 0 40 33 40 0"}));

    // With the side bar at the left the source still starts at the zone's origin.
    SetSideBarPosition(1);
    Restart();
    CentreOf(Local(MainZone, 3, 2), x, y);
    PenDown(x, y);
    PenMove(x + 50, y);
    EXPECT_EQ(TakeCalls(), (Calls{"invert 198 97 39 31", Folder + "CapsNormal 197 97 40 32 80 97", "invert 198 97 39 31"}));
    PenUp(x + 50, y);
    TakeCalls();
}

TEST_F(RenderingTest, KeySizedFeedbackPictures) {
    struct Case {
        const char* name;
        DWORD position;
        ZoneId zone;
        int row;
        int column;
        int dx;
        int dy;
        std::string draw;  // empty: nothing drawn
    };
    const Case cases[] = {
        {"space north", 2, MainZone, 2, 0, 0, -25, "Backspace 55 65 80 32 0 1"},
        {"space east", 2, MainZone, 2, 5, 25, 0, "Delete 215 65 81 32 0 1"},
        {"space long south-east", 2, MainZone, 2, 4, 40, 40, "Delete 215 65 81 32 0 1"},
        {"alt right", 2, LeftZone, 0, 0, 0, 25, "AltRS 0 0 55 33 0 0"},
        {"alt left", 1, LeftZone, 0, 0, 0, 25, "AltLS 50 0 67 33 0 0"},
        {"delete right", 2, RightZone, 0, 1, -25, 0, "DeleteRS 363 0 67 33 0 0"},
        {"delete left", 1, RightZone, 0, 0, -25, 0, "DeleteLS 425 0 55 33 0 0"},
        {"no slide panel on a bar key", 2, LeftZone, 1, 0, 0, -25, ""},
        {"symbol key, half cells", 2, SymbolZone, 1, 0, 0, -25, ""},
    };
    for (const Case& c : cases) {
        SetSideBarPosition(c.position);
        Restart();
        int x, y;
        CentreOf(Local(c.zone, c.row, c.column), x, y);
        PenDown(x, y);
        TakeCalls();
        PenMove(x + c.dx, y + c.dy);
        Calls pictures;
        for (const std::string& call : TakeCalls()) {
            if (call.rfind("draw", 0) == 0) pictures.push_back(call.substr(Folder.size()));
        }
        EXPECT_EQ(pictures, c.draw.empty() ? Calls{} : Calls{c.draw}) << c.name;
        PenUp(x + c.dx, y + c.dy);
        TakeWords();
    }
}

TEST_F(RenderingTest, LetterFeedbackFollowsTheSlideActions) {
    SetSlideAction(North, RingSlashSlide);
    SetSlideAction(South, CustomTextSlide);
    SetSlideAction(East, TildeSlide);
    Restart();
    struct Case {
        const char* label;
        WCHAR letter;
        int dx;
        int dy;
        const char* picture;
    };
    const Case cases[] = {
        {"a ring-slash slide on a shows a ring", u'a', 0, -25, "LetterARing"},
        {"a ring-slash slide on o shows o slash", u'o', 0, -25, "LetterOSlash"},
        {"a tilde slide on n shows n tilde", u'n', 25, 0, "LetterNTilda"},
        {"a custom-text slide shows the custom picture", u'e', 0, 25, "CustomSlide"},
        {"a ring-slash slide on a letter without one shows nothing", u'e', 0, -25, ""},
        {"a capital slide shows the capitals panel", u'b', -25, 0, "CapsNormal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

        int x, y;
        CentreOf(LetterCell(c.letter), x, y);
        PenDown(x, y);
        TakeCalls();
        PenMove(x + c.dx, y + c.dy);
        const std::vector<std::string> pictures = surface_.Pictures();
        std::string shown = pictures.empty() ? "" : pictures[0].substr(0, pictures[0].find('@'));
        EXPECT_EQ(shown, c.picture) << char(c.letter);
        TakeCalls();
        PenUp(x + c.dx, y + c.dy);
    }
    // Capitals show the capital pictures.
    TapKind(CapsLockKey);
    int x, y;
    CentreOf(LetterCell(u'a'), x, y);
    PenDown(x, y);
    TakeCalls();
    PenMove(x, y - 25);
    ASSERT_EQ(surface_.Pictures().size(), 1u);
    EXPECT_EQ(surface_.Pictures()[0].substr(0, 9), "CapsARing");
    PenUp(x, y - 25);
}

TEST_F(RenderingTest, NoLetterFeedbackUnderCtrl) {
    TapKind(CtrlKey);
    int x, y;
    CentreOf(LetterCell(u'a'), x, y);
    PenDown(x, y);
    PenMove(x, y - 25);
    EXPECT_TRUE(surface_.Pictures().empty());
    PenUp(x, y - 25);
    EXPECT_EQ(TakeWords(), "+Ctrl ^a -Ctrl");
}

TEST_F(RenderingTest, RepaintOnlyInsideAPaintKeepsPressedKeys) {
    TapKind(CapsLockKey);
    TapKind(ShiftKey);
    TakeCalls();
    PaintPanel();
    EXPECT_TRUE(TakeCalls().empty());
    SetInsidePaint(true);
    PaintPanel();
    SetInsidePaint(false);
    EXPECT_EQ(TakeCalls(), (Calls{Folder + "Left123 0 0 55 160 0 0", Folder + "LetterNormal 55 0 241 160 0 0",
                                  Folder + "SymbolShifted 296 0 67 160 0 0", Folder + "RightAccents 363 0 67 160 0 0",
                                  Folder + "RightSidebarArrows 430 0 50 160 0 0",
                                  "invert 364 65 65 31",  // Shift, in RightZone
                                  "invert 1 65 53 31"}));  // Caps Lock, in LeftZone
}

TEST_F(RenderingTest, AdvisoryLinesAreIndentedWithPilcrows) {
    SetAdvisoryLineText(0, u"a\rb\nc");
    EXPECT_EQ(surface_.lines[0], u"    a\u00B6b\nc");
    SetAdvisoryLineText(1, u"");
    EXPECT_EQ(surface_.lines[1], u"    ");
    const std::u16string longest(512, u'z');
    SetAdvisoryLineText(1, longest.c_str());
    EXPECT_EQ(surface_.lines[1], u"    " + longest);
}

TEST_F(RenderingTest, WithoutAWindowNothingIsDrawnButKeysStillType) {
    SetDrawingSurface(nullptr);
    Restart();
    Slide(LetterCell(u'a'), 0, -25);
    SetAdvisoryLineText(0, u"x");
    SetInsidePaint(true);
    PaintPanel();
    SetInsidePaint(false);
    SetDrawingSurface(&surface_);
    EXPECT_TRUE(surface_.calls.empty());
    EXPECT_EQ(TakeWords(), "a BS A");
}

}  // namespace
