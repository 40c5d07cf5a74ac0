#include "resources/panel_painting.h"

#include <QPainter>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "settings/parameters.h"

namespace {

// --- Zone pictures -------------------------------------------------------

// A key's rectangle in zone-local pixels.
QRect KeyRectIn(const KeyboardLayout& layout, ZoneId zone, const KeySpan& span) {
    const ZonePlacement& placement = layout.zones[zone];
    const PixelSpan left = layout.columns[placement.firstColumn + span.firstColumn];
    const PixelSpan right = layout.columns[placement.firstColumn + span.lastColumn];
    const PixelSpan top = RowSpan(span.firstRow);
    const PixelSpan bottom = RowSpan(span.lastRow);
    return QRect(left.first - placement.rect.x, top.first - placement.rect.y, right.last - left.first + 1,
                 bottom.last - top.first + 1);
}

// The part of a key that the keyboard inverts to show it pressed from this cell.
QRect PressedRect(const QRect& key, const CellInsets& insets) {
    return key.adjusted(insets.left, insets.top, -insets.right, -insets.bottom);
}

bool IsCharacterPanel(int panelId) { return panelId <= SymbolShifted; }

// On an accent panel, letters without an accented form are shown muted.
bool IsUnaccented(int panelId, int row, int column) {
    const bool lower = panelId > LetterNormal && panelId <= LetterUmlaut;
    const bool upper = panelId > CapsNormal && panelId <= CapsUmlaut;
    if (!lower && !upper) return false;
    const WCHAR plain = PanelCharacter(lower ? LetterNormal : CapsNormal, row, column);
    return plain != u' ' && PanelCharacter(panelId, row, column) == plain;
}

// --- Feedback placements --------------------------------------------------

// Where the engine draws one key-sized picture, in the picture's pixels.
struct Placement {
    int picture;
    QRect shown;     // the part of the picture copied onto the key
    QRect pressed;   // the part inverted when the key is pressed
    bool functionKey;
};

// Every key-sized picture over every cell of every panel, at both side-bar
// positions, with the slide actions that pick each one, where the keyboard
// draws it: the key's rectangle copied from the picture's source offset, the
// key less the cell's insets inverted while it is pressed.
std::vector<Placement> FindPlacements() {
    constexpr DWORD Choosing[] = {RingSlashSlide, LigatureSlide, TildeSlide, CustomTextSlide};
    std::vector<Placement> found;
    for (DWORD position : {SideBarLeft, SideBarRight}) {
        const KeyboardLayout& layout = LayoutAt(position);
        for (int panel = FirstPictureId; panel <= LastPanelId; ++panel) {
            const PanelInfo& info = PanelOf(panel);
            for (int row = 0; row < GridRows; ++row) {
                for (int column = 0; column < ZoneColumns(info.zone); ++column) {
                    const QRect key = KeyRectIn(layout, info.zone, SpanOf(info.spans, row, column));
                    const CellInsets insets = InsetsOf(info.insets, row, column);
                    const QPoint source(FeedbackSourceX(insets), FeedbackSourceY(insets));
                    for (int code = 0; code < SlideCodeCount; ++code) {
                        for (int half = 0; half <= 1; ++half) {
                            const CellContent tap = PanelCell(panel, row, column, half);
                            const int picture = SlideFeedbackPicture(code, Choosing[code % 4], position, tap);
                            if (picture == NoPanel) continue;
                            found.push_back({picture, QRect(source, key.size()),
                                             PressedRect(QRect(source, key.size()), insets),
                                             info.zone != MainZone && info.zone != SymbolZone});
                        }
                    }
                }
            }
        }
    }
    return found;
}

const std::vector<Placement>& Placements() {
    static const std::vector<Placement> placements = FindPlacements();
    return placements;
}

}  // namespace

const KeyboardLayout& LayoutAt(DWORD sideBarPosition) {
    static const std::array<KeyboardLayout, 2> layouts = [] {
        const DWORD saved = GetSideBarPosition();
        std::array<KeyboardLayout, 2> read{};
        for (DWORD position : {SideBarLeft, SideBarRight}) {
            SetSideBarPosition(static_cast<LONG>(position));
            KeyboardLayout& layout = read[position == SideBarLeft ? 0 : 1];
            layout.sideBarPosition = position;
            for (int zone = 0; zone < ZoneCount; ++zone) {
                const ZoneId id = static_cast<ZoneId>(zone);
                layout.zones[zone] = {ZoneRect(id), ZoneFirstCell(id).column};
            }
            for (int column = 0; column < GridColumns; ++column) layout.columns[column] = ColumnSpan(column);
        }
        SetSideBarPosition(static_cast<LONG>(saved));
        return read;
    }();
    return layouts[sideBarPosition == SideBarLeft ? 0 : 1];
}

DWORD SideBarPositionShowing(int panelId) {
    const PanelInfo& info = PanelOf(panelId);
    const bool besideSideBar = info.spans == BarSplitSpans;
    if (info.zone == LeftZone) return besideSideBar ? SideBarLeft : SideBarRight;
    if (info.zone == RightZone) return besideSideBar ? SideBarRight : SideBarLeft;
    return SideBarRight;
}

