/*
 * Writes small indexed bitmaps, reads them back and compares, and checks that both directions
 * refuse bad input with a message. Sample makes predictable pictures, WriteIndexedBitmap puts them
 * in the fixture's folder, and Slurp and Spit let a test look at or alter the raw bytes between
 * writing and reading. The byte positions used in the tests are those of a BMP file with a 14-byte
 * file header and a 40-byte info header, followed by the palette at 54 and then the pixel rows.
 */
#include "resources/indexed_bitmap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/device_fixture.h"

namespace {

// Files go to the fixture's fresh temporary folder.
class IndexedBitmapTest : public DeviceTest {
protected:
    std::string Path(const char* name) const { return root_ + "/" + name; }
};

// Every index of the palette at least once, in a width that needs row padding.
IndexedBitmap Sample(int bitCount, int width, int height) {
    IndexedBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitCount = bitCount;
    const int colours = 1 << bitCount;
    // The entries differ from one another and leave the top byte zero: index 1 gives 0x110203,
    // index 2 gives 0x020406. Red, green and blue differ from index 1 on, so swapped channels
    // would show.
    for (int i = 0; i < colours; ++i) bitmap.palette.push_back(0x010203u * uint32_t(i) + 0x100000u * uint32_t(i % 2));
    // Neighbours in a row always differ, and the row number shifts each row. With four colours and
    // a width of 4 the first row is 0, 3, 2, 1 and the second 1, 0, 3, 2, so rows in the wrong
    // order are noticed.
    for (int i = 0; i < width * height; ++i) bitmap.pixels.push_back(uint8_t((i * 7 + i / width) % colours));
    return bitmap;
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once.
void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(IndexedBitmapTest, ReadsBackWhatItWrote) {
    // BMP rows are padded to multiples of 4 bytes. Thirteen pixels of one bit need 2 bytes and
    // take 4; 220 pixels of two bits need 55 and take 56; 32 pixels of four bits need 16 and no
    // padding.
    const struct {
        const char* label;
        int bits, width, height;
    } cases[] = {
        {"one bit, rows of whole bytes", 1, 16, 16},
        {"one bit, rows that end inside a byte", 1, 13, 3},
        {"two bits, rows that end inside a byte", 2, 7, 5},
        {"two bits, a large picture", 2, 220, 73},
        {"four bits, rows of whole words", 4, 32, 16},
        {"four bits, an odd width", 4, 3, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << " x " << c.height);
        const IndexedBitmap written = Sample(c.bits, c.width, c.height);
        std::string error;
        // A failed write ends the test here, because the shared file name could still hold the
        // picture of the case before.
        ASSERT_TRUE(WriteIndexedBitmap(Path("b.bmp"), written, error)) << error;
        IndexedBitmap read;
        ASSERT_TRUE(ReadIndexedBitmap(Path("b.bmp"), read, error)) << error;
        EXPECT_EQ(read.width, written.width);
        EXPECT_EQ(read.height, written.height);
        EXPECT_EQ(read.bitCount, written.bitCount);
        EXPECT_EQ(read.palette, written.palette);
        EXPECT_EQ(read.pixels, written.pixels);
    }
}

TEST_F(IndexedBitmapTest, WritesTheBmpHeaderOfTheTwoBitForm) {
    IndexedBitmap grey = Sample(2, 5, 2);
    grey.palette.assign(std::begin(TwoBitGreys), std::end(TwoBitGreys));
    std::string error;
    ASSERT_TRUE(WriteIndexedBitmap(Path("g.2bp"), grey, error)) << error;
    const std::string bytes = Slurp(Path("g.2bp"));
    // 14 + 40 header bytes, 4 palette entries, 2 rows of 4 bytes.
    ASSERT_EQ(bytes.size(), 14u + 40u + 16u + 8u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(uint8_t(bytes[28]), 2);  // biBitCount
    EXPECT_EQ(uint8_t(bytes[46]), 4);  // biClrUsed
    // Entry 2 starts 8 bytes into the palette. The length of 4 has to be given, as the literal
    // ends in a zero byte that would otherwise be cut off.
    EXPECT_EQ(bytes.substr(54 + 8, 4), std::string("\xC0\xC0\xC0\x00", 4));  // light grey, blue first
}

TEST_F(IndexedBitmapTest, RefusesBitmapsItCannotWrite) {
    const struct {
        const char* label;
        std::function<void(IndexedBitmap&)> fault;
    } faults[] = {
        {"eight bits a pixel", [](IndexedBitmap& b) { b.bitCount = 8; }},
        {"no width", [](IndexedBitmap& b) { b.width = 0; }},
        {"a pixel missing", [](IndexedBitmap& b) { b.pixels.pop_back(); }},
        {"a palette without an index the pixels use", [](IndexedBitmap& b) { b.palette.resize(3); }},
        {"no palette", [](IndexedBitmap& b) { b.palette.clear(); }},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.label);
        // Each fault gets a fresh, valid bitmap, so one fault cannot hide another. This sample
        // uses index 3, which is what a palette cut to three entries lacks.
        IndexedBitmap bitmap = Sample(2, 4, 4);
        f.fault(bitmap);

        std::string error;
        EXPECT_FALSE(WriteIndexedBitmap(Path("x.bmp"), bitmap, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The bitmap is valid here, so the refusal comes from the path: the writer does not create
    // missing folders.
    EXPECT_FALSE(WriteIndexedBitmap(Path("missing/folder/x.bmp"), Sample(1, 2, 2), error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

TEST_F(IndexedBitmapTest, RefusesDamagedFilesAndKeepsWhatItHad) {
    std::string error;
    ASSERT_TRUE(WriteIndexedBitmap(Path("good.bmp"), Sample(2, 9, 4), error)) << error;
    const std::string good = Slurp(Path("good.bmp"));
    // Each case spoils one thing in a valid file. The bytes changed are the pixel offset at 10,
    // width at 18, height at 22, bits at 28, compression at 30 and colours used at 46. The offset
    // becomes 60 although the four palette entries reach to 70, and the height becomes 65536 for a
    // file with four rows.
    const struct {
        const char* what;
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"not BM", [](std::string b) { b.replace(0, 1, "X"); return b; }},
        {"cut short", [](std::string b) { b.resize(b.size() - 1); return b; }},
        {"8 bits", [](std::string b) { b.replace(28, 1, "\x08"); return b; }},
        {"compressed", [](std::string b) { b.replace(30, 1, "\x01"); return b; }},
        {"zero width", [](std::string b) { b.replace(18, 4, std::string(4, '\0')); return b; }},
        {"huge height", [](std::string b) { b.replace(22, 4, std::string("\x00\x00\x01\x00", 4)); return b; }},
        {"palette over pixels", [](std::string b) { b.replace(10, 1, "\x3C"); return b; }},
        {"index beyond palette", [](std::string b) { b.replace(46, 1, "\x02"); return b; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spit(Path("bad.bmp"), c.damage(good));
        // One pixel wide against the file's nine, so a reader that fills its target before it has
        // checked everything is caught.
        IndexedBitmap kept = Sample(1, 1, 1);
        const IndexedBitmap before = kept;
        // The string is shared by all cases; clearing it makes sure the message belongs to this
        // read.
        error.clear();
        EXPECT_FALSE(ReadIndexedBitmap(Path("bad.bmp"), kept, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(kept.pixels, before.pixels);
        EXPECT_EQ(kept.width, before.width);
    }
    IndexedBitmap none;
    EXPECT_FALSE(ReadIndexedBitmap(Path("none.bmp"), none, error));
}

TEST_F(IndexedBitmapTest, ReadsTopDownRows) {
    std::string error;
    const IndexedBitmap written = Sample(4, 3, 2);
    ASSERT_TRUE(WriteIndexedBitmap(Path("b.bmp"), written, error));
    std::string bytes = Slurp(Path("b.bmp"));
    // Negate the height and swap the two 4-byte rows: the same picture.
    bytes.replace(22, 4, std::string("\xFE\xFF\xFF\xFF", 4));
    // The rows are the last 8 bytes: three pixels of four bits need 2 bytes and are padded to 4,
    // twice.
    const size_t pixels = bytes.size() - 8;
    bytes = bytes.substr(0, pixels) + bytes.substr(pixels + 4, 4) + bytes.substr(pixels, 4);
    Spit(Path("b.bmp"), bytes);
    IndexedBitmap read;
    ASSERT_TRUE(ReadIndexedBitmap(Path("b.bmp"), read, error)) << error;
    EXPECT_EQ(read.pixels, written.pixels);
}

}  // namespace
