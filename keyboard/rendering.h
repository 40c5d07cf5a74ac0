// Drawing decisions of the keyboard: which picture goes where, which rectangle
// is inverted. The drawing itself is done by the process-wide surface, the
// keyboard window's device context; without one ("no keyboard window")
// every drawing request does nothing.
#pragma once
#include "platform/drawing_surface.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/panel_geometry.h"

// The pictures are read from PictureFolder (device_constants.h).

void SetDrawingSurface(DrawingSurface* surface);

// Draws the (srcX, srcY, width, height) part of picture `baseName` at (x, y);
// nothing when there is no surface or no file of the picture decodes.
void DrawImage(const WCHAR* baseName, int x, int y, int width, int height, int srcX, int srcY);

// Records `baseName` as the zone's current picture and draws all of it over the zone.
void ShowZoneImage(ZoneId zone, const WCHAR* baseName);
// Sets `panelId` on its zone and, unless `draw` is false, shows its picture
// there; with `draw` false the picture stays as it is.
void ShowPanel(int panelId, bool draw = true);
// The zone's current picture, or null before the first ShowZoneImage.
const WCHAR* ZoneImageName(ZoneId zone);

// The rectangle of the key holding `cell`, in keyboard-window pixels.
PixelRect KeyRect(const ZoneCell& cell);

// Inverts a rectangle in place; a second call restores it.
void InvertRect(int x, int y, int width, int height);
// Inverts the pressed look of the key holding `cell`: the key's rectangle less
// the insets of that cell.
void InvertPressedKey(const ZoneCell& cell);

// Shows on the key of cell (row, column) what slide `slideCode` would give;
// -1 restores the key's tap appearance.
void ShowSlideFeedback(BYTE row, BYTE column, int slideCode, int halfFlag);

// The window's paint work: the five zone pictures, then every pressed cell
// inverted again. Does nothing unless the caller is inside a paint.
void PaintPanel();
// Set by the window around its paint handling.
void SetInsidePaint(bool inside);

// Shows on advisory box `line` (0 or 1) four spaces and `text`, with every
// carriage return shown as the pilcrow sign.
void SetAdvisoryLineText(int line, const WCHAR* text);
