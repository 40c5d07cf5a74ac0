// Stroke classification, the half flag, repeat counting and ignored strokes.
#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "tests/keyboard/engine_fixture.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "platform/registry.h"

namespace {

class PenTrackingTest : public EngineTest {};

TEST_F(PenTrackingTest, ClassifiesDistanceAndDirection) {
    struct Case {
        const char* label;
        int dx;
        int dyUp;  // positive: the pen moved up
        int expected;
    };
    const Case cases[] = {
        {"14 pixels is a tap", 14, 0, -1},
        {"15 pixels east is a short slide", 15, 0, 2},
        {"39 pixels is still short", 39, 0, 2},
        {"40 pixels east is a long slide", 40, 0, 10},
        {"up is north", 0, 15, 0},
        {"down is south", 0, -15, 1},
        {"left is west", -15, 0, 3},
        {"up and right is north-east", 20, 20, 4},
        {"up and left is north-west", -20, 20, 5},
        {"down and right is south-east", 20, -20, 6},
        {"down and left is south-west", -20, -20, 7},
        {"a long north-west slide", -40, 40, 13},
        {"14.1 pixels on a diagonal is a tap", 10, 10, -1},
        // Exactly on sector boundaries (long slides) the decision tree decides.
        {"22.5 degrees above east (P1 = 0): East", 10000, 4142, 10},
        {"67.5 degrees (P3 = 0): NorthEast", 10000, 24142, 12},
        {"112.5 degrees (P2 = 0): NorthWest", -10000, 24142, 13},
        {"22.5 degrees below east (P4 = 0): SouthEast", 10000, -4142, 14},
        {"22.5 degrees below west (P1 = 0): SouthWest", -10000, -4142, 15},
        {"22.5 degrees above west (P4 = 0): West", -10000, 4142, 11},
        // Far outside the window after capture: no overflow.
        {"the farthest east: no overflow", 32767, 0, 10},
        {"the farthest north-west: no overflow", -32768, 32767, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ClassifyStroke(100, 100, 100 + c.dx, 100 - c.dyUp), c.expected) << c.dx << "," << c.dyUp;
    }
    SetShortSlideDistance(10);
    SetLongSlideDistance(20);
    EXPECT_EQ(ClassifyStroke(0, 0, 9, 0), -1);
    EXPECT_EQ(ClassifyStroke(0, 0, 10, 0), 2);
    EXPECT_EQ(ClassifyStroke(0, 0, 20, 0), 10);
}

TEST_F(PenTrackingTest, DistancesAndStrokesAtTheEndsOfTheirRangesDoNotOverflow) {
    // Slide distances stored near the top of the DWORD range: every stroke the
    // window can report is a tap.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OptionsKeyPath, &key), ERROR_SUCCESS);
    for (const auto& [name, value] : {std::pair{u"Short slide distance", 0xFFFFFFF0u},
                                      std::pair{u"Long slide distance", 0xFFFFFFFFu}}) {
        RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    RegCloseKey(key);
    ReadAllOptions();
    ASSERT_EQ(GetShortSlideDistance(), 0xFFFFFFF0u);
    EXPECT_EQ(ClassifyStroke(-32768, 32767, 32767, -32768), -1);
    EXPECT_EQ(ClassifyStroke(0, 0, 1, 0), -1);

    // Points anywhere in the int range: the squared distance exceeds 64 bits.
    SetShortSlideDistance(15);
    SetLongSlideDistance(40);
    EXPECT_EQ(ClassifyStroke(INT_MIN, INT_MAX, INT_MAX, INT_MIN), 12) << "far up and right: long NorthEast";
    EXPECT_EQ(ClassifyStroke(INT_MAX, INT_MIN, INT_MIN, INT_MAX), 15) << "far down and left: long SouthWest";
    EXPECT_EQ(ClassifyStroke(INT_MIN, 0, INT_MAX, 0), 10);
}

TEST_F(PenTrackingTest, HalfFlagCutsTheCellAlongItsDiagonal) {
    SetSideBarPosition(1);
    BuildHitTables();
    // Column 3 starts at x 117, row 0 ends at y 32.
    EXPECT_EQ(HalfFlag(120, 20), 1);  // u 3, v 12
    EXPECT_EQ(HalfFlag(140, 30), 0);  // u 23, v 2
    EXPECT_EQ(HalfFlag(127, 22), 0);  // u 10, v 10: on the line
    EXPECT_EQ(HalfFlag(127, 21), 1);
    // A key spanning two cells still uses the touched column's own band.
    EXPECT_EQ(HalfFlag(157 + 5, 96 - 10), 1);
}

TEST_F(PenTrackingTest, RepeatCountsConsecutivePenDownsOnOneCell) {
    const GridCell a = CellOf(u'a');
    const GridCell b = CellOf(u'b');
    Tap(b);
    const int expected[] = {1, 2, 3};
    for (int count : expected) {
        Tap(a);
        EXPECT_EQ(CurrentPenState().repeatCount, count);
    }
    Tap(b);
    EXPECT_EQ(CurrentPenState().repeatCount, 1);
    Tap(a);
    EXPECT_EQ(CurrentPenState().repeatCount, 1);
    // A pen-down outside the keyboard is no pen-down on another cell.
    PenDown(100, 160);
    PenUp(100, 160);
    Tap(a);
    EXPECT_EQ(CurrentPenState().repeatCount, 2);
}

TEST_F(PenTrackingTest, StrokesStartingOutsideTheBandsAreIgnoredWhole) {
    const struct {
        const char* label;
        int x, y;
    } outside[] = {
        {"below the bands", 100, 160},
        {"right of the bands", 480, 50},
        {"left of the bands", -1, 50},
        {"above the bands", 100, -3},
    };
    for (const auto& o : outside) {
        SCOPED_TRACE(o.label);
        const int x = o.x, y = o.y;
        PenDown(x, y);

        EXPECT_EQ(CurrentPenState().downCell.row, NoCell);
        PenMove(x - 60, y - 60);
        PenUp(x - 60, y - 60);
        EXPECT_EQ(TakeWords(), "") << x << "," << y;
    }
    EXPECT_TRUE(surface_.calls.empty());
    // Moves and a pen-up with no pen-down before them.
    PenMove(200, 50);
    PenUp(200, 50);
    EXPECT_EQ(TakeWords(), "");
}

TEST_F(PenTrackingTest, ASlideThatComesBackIsATap) {
    const GridCell a = CellOf(u'a');
    int x, y;
    CentreOf(a, x, y);
    PenDown(x, y);
    EXPECT_EQ(TakeWords(), "a");
    surface_.calls.clear();
    PenMove(x, y - 20);
    EXPECT_EQ(CurrentPenState().shownSlideCode, North);
    PenMove(x, y - 21);  // same code: nothing redrawn
    PenMove(x + 2, y - 3);
    EXPECT_EQ(CurrentPenState().shownSlideCode, -1);
    const std::vector<std::string> pictures = surface_.Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].substr(0, pictures[0].find('@')), "CapsNormal");
    EXPECT_EQ(pictures[1].substr(0, pictures[1].find('@')), "LetterNormal");
    PenUp(x + 2, y - 3);
    EXPECT_EQ(TakeWords(), "") << "the pen-up point decides: a tap";
    EXPECT_EQ(CurrentPenState().downCell.row, NoCell);
    // The pen-up point decides even when the last move said otherwise.
    PenDown(x, y);
    PenMove(x + 1, y);
    PenUp(x, y - 30);
    EXPECT_EQ(TakeWords(), "a BS A");
}

}  // namespace
