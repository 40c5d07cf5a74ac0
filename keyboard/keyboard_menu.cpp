#include "keyboard/keyboard_menu.h"

#include "keyboard/about_box.h"
#include "keyboard/companion_launch.h"
#include "keyboard/input_method_object.h"
#include "keyboard/keyboard_window.h"
#include "keyboard/modal_interface.h"
#include "keyboard/panel_geometry.h"
#include "keyboard/word_tracking.h"
#include "platform/popup_menu.h"
#include "platform/shell.h"
#include "settings/parameters.h"

namespace {

// On the handheld the menu's bottom edge lies one pixel below the panel's top,
// centred on screen column 120.
constexpr UINT MenuFlags = TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_CENTERALIGN;
constexpr int MenuCentreX = 120;

// Where the menu's bottom edge is centred, in screen pixels. A desktop's panel
// lies anywhere on a wide screen, so there the menu rises from the menu key
// itself, its last row just above the key (the screen's edges keep it inside).
struct MenuAnchor {
    int x;
    int y;
};
MenuAnchor AnchorOf(const RECT& panel, GridCell menuKey) {
    if (OnHandheldScreen()) return {MenuCentreX, panel.top + 1};
    const PixelSpan columns = ColumnSpan(menuKey.column);
    const PixelSpan rows = RowSpan(menuKey.row);
    // The key's place in the panel's own pixels, grown as the panel is shown.
    const WindowScale scale = PanelScale();
    return {panel.left + ScaleToScreen(scale, (columns.first + columns.last + 1) / 2),
            panel.top + ScaleToScreen(scale, rows.first)};
}

void CarryOut(UINT chosen) {
    switch (chosen) {
    case HelpItem: StartHelp(); break;
    case AboutItem: ShowAbout(); break;
    case OptionsItem: StartOptions(); break;
    case TwoLinesItem: ChangeAdvisoryLines(2); break;
    case OneLineItem: ChangeAdvisoryLines(1); break;
    case NoLinesItem: ChangeAdvisoryLines(0); break;
    case WordCompletionItem:
        // Turned over for this keyboard and stored; the word starts afresh.
        SetWordCompletion(GetWordCompletion() == 1 ? 0 : 1);
        ResetWord();
        break;
    default: break;  // dismissed
    }
}

}  // namespace

void ShowKeyboardMenu(GridCell menuKey) {
    HMENU menu = CreatePopupMenu();
    for (const MenuRow& row : MenuRows)
        AppendMenuW(menu, row.id != 0 ? MF_STRING : MF_SEPARATOR, row.id, row.text);
    // The items run from 2 lines down to 0; the settings keep the count within them.
    CheckMenuRadioItem(menu, TwoLinesItem, NoLinesItem, NoLinesItem - GetAdvisoryLines(), MF_BYCOMMAND);
    if (GetWordCompletion() == 1)
        CheckMenuRadioItem(menu, WordCompletionItem, WordCompletionItem, WordCompletionItem, MF_BYCOMMAND);
    HWND panel = InputPanelWindow();
    RECT panelRect = {};
    GetWindowRect(panel, &panelRect);
    const MenuAnchor anchor = AnchorOf(panelRect, menuKey);
    SetNoModalInterface(0);
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(menu, MenuFlags, anchor.x, anchor.y, panel, nullptr));
    SetNoModalInterface(1);
    DestroyMenu(menu);
    CarryOut(chosen);
}
