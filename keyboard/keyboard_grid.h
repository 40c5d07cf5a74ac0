// The keyboard's grid: 5 rows by 13 columns cut into five zones. Shared by the
// panel tables, the geometry and pen tracking.
#pragma once
#include "platform/win_types.h"

constexpr int GridRows = 5;
constexpr int GridColumns = 13;
constexpr BYTE NoCell = 255;  // row or column outside the keyboard

enum ZoneId { MainZone, SymbolZone, LeftZone, RightZone, SidebarZone };
constexpr int ZoneCount = 5;

// A cell of the grid; 255 in either field means no cell.
struct GridCell {
    BYTE row;
    BYTE column;
};

// Side-bar positions of the "Side bar position" setting.
constexpr DWORD SideBarLeft = 1;
constexpr DWORD SideBarRight = 2;
