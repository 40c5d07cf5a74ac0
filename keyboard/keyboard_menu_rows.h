// The items of the keyboard's pop-up menu, in menu order: a table of the panel
// tables' library, read by the menu and by the help picture that shows it.
#pragma once
#include "platform/win_types.h"

enum MenuItem : UINT {
    HelpItem = 1001,
    AboutItem = 1002,
    OptionsItem = 1005,
    TwoLinesItem = 1006,
    OneLineItem = 1007,
    NoLinesItem = 1008,
    WordCompletionItem = 1009,
};

struct MenuRow {
    UINT id;  // 0: a separator
    const WCHAR* text;
};
// Nothing is greyed; the menu marks the number of lines shown now with a radio
// mark, and word completion with one of its own while it is on.
inline constexpr MenuRow MenuRows[] = {
    {HelpItem, u"Help..."},
    {AboutItem, u"About Tapora..."},
    {0, nullptr},
    {OptionsItem, u"Options..."},
    {0, nullptr},
    {TwoLinesItem, u"2 advisory lines"},
    {OneLineItem, u"1 advisory line"},
    {NoLinesItem, u"0 advisory lines"},
    {0, nullptr},
    {WordCompletionItem, u"Word completion"},
};
