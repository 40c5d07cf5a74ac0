// The keyboard's five fonts, all "Tahoma": they live from Select to Deselect.
#pragma once
#include "platform/window.h"

enum PanelFont { SmallFont, SmallBoldFont, LineFont, MediumBoldFont, TitleFont };
constexpr int PanelFontCount = 5;

// Creates the fonts in PanelFont order, sized for the vertical resolution of
// the keyboard window's device context.
void CreateFonts(HWND keyboardWindow);
void DeleteFonts();
// Null while the fonts do not exist.
HFONT PanelFontHandle(PanelFont font);
