// The five zones of the keyboard, the panel each shows, and the evaluation of
// a touched cell. Process-wide state, touched only by the keyboard window's thread.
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

void CreateZones();
void ReleaseZones();
const Zone& ZoneRecord(ZoneId zone);

// Sets `panelId` on its zone. Nothing is drawn: ShowPanel does both.
void SetPanel(int panelId);

// The zone holding grid cell (row, column); false when none does.
bool FindZone(int row, int column, ZoneCell& found);

KeySpan KeySpanAt(const ZoneCell& cell);

void MarkPressed(const ZoneCell& cell);
void ClearKey(const ZoneCell& cell);  // every cell of the key
bool IsMarked(const ZoneCell& cell);

// What the cell gives for slide code `slideCode` (-1 a tap) with the pen-down
// half flag `halfFlag`.
CellContent EvaluateCell(int row, int column, int slideCode, int halfFlag);
