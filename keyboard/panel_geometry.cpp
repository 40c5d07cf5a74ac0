#include "keyboard/panel_geometry.h"

#include <algorithm>

#include "settings/parameters.h"

namespace {

// Row bands: row 0 is one pixel taller and row 4 one pixel shorter than the rest.
constexpr PixelSpan RowBands[GridRows] = {{0, 32}, {33, 64}, {65, 96}, {97, 128}, {129, 159}};

// Column bands for the side bar at the left and at the right.
constexpr PixelSpan ColumnBandsLeft[GridColumns] = {
    {0, 49},    {50, 83},   {84, 116},  {117, 156}, {157, 196}, {197, 236}, {237, 276},
    {277, 316}, {317, 357}, {358, 390}, {391, 424}, {425, 451}, {452, 479}};
constexpr PixelSpan ColumnBandsRight[GridColumns] = {
    {0, 27},    {28, 54},   {55, 94},   {95, 134},  {135, 174}, {175, 214}, {215, 254},
    {255, 295}, {296, 328}, {329, 362}, {363, 396}, {397, 429}, {430, 479}};

// First grid column of each zone (in ZoneId order) for each side-bar position.
constexpr BYTE ZoneFirstColumnLeft[ZoneCount] = {3, 9, 1, 11, 0};
constexpr BYTE ZoneFirstColumnRight[ZoneCount] = {2, 8, 0, 10, 12};
constexpr BYTE ZoneColumnCount[ZoneCount] = {6, 2, 2, 2, 1};

bool SideBarAtLeft() { return GetSideBarPosition() == SideBarLeft; }

}  // namespace

// Outside the grid the span is empty.
PixelSpan ColumnSpan(int column) {
    if (column < 0 || column >= GridColumns) return {0, -1};
    return SideBarAtLeft() ? ColumnBandsLeft[column] : ColumnBandsRight[column];
}

PixelSpan RowSpan(int row) {
    if (row < 0 || row >= GridRows) return {0, -1};
    return RowBands[row];
}

GridCell ZoneFirstCell(ZoneId zone) {
    return {0, SideBarAtLeft() ? ZoneFirstColumnLeft[zone] : ZoneFirstColumnRight[zone]};
}

int ZoneColumns(ZoneId zone) { return ZoneColumnCount[zone]; }

PixelRect ZoneRect(ZoneId zone) {
    const int first = ZoneFirstCell(zone).column;
    const PixelSpan left = ColumnSpan(first);
    const PixelSpan right = ColumnSpan(first + ZoneColumnCount[zone] - 1);
    return {left.first, 0, right.last - left.first + 1, KeyAreaHeight};
}

bool IsInZone(ZoneId zone, BYTE row, BYTE column) {
    const int first = ZoneFirstCell(zone).column;
    return row < GridRows && column >= first && column < first + ZoneColumnCount[zone];
}

int PanelWidth() { return KeyAreaWidth; }

int PanelHeight() { return KeyAreaHeight + AdvisoryLineHeight * static_cast<int>(GetAdvisoryLines()); }

PixelRect AdvisoryLineRect(int line) {
    // x -1 and the huge width push the box's side borders out of sight; each
    // line's top border shares a pixel row with what lies above it.
    return {-1, KeyAreaHeight - 1 + AdvisoryLineHeight * line, 65536, AdvisoryLineHeight + 1};
}

WindowScale PanelScaleOf(DWORD panelSize, int screenWidth) {
    if (panelSize == FitScreenWidth) return {screenWidth > 0 ? screenWidth : KeyAreaWidth, KeyAreaWidth};
    return {static_cast<int>(std::min<DWORD>(panelSize, LargestPanelSize)), 100};
}

int PanelWidthOnScreen(WindowScale scale) { return ScaleToScreen(scale, PanelWidth()); }

int PanelHeightOnScreen(WindowScale scale) { return ScaleToScreen(scale, PanelHeight()); }

RECT InputPanelRect(int screenWidth, int capturedBottom, WindowScale scale) {
    const int left = (screenWidth - PanelWidthOnScreen(scale)) / 2;
    return {left, capturedBottom - PanelHeightOnScreen(scale) + 1, screenWidth - left, capturedBottom};
}
