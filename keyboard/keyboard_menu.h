// The keyboard's pop-up menu, opened by the menu key: help, the About box, the
// options program and the number of advisory lines.
#pragma once
#include "platform/win_types.h"

enum MenuItem : UINT {
    HelpItem = 1001,
    AboutItem = 1002,
    OptionsItem = 1005,
    TwoLinesItem = 1006,
    OneLineItem = 1007,
    NoLinesItem = 1008,
};

struct MenuRow {
    UINT id;  // 0: a separator
    const WCHAR* text;
};
// In menu order, for the menu and the help picture that shows it. Nothing is
// checked or greyed: the number of lines shown is not marked.
inline constexpr MenuRow MenuRows[] = {
    {HelpItem, u"Help..."},
    {AboutItem, u"About Tapora..."},
    {0, nullptr},
    {OptionsItem, u"Options..."},
    {0, nullptr},
    {TwoLinesItem, u"2 advisory lines"},
    {OneLineItem, u"1 advisory line"},
    {NoLinesItem, u"0 advisory lines"},
};

// Builds the menu, shows it just above the input panel and carries out the choice.
void ShowKeyboardMenu();
