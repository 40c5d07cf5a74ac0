// Fonts, the stock brush and the screen's resolution.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/qt_surface.h"

// One record stands for either kind of object, and a handle is simply its address; only the member
// of the object's own kind carries meaning.
struct GdiObject {
    bool isFont;
    QFont font;     // a font
    QColor colour;  // a brush
};

namespace {
// Fonts alive now, owned here until DeleteObject; user-interface thread only.
std::vector<std::unique_ptr<GdiObject>> Fonts;

GdiObject& WhiteBrush() {
    static GdiObject brush = {false, QFont(), QColor(Qt::white)};
    return brush;
}

QFont::StyleHint FamilyHint(BYTE pitchAndFamily) {
    // The family sits in the high four bits, so the pitch bits below are masked off before
    // comparing.
    switch (pitchAndFamily & 0xF0) {
        case FF_ROMAN: return QFont::Serif;
        case FF_SWISS: return QFont::SansSerif;
        case FF_MODERN: return QFont::Monospace;
        default: return QFont::AnyStyle;
    }
}

// Compares addresses without reading through the handle, so null, the stock brush or a deleted
// font can be looked up and gives end().
std::vector<std::unique_ptr<GdiObject>>::iterator FindFont(HGDIOBJ object) {
    return std::find_if(Fonts.begin(), Fonts.end(),
                        [object](const std::unique_ptr<GdiObject>& font) { return font.get() == object; });
}
}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* logFont) {
    if (logFont == nullptr) return nullptr;
    const WCHAR* face = logFont->lfFaceName;
    // The search stops at LF_FACESIZE, so a name that fills the array without a terminator is
    // taken whole.
    const int faceLength = static_cast<int>(std::find(face, face + LF_FACESIZE, u'\0') - face);
    QFont font(QString::fromUtf16(face, faceLength));
    font.setStyleHint(FamilyHint(logFont->lfPitchAndFamily));
    if (logFont->lfHeight != 0) font.setPixelSize(std::abs(logFont->lfHeight));
    if (logFont->lfHeight > 0) {
        // A positive height is the whole cell, leading included.
        const int cell = QFontMetrics(font).height();
        // Shrinks the font in proportion: for height 20 and a measured cell of 25, 20 * 20 / 25
        // gives 16 pixels. The division rounds down, hence the floor of 1, as Qt needs a positive
        // size.
        if (cell > logFont->lfHeight)
            font.setPixelSize(std::max(1, logFont->lfHeight * logFont->lfHeight / cell));
    }
    if (logFont->lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(logFont->lfWeight, 1, 1000)));
    font.setItalic(logFont->lfItalic != 0);
    font.setUnderline(logFont->lfUnderline != 0);
    font.setStrikeOut(logFont->lfStrikeOut != 0);
    // Each font has its own allocation, so its handle stays valid when the vector grows or other
    // fonts are erased.
    Fonts.push_back(std::make_unique<GdiObject>(GdiObject{true, font, QColor()}));
    return Fonts.back().get();
}

HGDIOBJ GetStockObject(int object) { return object == WHITE_BRUSH ? &WhiteBrush() : nullptr; }

BOOL DeleteObject(HGDIOBJ object) {
    // The stock brush is static, not in Fonts: deleting it reports success and leaves it usable.
    if (object == &WhiteBrush()) return TRUE;
    const auto found = FindFont(object);
    if (found == Fonts.end()) return FALSE;
    Fonts.erase(found);
    return TRUE;
}

// The pointer lasts until DeleteObject is called on the font.
const QFont* FontOfObject(HGDIOBJ object) {
    return FindFont(object) != Fonts.end() ? &object->font : nullptr;
}

const QColor* ColourOfBrush(HGDIOBJ object) { return object == &WhiteBrush() ? &object->colour : nullptr; }

int GetDeviceCaps(HDC, int index) {
    if (index != LOGPIXELSX && index != LOGPIXELSY) return 0;
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (screen == nullptr) return 96;
    return qRound(index == LOGPIXELSX ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY());
}
