#include "resources/help_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "keyboard/keyboard_menu_rows.h"
#include "resources/icon_bitmaps.h"

namespace {

// The four greys, drawn exactly so that schematic pictures keep them.
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Dark = 0xFF808080;
constexpr QRgb Light = 0xFFC0C0C0;
constexpr QRgb White = 0xFFFFFFFF;

constexpr int TextPixels = 11;

QImage Canvas(int width, int height, QRgb fill = White) {
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(fill);
    return canvas;
}

QImage Doubled(const QImage& image) {
    return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage Keyboard(const PictureSet& pictures, DWORD sideBarPosition, DWORD arrows) {
    return ComposeKeyArea(pictures, sideBarPosition, PanelsShown(sideBarPosition, arrows));
}

// The cell of `unit` on panel `panelId`, row-major; false when it has none.
bool CellOf(int panelId, WCHAR unit, int& row, int& column) {
    for (row = 0; row < GridRows; ++row) {
        for (column = 0; column < ZoneColumns(PanelOf(panelId).zone); ++column) {
            if (PanelCharacter(panelId, row, column) == unit) return true;
        }
    }
    return false;
}

// The key showing `unit` on panel `panelId`, cut from its picture and set in
// a rim of the ground between keys, so that it stands out on a white page.
QImage KeyPicture(const PictureSet& pictures, int panelId, WCHAR unit) {
    int row = 0;
    int column = 0;
    if (!CellOf(panelId, unit, row, column)) return QImage();
    const QRect key = KeyPictureRect(panelId, row, column);
    QImage framed = Canvas(key.width() + 2, key.height() + 2, GroundColour);
    QPainter painter(&framed);
    painter.drawImage(1, 1, pictures[panelId].copy(key));
    return framed;
}

void DrawArrow(QPainter& painter, QPointF from, QPointF to, double width = 1.6) {
    painter.setPen(QPen(QColor::fromRgb(Black), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(from, to);
    const QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF across(-along.y(), along.x());
    painter.setBrush(QColor::fromRgb(Black));
    painter.drawPolygon(QPolygonF({to, to - along * 6 + across * 3.5, to - along * 6 - across * 3.5}));
}

void DrawText(QPainter& painter, const QRectF& box, int flags, const QString& text, QRgb colour,
              bool bold = false, int pixels = TextPixels) {
    painter.setFont(PictureFont(pixels, bold));
    painter.setPen(QColor::fromRgb(colour));
    painter.drawText(box, flags, text);
}

// A window's title bar with its OK button at the right.
void DrawTitleBar(QPainter& painter, const QRect& bar, const QString& title) {
    painter.fillRect(bar, QColor::fromRgb(Black));
    DrawText(painter, bar.adjusted(6, 0, -30, 0), Qt::AlignLeft | Qt::AlignVCenter, title, White, true, 12);
    const int size = bar.height() - 6;
    const QRectF button(bar.right() - size - 4, bar.top() + 3, size, size);
    painter.setPen(QPen(QColor::fromRgb(White), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(button.adjusted(0.75, 0.75, -0.75, -0.75));
    DrawText(painter, button.translated(0, -1), Qt::AlignCenter, QStringLiteral("ok"), White, true, 10);
}

struct SampleEntry {
    const char* shortForm;
    const char* expansion;
};
constexpr SampleEntry SampleEntries[] = {
    {"addr", "12 Harbour Road, Westport"}, {"brb", "be right back"}, {"mtg", "meeting"},
    {"sig", "Kind regards, Anna"},         {"tks", "thanks"},        {"ty", "thank you"},
};

// The glossary list: two columns, one row selected.
void DrawGlossaryList(QPainter& painter, const QRect& list, int selected) {
    painter.fillRect(list, QColor::fromRgb(White));
    const int rowHeight = 15;
    const int split = list.left() + list.width() / 4;
    const QRect header(list.left(), list.top(), list.width(), rowHeight + 1);
    painter.fillRect(header, QColor::fromRgb(Light));
    DrawText(painter, QRect(list.left() + 3, header.top(), split - list.left() - 3, rowHeight),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Short"), Black);
    DrawText(painter, QRect(split + 3, header.top(), list.right() - split - 3, rowHeight),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Expansion"), Black);
    painter.fillRect(QRect(split, header.top() + 2, 1, rowHeight - 3), QColor::fromRgb(Dark));
    int y = header.bottom() + 1;
    for (int i = 0; i < int(std::size(SampleEntries)) && y + rowHeight <= list.bottom(); ++i, y += rowHeight) {
        const QRgb ink = i == selected ? White : Black;
        if (i == selected) painter.fillRect(QRect(list.left(), y, list.width(), rowHeight), QColor::fromRgb(Black));
        DrawText(painter, QRect(list.left() + 3, y, split - list.left() - 3, rowHeight),
                 Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(SampleEntries[i].shortForm), ink);
        DrawText(painter, QRect(split + 3, y, list.right() - split - 3, rowHeight),
                 Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(SampleEntries[i].expansion), ink);
    }
    painter.setPen(QPen(QColor::fromRgb(Black), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(list.adjusted(0, 0, -1, -1));
}

QImage IconImage(const IndexedBitmap& icon) {
    QImage image(icon.width, icon.height, QImage::Format_RGB32);
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x)
            image.setPixel(x, y, 0xFF000000 | icon.palette[icon.pixels[size_t(y) * icon.width + x]]);
    }
    return image;
}

// --- The pictures ---------------------------------------------------------

QImage MainZoneShown(const PictureSet& pictures, int numberMode, int accentMode) {
    return FitWidth(pictures[PanelsShown(SideBarRight, 1, numberMode, accentMode)[MainZone]], HelpPictureMaxWidth);
}

constexpr int AcuteMode = 2;  // accent modes run 1 grave, 2 acute, 3 circumflex, 4 umlaut
QImage PaintNumbers(const PictureSet& pictures) { return MainZoneShown(pictures, 1, 0); }
QImage PaintLetters(const PictureSet& pictures) { return MainZoneShown(pictures, 0, 0); }
QImage PaintAccentPanel(const PictureSet& pictures) { return MainZoneShown(pictures, 0, AcuteMode); }

// The wide side bar and the side-bar column beside it, at the default right side.
QImage WideSideBar(const PictureSet& pictures, DWORD arrows) {
    const KeyboardLayout& layout = LayoutAt(SideBarRight);
    const QRect bar = QRect(layout.zones[RightZone].rect.x, 0, layout.zones[RightZone].rect.width, KeyAreaHeight)
                          .united(QRect(layout.zones[SidebarZone].rect.x, 0, layout.zones[SidebarZone].rect.width,
                                        KeyAreaHeight));
    return Keyboard(pictures, SideBarRight, arrows).copy(bar);
}
QImage PaintWideBarAccents(const PictureSet& pictures) { return WideSideBar(pictures, 1); }
QImage PaintWideBarArrows(const PictureSet& pictures) { return WideSideBar(pictures, 0); }

// The four cursor keys of the arrow bar, twice their size.
QImage PaintArrowKeys(const PictureSet& pictures) {
    const int panel = PanelsShown(SideBarRight, 0)[RightZone];
    const QRect keys = KeyPictureRect(panel, 3, 0).united(KeyPictureRect(panel, 4, 1));
    return Doubled(pictures[panel].copy(keys));
}

// The upper symbol keys, twice their size, showing the cut of each into halves.
QImage PaintHalfCells(const PictureSet& pictures) {
    const QRect keys = KeyPictureRect(SymbolNormal, 0, 0).united(KeyPictureRect(SymbolNormal, 2, 1));
    return Doubled(pictures[SymbolNormal].copy(keys));
}

QImage WholeKeyboard(const PictureSet& pictures, DWORD sideBarPosition) {
    return FitWidth(Keyboard(pictures, sideBarPosition, 1), HelpPictureMaxWidth);
}
QImage PaintLeftKeyboard(const PictureSet& pictures) { return WholeKeyboard(pictures, SideBarLeft); }
QImage PaintRightKeyboard(const PictureSet& pictures) { return WholeKeyboard(pictures, SideBarRight); }

// The keyboard as it comes up, over the menu bar whose input-panel button raised it.
QImage PaintStartingKeyboard(const PictureSet& pictures) {
    const QImage keyboard = WholeKeyboard(pictures, SideBarRight);
    const int barHeight = 24;
    QImage canvas = Canvas(keyboard.width(), keyboard.height() + barHeight);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(0, 0, keyboard);
    const QRect bar(0, keyboard.height(), canvas.width(), barHeight);
    painter.fillRect(bar, QColor::fromRgb(Light));
    painter.fillRect(QRect(0, bar.top(), canvas.width(), 1), QColor::fromRgb(Dark));
    const QImage icon = IconImage(WideIcon());
    const QPoint at(bar.center().x() - icon.width() / 2, bar.top() + (barHeight - icon.height()) / 2);
    painter.fillRect(QRect(at - QPoint(3, 2), icon.size() + QSize(13, 4)), QColor::fromRgb(White));
    painter.drawImage(at, icon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(Black));
    const QPointF tip(at.x() + icon.width() + 5, at.y() + 6);
    painter.drawPolygon(QPolygonF({tip, tip + QPointF(-3, 4), tip + QPointF(3, 4)}));
    return canvas;
}

// The eight directions a slide may take from a key, around the key itself.
QImage PaintSlideDirections(const PictureSet& pictures) {
    const QImage key = Doubled(KeyPicture(pictures, LetterNormal, u'e'));
    QImage canvas = Canvas(HelpPictureMaxWidth, 170);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QPointF centre(canvas.width() / 2.0, canvas.height() / 2.0);
    painter.drawImage(QPointF(centre.x() - key.width() / 2.0, centre.y() - key.height() / 2.0), key);
    // Clockwise from north, each labelled with its abbreviation.
    const struct {
        SlideCode code;
        double dx;
        double dy;
    } directions[] = {{North, 0, -1}, {NorthEast, 1, -1}, {East, 1, 0},  {SouthEast, 1, 1},
                      {South, 0, 1},  {SouthWest, -1, 1}, {West, -1, 0}, {NorthWest, -1, -1}};
    for (const auto& direction : directions) {
        const QPointF unit = QPointF(direction.dx, direction.dy) /
                             std::hypot(direction.dx, direction.dy);
        // Start outside the key; the key is wider than high.
        const QPointF from = centre + QPointF(unit.x() * 46, unit.y() * 38);
        const QPointF to = centre + QPointF(unit.x() * 76, unit.y() * 58);
        DrawArrow(painter, from, to);
        const QPointF label = centre + QPointF(unit.x() * 92, unit.y() * 72);
        DrawText(painter, QRectF(label - QPointF(12, 8), QSizeF(24, 16)), Qt::AlignCenter,
                 QString::fromUtf16(SlideDirections[direction.code].abbreviation), Black, true);
    }
    return canvas;
}

// A slide on g that types the user's own text, a gamma written as a
// character reference.
QImage PaintCustomSlide(const PictureSet& pictures) {
    const QImage key = Doubled(KeyPicture(pictures, LetterNormal, u'g'));
    QImage canvas = Canvas(HelpPictureMaxWidth, 136);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QPoint keyAt(16, canvas.height() - key.height() - 8);
    painter.drawImage(keyAt, key);
    const QRectF result(140, 8, 56, 52);
    const QPointF centre(keyAt.x() + key.width() / 2.0, keyAt.y() + key.height() / 2.0);
    DrawArrow(painter, centre + QPointF(14, -10), result.bottomLeft() + QPointF(-4, 4), 2.2);
    painter.setPen(QPen(QColor::fromRgb(Black), 1.5));
    painter.setBrush(QColor::fromRgb(White));
    painter.drawRoundedRect(result, 6, 6);
    DrawText(painter, result.translated(0, -2), Qt::AlignCenter, QStringLiteral("\u03B3"), Black, false, 32);
    DrawText(painter, QRectF(result.left() - 20, result.bottom() + 4, result.width() + 40, 16), Qt::AlignCenter,
             QStringLiteral("&#947;"), Dark, true);
    return canvas;
}

// A window's title bar and the OK button that closes it.
QImage PaintCloseControl(const PictureSet&) {
    QImage canvas = Canvas(HelpPictureMaxWidth, 52);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    DrawTitleBar(painter, QRect(0, 0, canvas.width(), 26), QStringLiteral("Tapora Viewer"));
    const QPointF button(canvas.width() - 15, 13);
    DrawArrow(painter, QPointF(button.x() - 44, 48), button + QPointF(-6, 12));
    return canvas;
}

// The glossary editor: title bar, the list, and the menu bar with its buttons.
QImage PaintEditorWindow(const PictureSet&) {
    QImage canvas = Canvas(HelpPictureMaxWidth, 180);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    DrawTitleBar(painter, QRect(0, 0, canvas.width(), 24), QStringLiteral("Tapora Viewer"));
    const QRect bar(0, canvas.height() - 22, canvas.width(), 22);
    DrawGlossaryList(painter, QRect(0, 24, canvas.width(), bar.top() - 24), 0);
    painter.fillRect(bar, QColor::fromRgb(Light));
    painter.fillRect(QRect(0, bar.top(), canvas.width(), 1), QColor::fromRgb(Dark));
    DrawText(painter, QRect(6, bar.top(), 30, bar.height()), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("File"), Black, true);
    DrawText(painter, QRect(38, bar.top(), 30, bar.height()), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Edit"), Black, true);
    // Add, Delete, Move up, Move down.
    const char16_t* buttons[] = {u"+", u"\u00D7", u"\u25B2", u"\u25BC"};
    int x = 78;
    for (const char16_t* button : buttons) {
        const QRect box(x, bar.top() + 3, 17, 17);
        painter.setPen(QPen(QColor::fromRgb(Dark), 1));
        painter.setBrush(QColor::fromRgb(White));
        painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        DrawText(painter, box, Qt::AlignCenter, QString::fromUtf16(button), Black, true, 11);
        x += 21;
    }
    return canvas;
}

// The glossary list on its own, one entry selected.
QImage PaintGlossaryList(const PictureSet&) {
    QImage canvas = Canvas(HelpPictureMaxWidth, 16 + 15 * int(std::size(SampleEntries)) + 2);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    DrawGlossaryList(painter, canvas.rect(), 2);
    return canvas;
}

// The keyboard menu, opened over the lower right of the keyboard.
QImage PaintKeyboardMenu(const PictureSet& pictures) {
    const QImage keyboard = Keyboard(pictures, SideBarRight, 1);
    const QImage corner = keyboard.copy(QRect(keyboard.width() - HelpPictureMaxWidth, RowSpan(3).first,
                                              HelpPictureMaxWidth, KeyAreaHeight - RowSpan(3).first));
    const int itemHeight = 16;
    const int separatorHeight = 7;
    int menuHeight = 4;
    for (const MenuRow& row : MenuRows) menuHeight += row.id != 0 ? itemHeight : separatorHeight;
    const int menuWidth = 118;
    QImage canvas = Canvas(HelpPictureMaxWidth, menuHeight + corner.height() - 8);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawImage(0, canvas.height() - corner.height(), corner);
    const QRect menu(canvas.width() - menuWidth - 54, 0, menuWidth, menuHeight);
    painter.fillRect(menu.translated(2, 2), QColor::fromRgb(Dark));
    painter.fillRect(menu, QColor::fromRgb(White));
    painter.setPen(QPen(QColor::fromRgb(Black), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(menu.adjusted(0, 0, -1, -1));
    int y = menu.top() + 2;
    for (const MenuRow& row : MenuRows) {
        if (row.id == 0) {
            painter.fillRect(QRect(menu.left() + 4, y + separatorHeight / 2, menu.width() - 8, 1),
                             QColor::fromRgb(Dark));
            y += separatorHeight;
            continue;
        }
        DrawText(painter, QRect(menu.left() + 8, y, menu.width() - 12, itemHeight), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::fromUtf16(row.text), Black);
        y += itemHeight;
    }
    return canvas;
}

struct HelpPainter {
    const char* name;
    QImage (*paint)(const PictureSet&);
};

// The build reads the names of this table too (tapora_table_names): the
// generator's outputs, the package and the installer's list follow it.
constexpr HelpPainter HelpPainters[] = {
    {"123", PaintNumbers},
    {"4accents", PaintWideBarAccents},
    {"4arrows", PaintWideBarArrows},
    {"abc", PaintLetters},
    {"accent", PaintAccentPanel},
    {"arrow", PaintArrowKeys},
    {"astar", PaintSlideDirections},
    {"close", PaintCloseControl},
    {"editor", PaintEditorWindow},
    {"gamma", PaintCustomSlide},
    {"halfcells", PaintHalfCells},
    {"info", PaintKeyboardMenu},
    {"left", PaintLeftKeyboard},
    {"right", PaintRightKeyboard},
    {"start", PaintStartingKeyboard},
    {"viewer", PaintGlossaryList},
};

int Lightness(QRgb colour) { return qGray(colour); }

}  // namespace

QImage FitWidth(const QImage& image, int maxWidth) {
    if (image.width() <= maxWidth) return image;
    const int width = maxWidth;
    const int height = std::max(1, int(std::lround(double(image.height()) * width / image.width())));
    // Every source pixel falls in exactly one reduced pixel, so a one-pixel gap
    // between keys always lands whole in one column or row; each reduced pixel
    // averages what falls in it, pulled halfway towards the darkest of it, so
    // such gaps and thin strokes stay visible instead of fading into the faces.
    std::vector<int> sum(size_t(width) * height, 0);
    std::vector<int> count(sum.size(), 0);
    std::vector<int> darkest(sum.size(), 255);
    for (int v = 0; v < image.height(); ++v) {
        const int y = int(int64_t{v} * height / image.height());
        for (int u = 0; u < image.width(); ++u) {
            const size_t at = size_t(y) * width + size_t(int64_t{u} * width / image.width());
            const int grey = Lightness(image.pixel(u, v));
            sum[at] += grey;
            ++count[at];
            darkest[at] = std::min(darkest[at], grey);
        }
    }
    QImage reduced(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * width + x;
            const int grey = (sum[at] / count[at] + darkest[at]) / 2;
            reduced.setPixel(x, y, qRgb(grey, grey, grey));
        }
    }
    return reduced;
}

IndexedBitmap ToTwoBitGrey(const QImage& image) {
    IndexedBitmap bitmap;
    bitmap.width = image.width();
    bitmap.height = image.height();
    bitmap.bitCount = 2;
    bitmap.palette.assign(std::begin(TwoBitGreys), std::end(TwoBitGreys));
    bitmap.pixels.resize(size_t(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            // Key faces (light and lighter) become white, the ground between
            // them light grey, muted and accent labels dark grey, labels black.
            const int grey = Lightness(image.pixel(x, y));
            const uint8_t index = grey < 64 ? 0 : grey < 150 ? 1 : grey < 220 ? 2 : 3;
            bitmap.pixels[size_t(y) * bitmap.width + x] = index;
        }
    }
    return bitmap;
}

bool PaintHelpPictures(const PictureSet& pictures, std::vector<HelpPicture>& help, QString& error) {
    help.clear();
    for (const HelpPainter& painter : HelpPainters) {
        const QImage image = painter.paint(pictures);
        if (image.isNull() || image.width() > HelpPictureMaxWidth) {
            error = QStringLiteral("cannot paint the help picture %1").arg(QString::fromLatin1(painter.name));
            return false;
        }
        help.push_back({painter.name, ToTwoBitGrey(image)});
    }
    return true;
}
