// The two icons the input-panel host shows on its button, both a small
// keyboard: bitmap 153, 16 x 16 at 1 bit per pixel, and bitmap 154, 32 x 16 in
// the 16 standard colours.
#pragma once
#include "resources/indexed_bitmap.h"

IndexedBitmap NarrowIcon();  // bitmap 153
IndexedBitmap WideIcon();    // bitmap 154
