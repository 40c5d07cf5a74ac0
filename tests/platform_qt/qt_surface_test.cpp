// The window's surface: pictures found by extension order and copied at once,
// inversion in place, and the line boxes it routes text to.
#include <QBuffer>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform_qt/window_fixture.h"

namespace {

// The path has no extension: DrawPicture has to find one among the files present.
constexpr const WCHAR* LetterNormal = u"\\windows\\Tapora\\Image\\LetterNormal";
// The colours carry no alpha. QImage::pixel returns 0xFFFF0000 for an opaque red, so exact
// comparisons mask it with 0xFFFFFF first.
constexpr QRgb Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00, White = 0xFFFFFF;

// Qt reads GIF but does not write it: one green pixel, by hand.
const std::string GreenGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\xFF\x00\x00\x00\x00"
    "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
    35);

// Encodes an 8 by 8 picture of one colour in memory; the format is Qt's name for it, such as
// "PNG".
std::string Encoded(QRgb colour, const char* format) {
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes.toStdString();
}

// One set of files lying side by side and the outcome of drawing from them. The expected colour is
// checked even when nothing is drawn; it is then the white background.
struct PictureCase {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;  // extension, contents
    bool drawn;
    QRgb expected;  // at the picture's first pixel
};

// JPEG is lossy, so each channel may differ by up to 39: 0xFE0000 passes for Red, while Blue fails
// with a difference of 255.
bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 &&
           std::abs(qBlue(a) - qBlue(b)) < 40;
}

// Tests on the surface of a 40 by 20 window. The surface is obtained from the window and is not
// released here; the base class destroys the window.
class SurfaceTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window_ = Make(u"Surface", 0, 0, 0, 40, 20);
        surface_ = GetWindowSurface(window_);
        ASSERT_NE(surface_, nullptr);
    }
    // The installer makes the folder in lower case; the keyboard asks for "Image".
    void WritePicture(const char* extension, const std::string& bytes) const {
        WriteDeviceFile(std::string("windows/Tapora/image/LetterNormal") + extension, bytes);
    }
    // The live image, not a snapshot: a test that compares with an earlier state has to copy it.
    // The cast relies on the handle being a QtSurface.
    const QImage& Image() const { return static_cast<const QtSurface*>(surface_)->Image(); }

    HWND window_ = nullptr;
    HDC surface_ = nullptr;
};

}  // namespace

TEST_F(SurfaceTest, PicturesAreTakenInExtensionOrderAndDrawnAtOnce) {
    const PictureCase cases[] = {
        {"only a GIF", {{".gif", GreenGif}}, true, Green},
        {"PNG before BMP", {{".bmp", Encoded(Blue, "BMP")}, {".png", Encoded(Red, "PNG")}}, true, Red},
        {"an undecodable PNG gives way",
         {{".png", "not a picture"}, {".bmp", Encoded(Blue, "BMP")}},
         true,
         Blue},
        {"JPEG last", {{".jpeg", Encoded(Red, "JPEG")}}, true, Red},
        {"no file", {}, false, White},
    };
    for (const PictureCase& pictureCase : cases) {
        SCOPED_TRACE(pictureCase.what);
        // Files of the case before must go: the BMP of the third case would otherwise be drawn
        // instead of the JPEG of the fourth.
        std::filesystem::remove_all(root_ + "/fs/windows");
        for (const auto& [extension, bytes] : pictureCase.files) WritePicture(extension, bytes);
        static_cast<QtSurface*>(surface_)->Fill(Image().rect(), Qt::white);

        // The target is 4 by 4 pixels at (2, 3), taken from the picture's corner. It covers
        // columns 2 to 5 and rows 3 to 6, so (2, 3) is its first pixel and (1, 1) stays white.
        EXPECT_EQ(surface_->DrawPicture(LetterNormal, 2, 3, 4, 4, 0, 0), pictureCase.drawn);
        EXPECT_TRUE(Near(Image().pixel(2, 3), pictureCase.expected));
        EXPECT_EQ(Image().pixel(1, 1) & 0xFFFFFF, White);
    }
}

TEST_F(SurfaceTest, APartOfThePictureIsCopiedAndWhatLiesBeyondItIsLeft) {
    QImage halves(8, 8, QImage::Format_RGB32);
    halves.fill(Qt::red);
    for (int y = 0; y < 8; ++y) {
        // Columns 4 to 7 turn blue and 0 to 3 stay red, so the colour drawn tells which source
        // column was used.
        for (int x = 4; x < 8; ++x) halves.setPixel(x, y, 0xFF0000FF);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    halves.save(&buffer, "PNG");
    WritePicture(".png", bytes.toStdString());

    // Copying starts at source column 4. Eight columns are asked for but only 4 to 7 exist; they
    // land on 10 to 13, and column 14 keeps its background. Row 8 lies below the eight rows
    // copied.
    ASSERT_TRUE(surface_->DrawPicture(LetterNormal, 10, 0, 8, 8, 4, 0));
    EXPECT_EQ(Image().pixel(10, 0) & 0xFFFFFF, Blue);
    EXPECT_EQ(Image().pixel(13, 7) & 0xFFFFFF, Blue);
    EXPECT_EQ(Image().pixel(14, 0) & 0xFFFFFF, White);  // past the picture's right edge
    EXPECT_EQ(Image().pixel(10, 8) & 0xFFFFFF, White);
}

TEST_F(SurfaceTest, InvertingTwiceRestoresThePixels) {
    WritePicture(".png", Encoded(Red, "PNG"));
    ASSERT_TRUE(surface_->DrawPicture(LetterNormal, 0, 0, 8, 8, 0, 0));
    // A deep copy, so that painting on the surface cannot change it.
    const QImage before = Image().copy();

    // The last two arguments are width and height: columns 4 to 13 and rows 4 to 9 are inverted.
    // (5, 5) lies on the red picture, (10, 5) on the white beside it, and (3, 3) outside the
    // rectangle.
    surface_->InvertRect(4, 4, 10, 6);
    EXPECT_EQ(Image().pixel(5, 5) & 0xFFFFFF, 0x00FFFFu);   // red inverted
    EXPECT_EQ(Image().pixel(10, 5) & 0xFFFFFF, 0x000000u);  // white inverted
    EXPECT_EQ(Image().pixel(3, 3) & 0xFFFFFF, Red);
    surface_->InvertRect(4, 4, 10, 6);
    EXPECT_EQ(Image(), before);

    surface_->InvertRect(-5, -5, 100, 100);  // clipped to the surface
    surface_->InvertRect(-5, -5, 100, 100);
    EXPECT_EQ(Image(), before);
}

TEST_F(SurfaceTest, LineTextGoesToTheBoxOfThatLine) {
    // A box belongs to a line by its id: LineBoxFirstId plus the line number.
    HWND line0 = CreateWindowExW(0, u"STATIC", u"zero", WS_CHILD, 0, 0, 40, 10, window_, LineBoxFirstId);
    HWND line1 = CreateWindowExW(0, u"STATIC", u"one", WS_CHILD, 0, 10, 40, 10, window_, LineBoxFirstId + 1);
    ASSERT_TRUE(line0 && line1);
    surface_->SetLineBoxText(1, u"    hello");
    surface_->SetLineBoxText(2, u"no such box");
    WCHAR text[32];
    GetWindowTextW(line1, text, 32);
    EXPECT_EQ(std::u16string(text), u"    hello");
    GetWindowTextW(line0, text, 32);
    EXPECT_EQ(std::u16string(text), u"zero");
}
