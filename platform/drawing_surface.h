// What the keyboard draws on: the keyboard window's device context. The engine
// decides which picture goes where; a surface only carries it out. The Qt
// window supplies the real one, tests a recording one.
#pragma once
#include "platform/win_types.h"

// Extensions tried, in this order, for a picture named without one.
extern const WCHAR* const PictureExtensions[4];

struct DrawingSurface {
    virtual ~DrawingSurface() = default;
    // Loads the first of basePath + each of PictureExtensions that decodes and
    // copies its (srcX, srcY, width, height) part to (x, y) on the surface
    // (SRCCOPY). Returns false, drawing nothing, when no file decodes.
    // `basePath` is a device path without extension.
    virtual bool DrawPicture(const WCHAR* basePath, int x, int y, int width, int height,
                             int srcX, int srcY) = 0;
    // Inverts the rectangle in place (DSTINVERT).
    virtual void InvertRect(int x, int y, int width, int height) = 0;
    // Sets the text shown by advisory-line box `line` (0 or 1).
    virtual void SetLineBoxText(int line, const WCHAR* text) = 0;
};
