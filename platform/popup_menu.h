// Pop-up menus: built item by item, shown at a point, freed by the caller.
// A Qt session shows a QMenu; the modal answer source (window.h) is asked first.
#pragma once
#include "platform/window.h"

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MFT_RADIOCHECK = 0x0200;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_RETURNCMD = 0x0100;

// An empty menu; the caller frees it with DestroyMenu.
HMENU CreatePopupMenu();
// MF_STRING adds an item with `id` and `text` ('&' marks its access key);
// MF_SEPARATOR a separator (id and text unused). Other flags are refused.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT id, const WCHAR* text);
// Gives `check` the radio mark (a bullet) and takes the mark from every other
// item from `first` to `last`: ids with MF_BYCOMMAND, positions with
// MF_BYPOSITION. FALSE, changing nothing, when `first` or `last` is not in
// the menu or `check` lies outside them.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// The item's state: MF_SEPARATOR for a separator, MF_CHECKED | MFT_RADIOCHECK
// for the item with the radio mark, else 0; 0xFFFFFFFF when the menu has no
// such item (`item` an id with MF_BYCOMMAND, a position with MF_BYPOSITION).
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Shows the menu at screen point (x, y): TPM_LEFTALIGN / TPM_CENTERALIGN /
// TPM_RIGHTALIGN put its left edge, middle or right edge at x; TPM_TOPALIGN /
// TPM_VCENTERALIGN / TPM_BOTTOMALIGN its top, middle or bottom edge at y (the
// screen's edges still keep it inside; the bands the desktop reserves do not). Waits for the choice. With
// TPM_RETURNCMD returns the chosen id, 0 when dismissed; without it posts
// WM_COMMAND with the id to `owner` and returns whether an item was chosen.
// `params` is not used.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void* params);
BOOL DestroyMenu(HMENU menu);
