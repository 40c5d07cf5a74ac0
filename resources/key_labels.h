// What the keys show, drawn into a key's face: characters, the words and
// symbols of the function keys, the halves of the symbol keys, and the labels
// of the key-sized slide-feedback pictures. One look for all pictures.
#pragma once
#include <QFont>
#include <QPainter>
#include <QString>

#include "keyboard/panel_tables.h"

// Light keys on a slightly darker ground; one accent colour, for what a key
// also does (on a slide or on a repeated tap).
constexpr QRgb GroundColour = 0xFFC3C9D2;      // the gaps the insets leave
constexpr QRgb CharacterFaceColour = 0xFFFBFBFC;
constexpr QRgb FunctionFaceColour = 0xFFE7EAEF;
constexpr QRgb LabelColour = 0xFF1F242C;
constexpr QRgb MutedLabelColour = 0xFF6E7683;  // letters an accent leaves unchanged
constexpr QRgb AccentColour = 0xFF2C68B0;

// Loads the packaged DejaVu Sans faces by file, so that the pictures do not
// depend on what fontconfig would choose; false, with `error`, when one is
// missing. Needs a QGuiApplication.
[[nodiscard]] bool LoadPictureFonts(QString& error);

// The loaded DejaVu Sans (or its condensed form) at a size in pixels, with no
// fallback to other fonts.
QFont PictureFont(int pixels, bool bold = false, bool condensed = false);

// The character a key types. `alone` for a key of several cells, where a
// mark stands by itself and is drawn large.
void DrawCharacterLabel(QPainter& painter, const QRect& face, WCHAR unit, QRgb colour, bool alone);

// A symbol key cut into halves along the 45-degree line rising from the
// bottom-left corner of its cell's `band`: `upper` above the line, `lower`
// below it.
void DrawHalfCellLabels(QPainter& painter, const QRect& face, const QRect& band, WCHAR upper, WCHAR lower);

// A function key's word or symbol.
void DrawKindLabel(QPainter& painter, const QRect& face, KeyKind kind);

// What a key-sized feedback picture (ids 43 to 63) says the slide gives.
void DrawFeedbackLabel(QPainter& painter, const QRect& face, int pictureId);
