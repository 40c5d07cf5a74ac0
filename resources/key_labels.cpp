#include "resources/key_labels.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Families of the faces LoadPictureFonts registered.
QString SansFamily;
QString CondensedFamily;

// The faces, each with the Debian package that ships it.
struct FontFile {
    const char* name;
    const char* package;
};
constexpr FontFile FontFiles[] = {
    {"DejaVuSans.ttf", "fonts-dejavu-core"},
    {"DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSansCondensed.ttf", "fonts-dejavu-extra"},
    {"DejaVuSansCondensed-Bold.ttf", "fonts-dejavu-extra"},
};

// Label sizes in pixels; 12 pixels is 9 points at 96 dots per inch, the least
// for anything a key types.
constexpr int CharacterPixels = 19;
constexpr int MarkPixels = 24;        // spacing accent marks are small glyphs
constexpr int LoneMarkPixels = 32;    // an accent mark alone on a key...
constexpr QSizeF LoneMarkInk(16, 12); // ... scaled to fill this much ink
constexpr int HalfCellPixels = 15;
constexpr int WordPixels = 13;
constexpr int LeastWordPixels = 10;
constexpr int SecondaryPixels = 12;
constexpr int GlyphPixels = 21;
constexpr int GlyphOverSecondaryPixels = 17;
constexpr int LabelPadding = 3;       // kept free on each side of a label
constexpr QRgb DiagonalColour = 0xFFAEB5BF;

// Text centred in `box` with the capitals' middle on the box's middle, so
// that every key shares one baseline whatever its character.
void DrawCentredText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                     QRgb colour) {
    const QFontMetricsF metrics(font);
    const double x = box.center().x() - metrics.horizontalAdvance(text) / 2;
    const double y = box.center().y() + metrics.capHeight() / 2;
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(QPointF(std::round(x), std::round(y)), text);
}

// A symbol centred by its ink: arrows and marks have no useful baseline.
void DrawCentredGlyph(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                      QRgb colour) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QPointF offset = box.center() - path.boundingRect().center();
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(QPointF(std::round(offset.x()), std::round(offset.y())), text);
}

