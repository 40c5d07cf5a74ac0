// Where everything of the panel lies in pixels of the keyboard window. Every
// answer is recomputed from the current "Side bar position" and "Advisory
// lines" settings on each call, so a settings reload takes effect at once.
#pragma once
#include "keyboard/keyboard_grid.h"
#include "platform/window_scale.h"

// An inclusive range of pixels.
struct PixelSpan {
    int first;
    int last;
};

// A rectangle as origin and size.
struct PixelRect {
    int x;
    int y;
    int width;
    int height;
};

constexpr int KeyAreaWidth = 480;
constexpr int KeyAreaHeight = 160;
constexpr int AdvisoryLineHeight = 31;

PixelSpan ColumnSpan(int column);  // grid column 0..12, current side-bar position
PixelSpan RowSpan(int row);        // grid row 0..4

// The zone's pixel rectangle: y 0, height 160.
PixelRect ZoneRect(ZoneId zone);
// First row (always 0) and first grid column of the zone.
GridCell ZoneFirstCell(ZoneId zone);
// Number of grid columns the zone owns (6, 2, 2, 2, 1).
int ZoneColumns(ZoneId zone);
// True when the cell lies in the zone; 255 in either coordinate is in no zone.
bool IsInZone(ZoneId zone, BYTE row, BYTE column);

int PanelWidth();   // 480
int PanelHeight();  // 160 + 31 per advisory line

// Advisory line 0 or 1, whether or not it is visible.
PixelRect AdvisoryLineRect(int line);

// How the panel shows on a desktop for "Panel size" `panelSize`: as wide as
// a screen `screenWidth` wide for FitScreenWidth, else the percentage.
WindowScale PanelScaleOf(DWORD panelSize, int screenWidth);
// The panel's size on the screen at `scale`.
int PanelWidthOnScreen(WindowScale scale);
int PanelHeightOnScreen(WindowScale scale);

// The rectangle reported to the host: the panel as `scale` shows it, centred
// on a screen `screenWidth` wide, its bottom at the `capturedBottom` the
// system gave when the keyboard was selected.
RECT InputPanelRect(int screenWidth, int capturedBottom, WindowScale scale = {});
