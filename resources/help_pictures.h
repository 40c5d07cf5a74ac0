// The 16 pictures of the help pages, in the 2-bit grey form the device's help
// viewer shows. Those that show the keyboard are cut from the real pictures
// composed at the real zone rectangles; none is wider than a help page allows.
#pragma once
#include <QImage>
#include <QString>
#include <vector>

#include "resources/indexed_bitmap.h"
#include "resources/panel_painting.h"

// Widest a help picture may be: a 240-pixel page less its margins and scroll bar.
constexpr int HelpPictureMaxWidth = 220;

struct HelpPicture {
    const char* name;  // the file's base name; the file is name + ".2bp"
    IndexedBitmap bitmap;
};

// Paints all 16 from `pictures` (all 53 painted); false, with `error`, when
// one cannot be made.
[[nodiscard]] bool PaintHelpPictures(const PictureSet& pictures, std::vector<HelpPicture>& help, QString& error);

// Fits `image` into `maxWidth`: smaller images stay as they are, larger ones
// are reduced so that thin key borders and strokes survive.
QImage FitWidth(const QImage& image, int maxWidth);

// The picture in the four greys of TwoBitGreys, each pixel the nearest by
// lightness with the thresholds tuned so key faces, ground and labels differ.
IndexedBitmap ToTwoBitGrey(const QImage& image);
