#include "resources/panel_painting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "tests/support/device_fixture.h"
#include "resources/help_pictures.h"
#include "keyboard/key_actions.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/pen_tracking.h"
#include "settings/parameters.h"
#include "keyboard/rendering.h"

namespace {

// The painting drives the engine's settings: each test has a fresh device root.
class PanelPaintingTest : public DeviceTest {};

// Which pixels of a zone picture the keyboard inverts for some pressed cell,
// from the engine's geometry and tables alone.
std::vector<bool> InvertedPixels(int panelId, int width) {
    const PanelInfo& info = PanelOf(panelId);
    SetSideBarPosition(static_cast<LONG>(SideBarPositionShowing(panelId)));
    const PixelRect zone = ZoneRect(info.zone);
    const int first = ZoneFirstCell(info.zone).column;
    std::vector<bool> inverted(size_t(width) * KeyAreaHeight, false);
    for (int row = 0; row < GridRows; ++row) {
        for (int column = 0; column < ZoneColumns(info.zone); ++column) {
            const KeySpan span = SpanOf(info.spans, row, column);
            const CellInsets insets = InsetsOf(info.insets, row, column);
            const int left = ColumnSpan(first + span.firstColumn).first - zone.x + insets.left;
            const int right = ColumnSpan(first + span.lastColumn).last - zone.x - insets.right;
            const int top = RowSpan(span.firstRow).first + insets.top;
            const int bottom = RowSpan(span.lastRow).last - insets.bottom;
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) inverted[size_t(y) * width + x] = true;
            }
        }
    }
    return inverted;
}

// Each key's face is exactly what its pressed look inverts: ground wherever
// the insets leave a gap (so keys are parted by a line), never ground inside
// (so a key of two cells has no line between them, and the inversion shows
// the whole face and nothing else).
TEST_F(PanelPaintingTest, EveryKeyFaceIsExactlyWhatThePressedLookInverts) {
    for (int id = FirstPictureId; id <= LastPanelId; ++id) {
        const QImage picture = PaintZonePicture(id);
        const std::string name(QString::fromUtf16(PictureName(id)).toStdString());
        SCOPED_TRACE(name);
        const std::vector<bool> inverted = InvertedPixels(id, picture.width());
        const int shown = ZoneRect(PanelOf(id).zone).width;  // the rest is never on screen
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < shown; ++x) {
                const bool ground = picture.pixel(x, y) == GroundColour;
                if (ground == inverted[size_t(y) * picture.width() + x] && wrong++ == 0)
                    ADD_FAILURE() << "pixel " << x << ", " << y << (ground ? " is ground" : " is not ground");
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The panels each zone of the keyboard engine shows (indexed by ZoneId) once
// it has started with these settings and then, unless `tapped` is
// CharacterKey, a key of that kind has been tapped.
std::array<int, ZoneCount> EngineShows(DWORD sideBarPosition, DWORD arrows, KeyKind tapped) {
    SetDrawingSurface(nullptr);
    SetSideBarPosition(static_cast<LONG>(sideBarPosition));
    SetArrows(static_cast<LONG>(arrows));
    StartKeyboardInput();
    if (tapped != CharacterKey) {
        PenState pen = CurrentPenState();
        pen.tapKind = tapped;
        pen.slideCode = TapCode;
        PenDownAction(pen);
        PenUpAction(pen);
    }
    std::array<int, ZoneCount> panels{};
    for (int zone = 0; zone < ZoneCount; ++zone) panels[zone] = ZoneRecord(static_cast<ZoneId>(zone)).panel;
    StopKeyboard();
    return panels;
}

// A bar picture is laid out for one side-bar position: the keyboard must
// never show it at the other, whatever it starts with or switches to.
TEST_F(PanelPaintingTest, BarPicturesAreShownOnlyAtThePositionTheyAreLaidOutFor) {
    std::vector<int> seen;
    for (DWORD position : {SideBarLeft, SideBarRight}) {
        for (DWORD arrows : {0u, 1u}) {
            for (KeyKind tapped : {CharacterKey, NumbersKey, ShowAccentsKey, ShowArrowsKey}) {
                const std::array<int, ZoneCount> panels = EngineShows(position, arrows, tapped);
                for (ZoneId zone : {LeftZone, RightZone}) {
                    EXPECT_EQ(SideBarPositionShowing(panels[zone]), position)
                        << QString::fromUtf16(PictureName(panels[zone])).toStdString();
                    seen.push_back(panels[zone]);
                }
            }
        }
    }
    for (int bar = LeftAbc; bar <= RightArrows; ++bar)
        EXPECT_NE(std::find(seen.begin(), seen.end(), bar), seen.end()) << "never shown: " << bar;
}

// The help pictures show the panels the keyboard shows: as it starts, with the
// digits, and with each accent.
TEST_F(PanelPaintingTest, PanelsShownAreThoseTheKeyboardShows) {
    const struct {
        KeyKind tapped;
        int numberMode;
        int accentMode;
    } cases[] = {
        {CharacterKey, 0, 0}, {NumbersKey, 1, 0}, {GraveKey, 0, 1},
        {AcuteKey, 0, 2},     {CircumflexKey, 0, 3}, {UmlautKey, 0, 4},
    };
    for (DWORD position : {SideBarLeft, SideBarRight}) {
        for (DWORD arrows : {0u, 1u}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << "side bar " << position << ", arrows " << arrows << ", key "
                                                << int(c.tapped));
                const std::array<int, ZoneCount> expected = EngineShows(position, arrows, c.tapped);
                EXPECT_EQ(PanelsShown(position, arrows, c.numberMode, c.accentMode), expected);
            }
        }
    }
}

