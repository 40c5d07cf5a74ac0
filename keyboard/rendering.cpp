#include "keyboard/rendering.h"

#include <initializer_list>

#include "keyboard/key_output.h"
#include "platform/device_constants.h"
#include "platform/device_paths.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"

namespace {

// The keyboard window's device context; null while there is no keyboard window.
DrawingSurface* Surface = nullptr;
// True while the window handles its paint message: the full repaint happens only then.
bool InsidePaint = false;
// The picture each zone shows now, one of the fixed picture names.
const WCHAR* ZoneImages[ZoneCount] = {};

constexpr ZoneId PaintOrder[ZoneCount] = {LeftZone, MainZone, SymbolZone, RightZone, SidebarZone};
constexpr ZoneId ReinvertOrder[ZoneCount] = {RightZone, SymbolZone, LeftZone, SidebarZone, MainZone};

// Advisory texts are at most 512 units; four spaces and the terminator come on top.
constexpr int LineTextUnits = 540;

}  // namespace

void SetDrawingSurface(DrawingSurface* surface) { Surface = surface; }

// From the zone's first cell and the key's span.
PixelRect KeyRect(const ZoneCell& cell) {
    const Zone& zone = ZoneRecord(cell.zone);
    const KeySpan key = KeySpanAt(cell);
    const PixelSpan left = ColumnSpan(zone.firstColumn + key.firstColumn);
    const PixelSpan right = ColumnSpan(zone.firstColumn + key.lastColumn);
    const PixelSpan top = RowSpan(zone.firstRow + key.firstRow);
    const PixelSpan bottom = RowSpan(zone.firstRow + key.lastRow);
    return {left.first, top.first, right.last - left.first + 1, bottom.last - top.first + 1};
}

void SetInsidePaint(bool inside) { InsidePaint = inside; }

void DrawImage(const WCHAR* baseName, int x, int y, int width, int height, int srcX, int srcY) {
    if (Surface == nullptr || baseName == nullptr) return;
    WCHAR path[MAX_PATH];
    if (!BuildPath(path, {PictureFolder, baseName})) return;  // a path that does not fit names no picture
    Surface->DrawPicture(path, x, y, width, height, srcX, srcY);
}

void ShowZoneImage(ZoneId zone, const WCHAR* baseName) {
    ZoneImages[zone] = baseName;
    const PixelRect rect = ZoneRect(zone);
    DrawImage(baseName, rect.x, rect.y, rect.width, rect.height, 0, 0);
}

void ShowPanel(int panelId, bool draw) {
    SetPanel(panelId);
    if (draw) ShowZoneImage(PanelOf(panelId).zone, PictureName(panelId));
}

const WCHAR* ZoneImageName(ZoneId zone) { return ZoneImages[zone]; }

void InvertRect(int x, int y, int width, int height) {
    if (Surface != nullptr) Surface->InvertRect(x, y, width, height);
}

void ShowSlideFeedback(BYTE row, BYTE column, int slideCode, int halfFlag) {
    ZoneCell cell;
    if (!FindZone(row, column, cell)) return;
    const bool modified = IsModifierHeld(CtrlModifier) || IsModifierHeld(AltModifier);
    if (modified && (cell.zone == MainZone || cell.zone == SymbolZone)) return;

    const Zone& zone = ZoneRecord(cell.zone);
    const PixelRect key = KeyRect(cell);
    const CellInsets inset = InsetsOf(zone.insets, cell.row, cell.column);
    const CellContent tap = EvaluateCell(row, column, TapCode, halfFlag);

    const PictureId picture = IsSlideCode(slideCode)
                                  ? SlideFeedbackPicture(slideCode, GetSlideAction(slideCode), GetSideBarPosition(), tap)
                                  : NoPanel;
    if (picture != NoPanel) {
        DrawImage(PictureName(picture), key.x, key.y, key.width, key.height, FeedbackSourceX(inset),
                  FeedbackSourceY(inset));
    } else {
        int panel = NoPanel;
        if (slideCode == TapCode) panel = zone.panel;
        if (IsSlideCode(slideCode)) panel = zone.slidePanels[slideCode];
        if (panel == NoPanel) return;
        DrawImage(PictureName(panel), key.x, key.y, key.width, key.height, key.x - zone.xOrigin,
                  key.y - zone.yOrigin);
    }
    if (IsMarked(cell)) InvertPressedKey(cell);
}

void InvertPressedKey(const ZoneCell& cell) {
    const PixelRect key = KeyRect(cell);
    const CellInsets inset = InsetsOf(ZoneRecord(cell.zone).insets, cell.row, cell.column);
    InvertRect(key.x + inset.left, key.y + inset.top, key.width - inset.left - inset.right,
               key.height - inset.top - inset.bottom);
}

void PaintPanel() {
    if (!InsidePaint) return;
    for (ZoneId zone : PaintOrder) {
        const PixelRect rect = ZoneRect(zone);
        DrawImage(ZoneImages[zone], rect.x, rect.y, rect.width, rect.height, 0, 0);
    }
    for (ZoneId zone : ReinvertOrder) {
        const Zone& record = ZoneRecord(zone);
        for (int row = 0; row < record.rows; ++row) {
            for (int column = 0; column < record.columns; ++column) {
                const ZoneCell cell = {zone, row, column};
                if (IsMarked(cell)) InvertPressedKey(cell);
            }
        }
    }
}

void SetAdvisoryLineText(int line, const WCHAR* text) {
    if (Surface == nullptr || (line != 0 && line != 1)) return;
    static WCHAR shown[LineTextUnits];
    int length = 0;
    for (int i = 0; i < 4; ++i) shown[length++] = u' ';
    for (; text != nullptr && *text != 0 && length < LineTextUnits - 1; ++text)
        shown[length++] = *text == u'\r' ? u'\u00B6' : *text;
    shown[length] = 0;
    Surface->SetLineBoxText(line, shown);
}
