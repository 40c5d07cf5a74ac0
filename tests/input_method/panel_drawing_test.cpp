// What the keyboard draws on its window's real surface: each zone's picture at
// its rectangle, decoded afresh at every draw in the extension order, pressed
// keys inverted and kept inverted by a repaint.
#include <filesystem>
#include <fstream>

#include "tests/input_method/input_method_fixture.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"

namespace {

class PanelDrawingTest : public InputMethodTest {
protected:
    void Repaint() {
        InvalidateRect(Keyboard(), nullptr, TRUE);
        RunEvents();
    }
    void ExpectZonePictures(int red = -1) {
        for (int id = 0; id < ZoneCount; ++id) {
            const ZoneId zone = static_cast<ZoneId>(id);
            const PixelRect rect = ZoneRect(zone);
            // The corners and the middle of the zone, from the picture's top left corner.
            const int xs[] = {rect.x, rect.x + rect.width / 2, rect.x + rect.width - 1};
            const int ys[] = {0, 80, 159};
            for (int x : xs) {
                for (int y : ys)
                    EXPECT_EQ(Pixel(Keyboard(), x, y), ZonePattern(zone, x - rect.x, y, red))
                        << "zone " << zone << " at " << x << "," << y;
            }
        }
    }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        WriteDeviceFile("windows/Tapora/Image/" + name, bytes);
    }
    void Remove(const std::string& name) const {
        std::filesystem::remove(std::filesystem::path(root_) / "fs/windows/Tapora/Image" / name);
    }
};

// A 1 x 1 GIF whose one pixel is red: Qt reads GIF but cannot write it.
const std::string RedGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
                         ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                         35);

QImage Solid(QRgb colour) {
    QImage picture(241, 160, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

}  // namespace

TEST_F(PanelDrawingTest, EachZoneShowsItsPictureAtItsRectangleForBothSideBarPositions) {
    for (DWORD position : {SideBarRight, SideBarLeft}) {
        SCOPED_TRACE(position);
        ReadAllOptions();
        SetSideBarPosition(static_cast<LONG>(position));
        WriteZonePictures();
        Start();
        ExpectZonePictures();
        // Pictures are read again at every repaint, never kept.
        WriteZonePictures(0x11);
        Repaint();
        ExpectZonePictures(0x11);
        Stop();
    }
}

TEST_F(PanelDrawingTest, TheFirstExtensionThatDecodesWins) {
    ASSERT_EQ(QImage::fromData(reinterpret_cast<const uchar*>(RedGif.data()), static_cast<int>(RedGif.size()), "GIF")
                  .pixel(0, 0) & 0xFFFFFF,
              0xFF0000u);
    WriteBytes("LetterNormal.gif", RedGif);
    Start();
    const int x = ZoneRect(MainZone).x;
    EXPECT_EQ(Pixel(Keyboard(), x, 0), 0xFF0000u);  // .png and .bmp tried first, missing

    WritePicture("LetterNormal", Solid(0x0000FF), "bmp");
    WritePicture("LetterNormal", Solid(0x00FF00), "png");
    Repaint();
    EXPECT_EQ(Pixel(Keyboard(), x, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(Keyboard(), x + 240, 159), 0x00FF00u);

    // A PNG that does not decode gives way to the next extension.
    WriteBytes("LetterNormal.png", "not a picture");
    Repaint();
    EXPECT_EQ(Pixel(Keyboard(), x, 0), 0x0000FFu);
    Remove("LetterNormal.bmp");
    Repaint();
    EXPECT_EQ(Pixel(Keyboard(), x, 0), 0xFF0000u);
}

TEST_F(PanelDrawingTest, APressedKeyIsInvertedUntilReleasedAndThroughARepaint) {
    WriteZonePictures();
    Start();
    int x = 0, y = 0;
    ASSERT_TRUE(FindKind(CtrlKey, x, y));
    const QImage released = Surface(Keyboard()).copy();
    ASSERT_EQ(Pixel(Keyboard(), x, y), PicturePixel(x, y));

    TapKind(CtrlKey);  // Ctrl latches: its key is drawn pressed
    EXPECT_EQ(Pixel(Keyboard(), x, y), PicturePixel(x, y) ^ 0xFFFFFF);
    TapKind(CtrlKey);
    EXPECT_EQ(Surface(Keyboard()), released);  // the second inversion restores every pixel

    TapKind(CtrlKey);
    WriteZonePictures(0x11);
    Repaint();
    EXPECT_EQ(Pixel(Keyboard(), x, y), PicturePixel(x, y, 0x11) ^ 0xFFFFFF);
    const int mainX = ZoneRect(MainZone).x + 5;  // elsewhere the new picture as it is
    EXPECT_EQ(Pixel(Keyboard(), mainX, 5), PicturePixel(mainX, 5, 0x11));
    TapKind(CtrlKey);
    EXPECT_EQ(Pixel(Keyboard(), x, y), PicturePixel(x, y, 0x11));
}
