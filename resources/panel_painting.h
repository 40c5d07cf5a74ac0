// The 53 pictures the keyboard shows: whole-zone panel pictures (ids 11 to 42)
// and key-sized slide-feedback pictures (ids 43 to 63), painted from the
// keyboard's panel tables and geometry so they follow any change to them. The
// painting reads those alone, never the keyboard engine, so that the pictures
// are painted again only when the tables change.
//
// The geometry is answered for the side-bar position in the settings record,
// so these functions set that setting (and with it the registry): run them in
// a device root of their own.
#pragma once
#include <QImage>
#include <QString>
#include <array>

#include "resources/key_labels.h"
#include "keyboard/panel_geometry.h"
#include "keyboard/panel_tables.h"

// Where each zone lies for one side-bar position, as the engine places it.
struct ZonePlacement {
    PixelRect rect;
    int firstColumn;  // grid column of the zone's local column 0
};
struct KeyboardLayout {
    DWORD sideBarPosition;
    std::array<ZonePlacement, ZoneCount> zones;
    std::array<PixelSpan, GridColumns> columns;  // the band of each grid column
};
// Read from the engine once per process for each position.
const KeyboardLayout& LayoutAt(DWORD sideBarPosition);

// The keyboard puts the accent and arrow bars beside the side-bar column and
// the Abc and 123 bars at the far edge, so every bar picture is seen at one
// side-bar position only; the other zones are alike in both.
DWORD SideBarPositionShowing(int panelId);

// A whole-zone picture: 160 high and as wide as its zone ever is (bar zones
// 67, shown cut to 55 where the zone is narrower); laid out for the side-bar
// position that shows it. Ids 11 to 42.
QImage PaintZonePicture(int panelId);

// Size and face of a key-sized picture, from every key the engine draws it
// over: big enough for the largest, with the source offset the engine uses.
struct FeedbackFrame {
    int width;
    int height;
    QRect face;        // inverted over every such key when it is pressed
    bool functionKey;  // drawn over a bar key rather than a character key
};
// False when no key shows the picture. Ids 43 to 63.
[[nodiscard]] bool FeedbackFrameOf(int pictureId, FeedbackFrame& frame);

// A key-sized feedback picture; a null image when no key shows it.
QImage PaintFeedbackPicture(int pictureId);

// Every picture by id (11 to 63); the rest empty.
using PictureSet = std::array<QImage, LastPictureId + 1>;
// Paints all 53; false, with `error`, when one cannot be painted.
[[nodiscard]] bool PaintAllPictures(PictureSet& pictures, QString& error);

// The 480 x 160 key area as the keyboard shows it with `panels` (indexed by
// ZoneId) at `sideBarPosition`: each zone's picture copied from its top left.
QImage ComposeKeyArea(const PictureSet& pictures, DWORD sideBarPosition,
                      const std::array<int, ZoneCount>& panels);

// The panels each zone shows (indexed by ZoneId) with these settings, no
// latch on, and the letters (`numberMode` 0) or digits (1) with accent mode
// `accentMode` (0 none, 1 grave to 4 umlaut) in MainZone.
std::array<int, ZoneCount> PanelsShown(DWORD sideBarPosition, DWORD arrows, int numberMode = 0,
                                       int accentMode = 0);

// A key's rectangle within the picture of panel `panelId` (11 to 42).
QRect KeyPictureRect(int panelId, int row, int column);