// The engine's slide feedback, recorded: where it copies key-sized pictures from.
struct CopyRecorder final : DrawingSurface {
    std::map<std::u16string, QSize> extents;  // per picture name, the largest extent copied
    bool DrawPicture(const WCHAR* basePath, int, int, int width, int height, int srcX, int srcY) override {
        const std::u16string path(basePath);
        QSize& extent = extents[path.substr(path.find_last_of(u'\\') + 1)];
        extent = extent.expandedTo(QSize(srcX + width, srcY + height));
        return true;
    }
    void InvertRect(int, int, int, int) override {}
    void SetLineBoxText(int, const WCHAR*) override {}
};

// Every key-sized picture is just large enough for the largest part the
// keyboard ever copies from it, whichever key, slide and side-bar position.
TEST_F(PanelPaintingTest, FeedbackPicturesFitEveryKeyTheyAreShownOn) {
    CopyRecorder recorder;
    DWORD actions[SlideCodeCount];
    for (int code = 0; code < SlideCodeCount; ++code) {
        const DWORD choices[] = {RingSlashSlide, LigatureSlide, TildeSlide, CustomTextSlide};
        actions[code] = choices[code % 4];
    }
    SetAllSlideActions(actions);
    for (DWORD position : {SideBarLeft, SideBarRight}) {
        SetSideBarPosition(static_cast<LONG>(position));
        CreateZones();
        SetDrawingSurface(&recorder);
        for (int panel = FirstPictureId; panel <= LastPanelId; ++panel) {
            SetPanel(panel);
            const ZoneId zone = PanelOf(panel).zone;
            for (int row = 0; row < GridRows; ++row) {
                for (int column = 0; column < ZoneColumns(zone); ++column) {
                    for (int code = 0; code < SlideCodeCount; ++code)
                        ShowSlideFeedback(BYTE(row), BYTE(ZoneFirstCell(zone).column + column), code, 0);
                }
            }
        }
        SetDrawingSurface(nullptr);
        ReleaseZones();
    }
    for (int id = LastPanelId + 1; id <= LastPictureId; ++id) {
        SCOPED_TRACE(QString::fromUtf16(PictureName(id)).toStdString());
        const auto copied = recorder.extents.find(PictureName(id));
        ASSERT_NE(copied, recorder.extents.end()) << "never shown";
        EXPECT_EQ(PaintFeedbackPicture(id).size(), copied->second);
    }
}

// The help pictures' grey form keeps the pictures' parts apart.
TEST_F(PanelPaintingTest, TwoBitGreysKeepFacesGroundAndLabelsApart) {
    const struct {
        const char* label;
        QRgb colour;
        uint8_t index;
    } cases[] = {
        {"labels take black", LabelColour, 0},
        {"muted labels take the mid grey", MutedLabelColour, 1},
        {"accents share the muted labels' grey", AccentColour, 1},
        {"the ground takes the light grey", GroundColour, 2},
        {"character faces take white", CharacterFaceColour, 3},
        {"function faces share it", FunctionFaceColour, 3},
    };
    QImage image(int(std::size(cases)), 1, QImage::Format_RGB32);
    for (int i = 0; i < image.width(); ++i) image.setPixel(i, 0, cases[i].colour);
    const IndexedBitmap grey = ToTwoBitGrey(image);
    ASSERT_EQ(grey.bitCount, 2);
    for (int i = 0; i < image.width(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(grey.pixels[i], cases[i].index) << "case " << i;
    }

}

// Reducing a keyboard for a help page keeps each one-pixel line between keys
// as one line: none fades out, none doubles.
TEST_F(PanelPaintingTest, FittingKeepsEveryThinLineOnce) {
    QImage lines(KeyAreaWidth, KeyAreaHeight, QImage::Format_RGB32);
    lines.fill(CharacterFaceColour);
    int drawn = 0;
    for (int x = 17; x < lines.width(); x += 37, ++drawn) {
        for (int y = 0; y < lines.height(); ++y) lines.setPixel(x, y, GroundColour);
    }
    const IndexedBitmap grey = ToTwoBitGrey(FitWidth(lines, HelpPictureMaxWidth));
    ASSERT_EQ(grey.width, HelpPictureMaxWidth);
    int kept = 0;
    const size_t middle = size_t(grey.width) * (grey.height / 2);
    for (int x = 0; x < grey.width; ++x) kept += grey.pixels[middle + x] != 3;
    EXPECT_EQ(kept, drawn);
}

}  // namespace
