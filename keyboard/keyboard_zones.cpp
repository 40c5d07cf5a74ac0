#include "keyboard/keyboard_zones.h"

#include <cstddef>

#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"

namespace {

// The zones in ZoneId order. They exist between CreateZones and ReleaseZones;
// only SetPanel and the pressed-mark operations change them in between.
Zone Zones[ZoneCount];

constexpr BYTE ZoneRows = GridRows;


// The main-zone panel that slide action `action` reads from panel `panel`.
BYTE MainSlidePanel(int panel, DWORD action) {
    const bool lower = panel >= LetterNormal && panel <= LetterUmlaut;
    const bool upper = panel >= CapsNormal && panel <= CapsUmlaut;
    switch (action) {
    case SameLetter:
        return static_cast<BYTE>(panel);
    case GraveSlide:
    case AcuteSlide:
    case CircumflexSlide:
    case UmlautSlide:
        if (lower) return static_cast<BYTE>(LetterNormal + action);
        if (upper) return static_cast<BYTE>(CapsNormal + action);
        return NoPanel;
    case CapitalSlide:
        if (lower) return static_cast<BYTE>(panel + (CapsNormal - LetterNormal));
        if (upper) return static_cast<BYTE>(panel - (CapsNormal - LetterNormal));
        return NoPanel;
    default:
        return NoPanel;
    }
}

void ComputeSlidePanels(Zone& zone, ZoneId id) {
    for (int code = 0; code < SlideCodeCount; ++code) {
        BYTE slidePanel = NoPanel;
        if (id == MainZone) {
            slidePanel = MainSlidePanel(zone.panel, GetSlideAction(code));
        } else if (id == SymbolZone && zone.panel == SymbolNormal) {
            if (GetSymbols() == 1) slidePanel = SymbolPunctuation;
            if (GetSymbols() == 2) slidePanel = SymbolNumber;
        }
        zone.slidePanels[code] = slidePanel;
    }
}

CellContent ReadPanel(int panel, const ZoneCell& cell, int halfFlag) {
    return PanelCell(panel, cell.row, cell.column, halfFlag);
}

}  // namespace

void CreateZones() {
    for (int id = 0; id < ZoneCount; ++id) {
        Zone& zone = Zones[id];
        zone = Zone{};
        zone.rows = ZoneRows;
        zone.columns = static_cast<BYTE>(ZoneColumns(static_cast<ZoneId>(id)));
        zone.pressed.assign(zone.rows * zone.columns, 0);
    }
}

void ReleaseZones() {
    for (Zone& zone : Zones) std::vector<DWORD>().swap(zone.pressed);
}

const Zone& ZoneRecord(ZoneId zone) { return Zones[zone]; }

void SetPanel(int panelId) {
    const PanelInfo& info = PanelOf(panelId);
    Zone& zone = Zones[info.zone];
    const GridCell first = ZoneFirstCell(info.zone);
    zone.firstColumn = first.column;
    zone.firstRow = first.row;
    zone.xOrigin = ColumnSpan(first.column).first;
    zone.yOrigin = 0;
    for (DWORD& mark : zone.pressed) mark = 0;
    zone.spans = info.spans;
    zone.insets = info.insets;
    zone.panel = static_cast<BYTE>(panelId);
    ComputeSlidePanels(zone, info.zone);
}

bool FindZone(int row, int column, ZoneCell& found) {
    if (row < 0 || column < 0 || row > 255 || column > 255) return false;
    for (int id = 0; id < ZoneCount; ++id) {
        const ZoneId zone = static_cast<ZoneId>(id);
        if (IsInZone(zone, static_cast<BYTE>(row), static_cast<BYTE>(column))) {
            const GridCell first = ZoneFirstCell(zone);
            found = {zone, row - first.row, column - first.column};
            return true;
        }
    }
    return false;
}

KeySpan KeySpanAt(const ZoneCell& cell) { return SpanOf(Zones[cell.zone].spans, cell.row, cell.column); }

void MarkPressed(const ZoneCell& cell) {
    Zone& zone = Zones[cell.zone];
    const std::size_t index = cell.row * zone.columns + cell.column;
    if (index < zone.pressed.size()) zone.pressed[index] = 1;
}

void ClearKey(const ZoneCell& cell) {
    Zone& zone = Zones[cell.zone];
    const KeySpan key = KeySpanAt(cell);
    for (int row = key.firstRow; row <= key.lastRow; ++row) {
        for (int column = key.firstColumn; column <= key.lastColumn; ++column) {
            const std::size_t index = row * zone.columns + column;
            if (index < zone.pressed.size()) zone.pressed[index] = 0;
        }
    }
}

bool IsMarked(const ZoneCell& cell) {
    const Zone& zone = Zones[cell.zone];
    const std::size_t index = cell.row * zone.columns + cell.column;
    return index < zone.pressed.size() && zone.pressed[index] == 1;
}

CellContent EvaluateCell(int row, int column, int slideCode, int halfFlag) {
    ZoneCell cell;
    if (!FindZone(row, column, cell)) return {0, CharacterKey};
    const Zone& zone = Zones[cell.zone];
    if (slideCode == TapCode) return ReadPanel(zone.panel, cell, halfFlag);

    const WCHAR tap = ReadPanel(zone.panel, cell, halfFlag).character;
    if (tap == u' ')
        return SpaceSlideDeletes(slideCode) ? CellContent{0, ForwardDeleteSlide} : CellContent{u'\b', CharacterKey};
    if (!IsSlideCode(slideCode)) return {0, CharacterKey};
    const SpecialLetter special = SpecialLetterOf(tap, GetSlideAction(slideCode));
    if (special.character != 0) return {special.character, CharacterKey};
    return ReadPanel(zone.slidePanels[slideCode], cell, halfFlag);
}