QImage PaintZonePicture(int panelId) {
    const PanelInfo& info = PanelOf(panelId);
    const KeyboardLayout& layout = LayoutAt(SideBarPositionShowing(panelId));
    const int width = std::max(LayoutAt(SideBarLeft).zones[info.zone].rect.width,
                               LayoutAt(SideBarRight).zones[info.zone].rect.width);
    QImage image(width, KeyAreaHeight, QImage::Format_RGB32);
    image.fill(GroundColour);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    const bool characters = IsCharacterPanel(panelId);
    const QRgb faceColour = characters ? CharacterFaceColour : FunctionFaceColour;
    const int columns = ZoneColumns(info.zone);
    for (int row = 0; row < GridRows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const KeySpan span = SpanOf(info.spans, row, column);
            if (span.firstRow != row || span.firstColumn != column) continue;
            // The face is what any of the key's cells inverts when pressed.
            const QRect key = KeyRectIn(layout, info.zone, span);
            QRect face;
            for (int r = span.firstRow; r <= span.lastRow; ++r) {
                for (int c = span.firstColumn; c <= span.lastColumn; ++c) {
                    const QRect pressed = PressedRect(key, InsetsOf(info.insets, r, c));
                    painter.fillRect(pressed, QColor::fromRgb(faceColour));
                    face = face.united(pressed);
                }
            }
            if (panelId == SymbolNormal) {
                // The two panels the halves of its keys read.
                const QRect band = KeyRectIn(layout, info.zone, {span.firstColumn, span.firstRow, span.firstColumn,
                                                                 span.firstRow});
                DrawHalfCellLabels(painter, face, band, PanelCharacter(SymbolPunctuation, row, column),
                                   PanelCharacter(SymbolNumber, row, column));
            } else if (characters) {
                const QRgb colour = IsUnaccented(panelId, row, column) ? MutedLabelColour : LabelColour;
                const bool alone = span.lastColumn != span.firstColumn || span.lastRow != span.firstRow;
                DrawCharacterLabel(painter, face, PanelCharacter(panelId, row, column), colour, alone);
            } else {
                DrawKindLabel(painter, face, PanelKind(panelId, row, column));
            }
        }
    }
    return image;
}

bool FeedbackFrameOf(int pictureId, FeedbackFrame& frame) {
    bool any = false;
    bool functionKey = false;
    QRect face;
    int width = 0;
    int height = 0;
    for (const Placement& placement : Placements()) {
        if (placement.picture != pictureId) continue;
        width = std::max(width, placement.shown.right() + 1);
        height = std::max(height, placement.shown.bottom() + 1);
        // Inverted on every key: a pixel inverted on some keys only is ground,
        // which shows as a faint edge there rather than a bright one elsewhere.
        face = any ? face.intersected(placement.pressed) : placement.pressed;
        functionKey = placement.functionKey;
        any = true;
    }
    if (!any || face.isEmpty()) return false;
    frame = {width, height, face, functionKey};
    return true;
}

QImage PaintFeedbackPicture(int pictureId) {
    FeedbackFrame frame;
    if (!FeedbackFrameOf(pictureId, frame)) return QImage();
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    image.fill(GroundColour);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillRect(frame.face, QColor::fromRgb(frame.functionKey ? FunctionFaceColour : CharacterFaceColour));
    DrawFeedbackLabel(painter, frame.face, pictureId);
    return image;
}

bool PaintAllPictures(PictureSet& pictures, QString& error) {
    for (int id = FirstPictureId; id <= LastPictureId; ++id) {
        pictures[id] = id <= LastPanelId ? PaintZonePicture(id) : PaintFeedbackPicture(id);
        if (pictures[id].isNull()) {
            error = QStringLiteral("no key of the keyboard shows the picture %1")
                        .arg(QString::fromUtf16(PictureName(id)));
            return false;
        }
    }
    return true;
}

QImage ComposeKeyArea(const PictureSet& pictures, DWORD sideBarPosition, const std::array<int, ZoneCount>& panels) {
    QImage area(KeyAreaWidth, KeyAreaHeight, QImage::Format_RGB32);
    area.fill(GroundColour);
    QPainter painter(&area);
    const KeyboardLayout& layout = LayoutAt(sideBarPosition);
    for (int zone = 0; zone < ZoneCount; ++zone) {
        const PixelRect& rect = layout.zones[zone].rect;
        painter.drawImage(QPoint(rect.x, rect.y), pictures[panels[zone]], QRect(0, 0, rect.width, rect.height));
    }
    return area;
}

std::array<int, ZoneCount> PanelsShown(DWORD sideBarPosition, DWORD arrows, int numberMode, int accentMode) {
    std::array<int, ZoneCount> panels{};
    const int shown[] = {MainPanel(numberMode, false, false, accentMode, GetNumbersLayout()),
                         SymbolPanel(numberMode, false, accentMode),
                         SwitchBarPanel(sideBarPosition, numberMode == 0),
                         WideBarPanel(sideBarPosition, arrows == 1),
                         SidebarPanel(sideBarPosition, arrows == 1)};
    for (int panel : shown) panels[PanelOf(panel).zone] = panel;
    return panels;
}

QRect KeyPictureRect(int panelId, int row, int column) {
    const PanelInfo& info = PanelOf(panelId);
    return KeyRectIn(LayoutAt(SideBarPositionShowing(panelId)), info.zone, SpanOf(info.spans, row, column));
}
