// The five zones of the keyboard, the panel each shows, and the evaluation of
// a touched cell. The keyboard's grid of 5 rows by 13 columns is cut into
// zones (keyboard_grid.h): the letters or digits (MainZone, 6 columns), the
// symbols (SymbolZone, 2), the two bars (LeftZone, RightZone, 2 each) and the
// side-bar column (SidebarZone, 1), whose place follows the "Side bar
// position" setting. A panel (panel_tables.h) is what one zone shows: its
// picture and the character or kind of every cell.
//
// The zones exist from CreateZones to ReleaseZones; every other call needs
// them. Cells are zone-local (row 0 to 4, column 0 to the zone's columns - 1)
// unless named grid cells. Process-wide state, touched only by the keyboard
// window's thread.
#pragma once
#include <vector>

#include "keyboard/panel_tables.h"

struct Zone {
    BYTE rows;
    BYTE columns;
    BYTE firstColumn;              // recomputed whenever a panel is set
    BYTE firstRow;                 // always 0
    int xOrigin;                   // left edge of the first column's band
    int yOrigin;                   // always 0
    std::vector<DWORD> pressed;    // one mark per cell, row-major; 1 = drawn pressed
    SpanTable spans;
    InsetTable insets;
    BYTE panel;                    // current panel id, 0 before the first set
    BYTE slidePanels[16];          // panel read by each slide code, 0 for none
};

// A zone-local cell of a zone.
struct ZoneCell {
    ZoneId zone;
    int row;
    int column;
};

// Makes the five zones with no panel and no cell pressed; ReleaseZones frees
// their pressed marks.
void CreateZones();
void ReleaseZones();
const Zone& ZoneRecord(ZoneId zone);

// Sets `panelId` (11 to 42) on its zone, clearing the zone's pressed marks and
// choosing the panels its slides read. Nothing is drawn: ShowPanel does both.
void SetPanel(int panelId);

// The zone holding grid cell (row, column), with the zone-local cell; false
// when none does (any int is taken).
[[nodiscard]] bool FindZone(int row, int column, ZoneCell& found);

// The key the cell belongs to on the zone's current panel, in zone-local cells.
KeySpan KeySpanAt(const ZoneCell& cell);

// A cell's pressed mark: what PaintPanel inverts again after a repaint. A
// cell outside the zone is ignored.
void MarkPressed(const ZoneCell& cell);
void ClearKey(const ZoneCell& cell);  // every cell of the key
bool IsMarked(const ZoneCell& cell);

// What grid cell (row, column) gives for slide code `slideCode` (TapCode or 0
// to 15) with the pen-down half flag `halfFlag` (0 or 1, HalfFlag): a slide
// on a space key backspaces or deletes forward, a special letter's slide its
// letter, any other slide what the slide's panel has at the cell, and a cell
// in no zone or a slide that reads no panel gives {0, CharacterKey}.
CellContent EvaluateCell(int row, int column, int slideCode, int halfFlag);
