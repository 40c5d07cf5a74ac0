/*
 * Builds the pop-up menu from MenuRows, waits over the input panel for a choice and runs the
 * matching action. The menu returns the chosen row's id instead of posting a command, so the
 * action runs here, once the menu is gone.
 */
#include "keyboard/keyboard_menu.h"

#include "keyboard/about_box.h"
#include "keyboard/companion_launch.h"
#include "keyboard/input_method_object.h"
#include "keyboard/modal_interface.h"
#include "platform/popup_menu.h"

namespace {

// The menu's bottom edge one pixel below the panel's top, centred on screen column 120.
constexpr UINT MenuFlags = TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_CENTERALIGN;
constexpr int MenuCentreX = 120;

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
        static_cast<UINT>(TrackPopupMenuEx(menu, MenuFlags, MenuCentreX, panelRect.top + 1, panel, nullptr));
    // Set back to 1, with the menu destroyed next, before CarryOut runs, so what the choice opens
    // starts with neither still in place.
    SetNoModalInterface(1);
    DestroyMenu(menu);
    CarryOut(chosen);
}
