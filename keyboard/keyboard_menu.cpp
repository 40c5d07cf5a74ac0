#include "keyboard/keyboard_menu.h"

#include "keyboard/about_box.h"
#include "keyboard/companion_launch.h"
#include "keyboard/input_method_object.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/modal_interface.h"
#include "keyboard/panel_geometry.h"
#include "platform/popup_menu.h"
#include "platform/shell.h"

namespace {

// The menu's bottom edge one pixel below the panel's top, centred on screen
// column 120 of the handheld; on a desktop, whose panel lies anywhere along
// a wide screen, centred on the menu key.
constexpr UINT MenuFlags = TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_CENTERALIGN;
constexpr int MenuCentreX = 120;

int MenuColumn(const RECT& panel) {
    if (OnHandheldScreen()) return MenuCentreX;
    for (int row = 0; row < GridRows; ++row) {
        for (int column = 0; column < GridColumns; ++column) {
            if (EvaluateCell(row, column, TapCode, 0).kind != MenuKey) continue;
            const PixelSpan span = ColumnSpan(column);
            return panel.left + (span.first + span.last) / 2;
        }
    }
    return panel.left + PanelWidth() / 2;
}

void CarryOut(UINT chosen) {
    switch (chosen) {
    case HelpItem: StartHelp(); break;
    case AboutItem: ShowAbout(); break;
    case OptionsItem: StartOptions(); break;
    case TwoLinesItem: ChangeAdvisoryLines(2); break;
    case OneLineItem: ChangeAdvisoryLines(1); break;
    case NoLinesItem: ChangeAdvisoryLines(0); break;
    default: break;  // dismissed
    }
}

}  // namespace

void ShowKeyboardMenu() {
    HMENU menu = CreatePopupMenu();
    for (const MenuRow& row : MenuRows)
        AppendMenuW(menu, row.id != 0 ? MF_STRING : MF_SEPARATOR, row.id, row.text);
    HWND panel = InputPanelWindow();
    RECT panelRect = {};
    GetWindowRect(panel, &panelRect);
    SetNoModalInterface(0);
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenuEx(menu, MenuFlags, MenuColumn(panelRect), panelRect.top + 1, panel, nullptr));
    SetNoModalInterface(1);
    DestroyMenu(menu);
    CarryOut(chosen);
}
