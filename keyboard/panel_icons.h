// The two icons the input-panel host shows on its panel button, as image lists
// in the input-method information. The bitmaps are compiled into the library.
#pragma once
#include "platform/image_list.h"
#include "platform/input_panel.h"

// Bitmap resources 153 (16 x 16, 1 bit per pixel) and 154 (32 x 16, 16 colours).
constexpr int NarrowIconId = 153;
constexpr int WideIconId = 154;

// Fills hImageNarrow and hImageWide with a new list each, holding bitmap 153 and 154.
void CreatePanelIcons(IMINFO& info);
// Frees both lists and clears the handles.
void DestroyPanelIcons(IMINFO& info);