double TextWidth(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

// A word label in bold: the first of `choices` (widest first, null ones
// skipped) that fits
// `room` at `pixels`, plainly or condensed; failing that the last, condensed
// and as large as fits, down to LeastWordPixels. Sets `font` to match.
QString FitWord(std::initializer_list<const char16_t*> choices, double room, int pixels, QFont& font) {
    QString word;
    for (const char16_t* choice : choices) {
        if (choice == nullptr) continue;
        word = QString::fromUtf16(choice);
        for (bool condensed : {false, true}) {
            font = PictureFont(pixels, true, condensed);
            if (TextWidth(word, font) <= room) return word;
        }
    }
    while (TextWidth(word, font) > room && pixels > LeastWordPixels) font = PictureFont(--pixels, true, true);
    return word;
}

QRectF Inner(const QRect& face) { return QRectF(face).adjusted(LabelPadding, 1, -LabelPadding, -1); }

// The open box under a space key's middle.
void DrawSpaceMark(QPainter& painter, const QRect& face) {
    const double half = std::min(13.0, face.width() / 4.0);
    const QPointF middle = QRectF(face).center() + QPointF(0, 3);
    QPainterPath path;
    path.moveTo(middle + QPointF(-half, -5));
    path.lineTo(middle + QPointF(-half, 0));
    path.lineTo(middle + QPointF(half, 0));
    path.lineTo(middle + QPointF(half, -5));
    painter.setPen(QPen(QColor::fromRgb(MutedLabelColour), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Characters with no glyph of their own show a short name in a dashed box, as
// character charts do.
QString InvisibleName(WCHAR unit) {
    if (unit == u'\u00AD') return QStringLiteral("SHY");
    return QString::number(unit, 16).toUpper();
}

void DrawBoxedName(QPainter& painter, const QRect& face, const QString& name) {
    const QFont font = PictureFont(SecondaryPixels, true, true);
    const QRectF box = QRectF(QRectF(face).center(), QSizeF(0, 0))
                           .adjusted(-TextWidth(name, font) / 2 - 3, -8, TextWidth(name, font) / 2 + 3, 8);
    painter.setPen(QPen(QColor::fromRgb(MutedLabelColour), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    DrawCentredText(painter, box, name, font, MutedLabelColour);
}

enum class KeyIcon { None, HideKeyboard, GlossaryEditor, Menu, Grave, Acute, Circumflex, Umlaut };

struct KindLook {
    KeyKind kind;
    const char16_t* words[2];                      // a word label, widest first; or none
    const char16_t* glyph;                         // or a symbol
    const char16_t* secondary;                     // what the key also does, in the accent colour
    KeyIcon icon;
};

const KindLook KindLooks[] = {
    {CapsLockKey, {u"Caps"}, nullptr, nullptr, KeyIcon::None},
    {ShiftKey, {}, u"\u21E7", nullptr, KeyIcon::None},
    {CtrlKey, {u"Ctrl"}, nullptr, nullptr, KeyIcon::None},
    {EscapeAltKey, {u"Esc"}, nullptr, u"Alt", KeyIcon::None},
    {TabKey, {u"Tab \u21E5", u"Tab"}, nullptr, nullptr, KeyIcon::None},
    {EnterKey, {}, u"\u21B5", nullptr, KeyIcon::None},
    {BackspaceDeleteKey, {}, u"\u232B", u"Del", KeyIcon::None},
    {GraveKey, {}, nullptr, nullptr, KeyIcon::Grave},
    {AcuteKey, {}, nullptr, nullptr, KeyIcon::Acute},
    {CircumflexKey, {}, nullptr, nullptr, KeyIcon::Circumflex},
    {UmlautKey, {}, nullptr, nullptr, KeyIcon::Umlaut},
    {LeftArrowKey, {}, u"\u2190", nullptr, KeyIcon::None},
    {RightArrowKey, {}, u"\u2192", nullptr, KeyIcon::None},
    {HomeUpKey, {u"Home"}, nullptr, u"\u2191", KeyIcon::None},
    {EndDownKey, {u"End"}, nullptr, u"\u2193", KeyIcon::None},
    {LettersKey, {u"abc"}, nullptr, nullptr, KeyIcon::None},
    {NumbersKey, {u"123"}, nullptr, nullptr, KeyIcon::None},
    {ShowAccentsKey, {u"\u00E0\u00E9"}, nullptr, nullptr, KeyIcon::None},
    {ShowArrowsKey, {}, u"\u2190\u2192", nullptr, KeyIcon::None},
    {GlossaryEditorKey, {}, nullptr, nullptr, KeyIcon::GlossaryEditor},
    {ExpandKey, {u"Expand"}, nullptr, nullptr, KeyIcon::None},
    {HideKeyboardKey, {}, nullptr, nullptr, KeyIcon::HideKeyboard},
    {MenuKey, {}, nullptr, nullptr, KeyIcon::Menu},
};

const KindLook* LookOf(KeyKind kind) {
    for (const KindLook& look : KindLooks) {
        if (look.kind == kind) return &look;
    }
    return nullptr;
}

QPen IconPen(double width = 1.5) {
    return QPen(QColor::fromRgb(LabelColour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A small keyboard over a downward chevron.
void DrawHideKeyboardIcon(QPainter& painter, const QRectF& box) {
    const QPointF c = box.center();
    const QRectF body(c.x() - 11, c.y() - 10, 22, 13);
    painter.setPen(IconPen(1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(body, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(LabelColour));
    for (int row = 0; row < 2; ++row) {
        for (int key = 0; key < 5; ++key)
            painter.drawRect(QRectF(body.left() + 3 + key * 3.5, body.top() + 2.5 + row * 3, 2, 1.6));
    }
    painter.drawRect(QRectF(body.left() + 6, body.top() + 9, 10, 1.6));
    painter.setPen(IconPen(1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygonF({c + QPointF(-5, 6), c + QPointF(0, 10), c + QPointF(5, 6)}));
}

// A page of lines with a pencil across its corner.
void DrawGlossaryEditorIcon(QPainter& painter, const QRectF& box) {
    const QPointF c = box.center();
    const QRectF page(c.x() - 10, c.y() - 11, 15, 21);
    painter.setPen(IconPen(1.2));
    painter.setBrush(QColor::fromRgb(CharacterFaceColour));
    painter.drawRect(page);
    for (int line = 0; line < 4; ++line) {
        const double y = page.top() + 5 + line * 4;
        painter.drawLine(QPointF(page.left() + 3, y), QPointF(page.right() - (line == 3 ? 6 : 3), y));
    }
    // Pencil: a thick shaft ending in a point, laid over the lower right.
    const QPointF tip = c + QPointF(2, 9);
    const QPointF end = c + QPointF(11, -4);
    painter.setPen(QPen(QColor::fromRgb(LabelColour), 4.2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(tip + (end - tip) * 0.22, end);
    painter.setPen(QPen(QColor::fromRgb(FunctionFaceColour), 1.6, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(tip + (end - tip) * 0.25, end - (end - tip) * 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(LabelColour));
    const QPointF across = QPointF(-(end - tip).y(), (end - tip).x()) * (2.1 / std::hypot((end - tip).x(), (end - tip).y()));
    const QPointF base = tip + (end - tip) * 0.22;
    painter.drawPolygon(QPolygonF({tip, base + across, base - across}));
}

void DrawMenuIcon(QPainter& painter, const QRectF& box) {
    const QPointF c(std::round(box.center().x()), std::round(box.center().y()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(LabelColour));
    for (int line = -1; line <= 1; ++line) painter.drawRect(QRectF(c.x() - 8, c.y() - 1 + line * 5, 16, 2));
}

// The four accent marks drawn as strokes: the font's spacing marks are too
// slight to read at a glance on a key of their own.
void DrawAccentMark(QPainter& painter, const QRectF& box, KeyIcon mark) {
    const QPointF c(std::round(box.center().x()), std::round(box.center().y()));
    painter.setPen(QPen(QColor::fromRgb(LabelColour), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (mark) {
    case KeyIcon::Grave: painter.drawLine(c + QPointF(-3.5, -4.5), c + QPointF(3, 3.5)); break;
    case KeyIcon::Acute: painter.drawLine(c + QPointF(3.5, -4.5), c + QPointF(-3, 3.5)); break;
    case KeyIcon::Circumflex:
        painter.drawPolyline(QPolygonF({c + QPointF(-6, 3), c + QPointF(0, -3.5), c + QPointF(6, 3)}));
        break;
    default:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(LabelColour));
        painter.drawEllipse(c + QPointF(-4.5, 0), 2.4, 2.4);
        painter.drawEllipse(c + QPointF(4.5, 0), 2.4, 2.4);
        break;
    }
}

// The character a special-letter picture shows, or 0.
WCHAR SpecialLetterShownBy(int pictureId) {
    for (WCHAR letter = u'A'; letter <= u'z'; ++letter) {
        for (DWORD action = SameLetter; action <= CustomTextSlide; ++action) {
            const SpecialLetter special = SpecialLetterOf(letter, action);
            if (special.character != 0 && special.picture == pictureId) return special.character;
        }
    }
    return 0;
}

}  // namespace

QFont PictureFont(int pixels, bool bold, bool condensed) {
    QFont font(condensed ? CondensedFamily : SansFamily);
    font.setPixelSize(pixels);
    font.setBold(bold);
    // The condensed faces share the family name and differ by width.
    if (condensed) font.setStretch(QFont::SemiCondensed);
    // Only the loaded faces, never a fallback that fontconfig would choose.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

bool LoadPictureFonts(QString& error) {
    QStringList families;
    for (const FontFile& file : FontFiles) {
        const QString path = QStringLiteral(TAPORA_FONT_DIR "/") + QString::fromLatin1(file.name);
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty()) {
            error = QStringLiteral("cannot load the font %1 (install the package %2)").arg(path, QString::fromLatin1(file.package));
            return false;
        }
        families << QFontDatabase::applicationFontFamilies(id).front();
    }
    SansFamily = families[0];
    CondensedFamily = families[2];
    return true;
}

void DrawCharacterLabel(QPainter& painter, const QRect& face, WCHAR unit, QRgb colour, bool alone) {
    const QChar character(unit);
    switch (character.category()) {
    case QChar::Separator_Space:
        if (unit == u' ') {
            DrawSpaceMark(painter, face);
        } else {
            // The usual sign of a no-break space.
            DrawCentredGlyph(painter, Inner(face), QStringLiteral("\u237D"), PictureFont(CharacterPixels),
                             colour);
        }
        return;
    case QChar::Other_Control:
    case QChar::Other_Format:
        DrawBoxedName(painter, face, InvisibleName(unit));
        return;
    default:
        break;
    }
    if (alone) {
        // The accent panels' space keys hold marks, slight glyphs: each is
        // scaled to one size of ink and centred by it.
        QPainterPath path;
        path.addText(0, 0, PictureFont(LoneMarkPixels), QString(character));
        const QRectF ink = path.boundingRect();
        const double scale = std::min(LoneMarkInk.width() / ink.width(), LoneMarkInk.height() / ink.height());
        QTransform fit;
        fit.translate(std::round(QRectF(face).center().x()), std::round(QRectF(face).center().y()));
        fit.scale(scale, scale);
        fit.translate(-ink.center().x(), -ink.center().y());
        painter.fillPath(fit.map(path), QColor::fromRgb(colour));
        return;
    }
    const int pixels = character.category() == QChar::Symbol_Modifier ? MarkPixels : CharacterPixels;
    DrawCentredText(painter, Inner(face), QString(character), PictureFont(pixels), colour);
}

void DrawKindLabel(QPainter& painter, const QRect& face, KeyKind kind) {
    const KindLook* look = LookOf(kind);
    if (look == nullptr) return;
    const QRectF inner = Inner(face);
    switch (look->icon) {
    case KeyIcon::HideKeyboard: DrawHideKeyboardIcon(painter, inner); return;
    case KeyIcon::GlossaryEditor: DrawGlossaryEditorIcon(painter, inner); return;
    case KeyIcon::Menu: DrawMenuIcon(painter, inner); return;
    case KeyIcon::Grave:
    case KeyIcon::Acute:
    case KeyIcon::Circumflex:
    case KeyIcon::Umlaut: DrawAccentMark(painter, inner, look->icon); return;
    case KeyIcon::None: break;
    }
    QRectF primary = inner;
    if (look->secondary != nullptr) {
        // The main label above, the second meaning below it.
        const double split = inner.top() + inner.height() * 0.6;
        primary.setBottom(split);
        const QRectF below(inner.left(), split, inner.width(), inner.bottom() - split);
        const QString secondary = QString::fromUtf16(look->secondary);
        const QFont font = PictureFont(SecondaryPixels, true);
        if (secondary.front().isLetter()) {
            DrawCentredText(painter, below.translated(0, -1), secondary, font, AccentColour);
        } else {
            DrawCentredGlyph(painter, below.translated(0, -1), secondary, font, AccentColour);
        }
    }
    if (look->glyph != nullptr) {
        const QString glyph = QString::fromUtf16(look->glyph);
        const QFont font = PictureFont(look->secondary != nullptr ? GlyphOverSecondaryPixels : GlyphPixels);
        DrawCentredGlyph(painter, primary, glyph, font, LabelColour);
    } else {
        // Words may use the face's whole width on narrow keys.
        QFont font;
        const QString word = FitWord({look->words[0], look->words[1]}, face.width() - 2, WordPixels, font);
        DrawCentredText(painter, primary, word, font, LabelColour);
    }
}

void DrawHalfCellLabels(QPainter& painter, const QRect& face, const QRect& band, WCHAR upperUnit, WCHAR lowerUnit) {
    // One pixel per row and column, unsmoothed: a crisp 45-degree edge.
    for (int step = 0; step < band.height(); ++step) {
        const QPoint point(band.left() + step, band.bottom() - step);
        if (face.contains(point)) painter.fillRect(QRect(point, QSize(1, 1)), QColor::fromRgb(DiagonalColour));
    }
    const QFont font = PictureFont(HalfCellPixels);
    const QSizeF half(face.width() * 0.5, face.height() * 0.5);
    // About the centroids of the two triangles.
    const QPointF upperCentre(face.left() + face.width() * 0.28, face.top() + face.height() * 0.30);
    const QPointF lowerCentre(face.left() + face.width() * 0.73, face.top() + face.height() * 0.70);
    const QRectF upper(upperCentre - QPointF(half.width() / 2, half.height() / 2), half);
    const QRectF lower(lowerCentre - QPointF(half.width() / 2, half.height() / 2), half);
    DrawCentredText(painter, upper, QString(QChar(upperUnit)), font, LabelColour);
    DrawCentredText(painter, lower, QString(QChar(lowerUnit)), font, LabelColour);
}

void DrawFeedbackLabel(QPainter& painter, const QRect& face, int pictureId) {
    const QRectF inner = Inner(face);
    switch (pictureId) {
    case AltLS:
    case AltRS:
        DrawCentredText(painter, inner, QStringLiteral("Alt"), PictureFont(WordPixels + 2, true), LabelColour);
        return;
    case Delete:
    case DeleteLS:
    case DeleteRS: {
        QFont font;
        const QString word = FitWord({u"Del \u2326", u"Del"}, inner.width(), WordPixels + 2, font);
        DrawCentredText(painter, inner, word, font, LabelColour);
        return;
    }
    case Backspace:
        DrawCentredGlyph(painter, inner, QStringLiteral("\u232B"), PictureFont(GlyphPixels), LabelColour);
        return;
    case CustomSlide:
        // The user's own text: a pen.
        DrawCentredGlyph(painter, inner, QStringLiteral("\u270E"), PictureFont(GlyphPixels + 5, true), LabelColour);
        return;
    default:
        DrawCharacterLabel(painter, face, SpecialLetterShownBy(pictureId), LabelColour, false);
        return;
    }
}
