#include "keyboard/pen_tracking.h"

#include <cstdint>

#include "keyboard/key_actions.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"
#include "keyboard/rendering.h"

namespace {

constexpr int HitTableSize = 512;
// Pixel coordinate to grid column and row; 255 outside every band. Rebuilt at
// each keyboard start for the side-bar position of that moment.
BYTE ColumnTable[HitTableSize];
BYTE RowTable[HitTableSize];

// The one stroke in progress and what outlives it (previous cell, repeat
// count). Keyboard window's thread only.
PenState Pen = {0, 0, {NoCell, NoCell}, 0, {NoCell, NoCell}, 0, 0, CharacterKey, TapCode, TapCode};

bool StrokeInProgress() { return Pen.downCell.row != NoCell && Pen.downCell.column != NoCell; }

void FillBands(BYTE* table, int count, PixelSpan (*span)(int)) {
    for (int i = 0; i < HitTableSize; ++i) table[i] = NoCell;
    for (int band = 0; band < count; ++band) {
        const PixelSpan pixels = span(band);
        for (int p = pixels.first; p <= pixels.last && p < HitTableSize; ++p) table[p] = static_cast<BYTE>(band);
    }
}

// The square of a distance, in 64 bits: a DWORD's or an int difference's square fits.
std::uint64_t Squared(std::uint64_t length) { return length * length; }

}  // namespace

const PenState& CurrentPenState() { return Pen; }

void BuildHitTables() {
    FillBands(ColumnTable, GridColumns, ColumnSpan);
    FillBands(RowTable, GridRows, RowSpan);
}

BYTE HitColumn(int x) { return x < 0 || x >= HitTableSize ? NoCell : ColumnTable[x]; }

BYTE HitRow(int y) { return y < 0 || y >= HitTableSize ? NoCell : RowTable[y]; }

int HalfFlag(int x, int y) {
    const int u = x - ColumnSpan(HitColumn(x)).first;
    const int v = RowSpan(HitRow(y)).last - y;
    return v > u ? 1 : 0;
}

int ClassifyStroke(int x0, int y0, int x1, int y1) {
    // 64-bit arithmetic: positions after capture may lie far outside the window.
    const long long dy = static_cast<long long>(y0) - y1;
    const long long dx = static_cast<long long>(x1) - x0;
    // The sum of two squares can pass 64 bits; it saturates, still beyond any DWORD distance.
    const std::uint64_t dx2 = Squared(static_cast<std::uint64_t>(dx < 0 ? -dx : dx));
    const std::uint64_t dy2 = Squared(static_cast<std::uint64_t>(dy < 0 ? -dy : dy));
    const std::uint64_t d2 = dx2 > UINT64_MAX - dy2 ? UINT64_MAX : dx2 + dy2;
    if (d2 < Squared(GetShortSlideDistance())) return TapCode;
    const int base = d2 >= Squared(GetLongSlideDistance()) ? LongSlideOffset : 0;
    // 4142 and 24142 are ten thousand times tan 22.5 and tan 67.5 degrees:
    // eight sectors of 45 degrees centred on the compass directions.
    const long long p1 = 10000 * dy - 4142 * dx;
    const long long p2 = 10000 * dy + 24142 * dx;
    const long long p3 = 10000 * dy - 24142 * dx;
    const long long p4 = 10000 * dy + 4142 * dx;
    int direction;
    if (p1 > 0 && p2 > 0) direction = p3 > 0 ? North : NorthEast;
    else if (p1 > 0) direction = p4 > 0 ? NorthWest : West;
    else if (p2 > 0) direction = p4 > 0 ? East : SouthEast;
    else direction = p3 <= 0 ? South : SouthWest;
    return direction + base;
}

void StartKeyboardInput() {
    BuildHitTables();
    StartKeyboard();
}

void PenDown(int x, int y) {
    const BYTE row = HitRow(y);
    const BYTE column = HitColumn(x);
    if (row == NoCell || column == NoCell) return;
    Pen.downX = x;
    Pen.downY = y;
    Pen.downCell = {row, column};
    Pen.halfFlag = HalfFlag(x, y);
    if (row == Pen.previousCell.row && column == Pen.previousCell.column) {
        ++Pen.repeatCount;
    } else {
        Pen.repeatCount = 1;
    }
    Pen.previousCell = Pen.downCell;
    const CellContent tap = EvaluateCell(row, column, TapCode, Pen.halfFlag);
    Pen.tapCharacter = tap.character;
    Pen.tapKind = tap.kind;
    Pen.slideCode = TapCode;
    PenDownAction(Pen);
    Pen.shownSlideCode = TapCode;
}

void PenMove(int x, int y) {
    if (!StrokeInProgress()) return;
    Pen.slideCode = ClassifyStroke(Pen.downX, Pen.downY, x, y);
    if (Pen.slideCode == Pen.shownSlideCode) return;
    Pen.shownSlideCode = Pen.slideCode;
    ShowSlideFeedback(Pen.downCell.row, Pen.downCell.column, Pen.slideCode, Pen.halfFlag);
}

void PenUp(int x, int y) {
    if (!StrokeInProgress()) return;
    Pen.slideCode = ClassifyStroke(Pen.downX, Pen.downY, x, y);
    PenUpAction(Pen);
    if (Pen.shownSlideCode != TapCode)
        ShowSlideFeedback(Pen.downCell.row, Pen.downCell.column, TapCode, Pen.halfFlag);
    Pen.downCell = {NoCell, NoCell};
    Pen.shownSlideCode = TapCode;
}
