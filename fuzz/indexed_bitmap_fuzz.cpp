// The 2-bit help pictures and the icons: the input is read as a palette BMP
// file. A picture read must be whole and in range, written again without
// complaint, and read back the same.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "resources/indexed_bitmap.h"

namespace {

bool Same(const IndexedBitmap& a, const IndexedBitmap& b) {
    return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount && a.palette == b.palette &&
           a.pixels == b.pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Set on the first call, so every input reuses the same two paths.
    static const std::string input = FuzzFolder() + "/input.2bp";
    static const std::string saved = FuzzFolder() + "/saved.2bp";

    WriteFuzzFile(input, std::string(reinterpret_cast<const char*>(data), size));
    IndexedBitmap bitmap;
    // No picture read can have this width, so a reader that changes it before refusing the file is
    // caught.
    bitmap.width = -1;
    std::string error;
    if (!ReadIndexedBitmap(input, bitmap, error)) {
        Require(!error.empty(), "a refused picture has no reason");
        Require(bitmap.width == -1 && bitmap.palette.empty() && bitmap.pixels.empty(), "a refused picture changed the bitmap");
        return 0;
    }
    Require(bitmap.bitCount == 1 || bitmap.bitCount == 2 || bitmap.bitCount == 4, "a picture of another bit count was read");
    Require(bitmap.width >= 1 && bitmap.height >= 1 && bitmap.width <= IndexedBitmapMaxSide &&
                bitmap.height <= IndexedBitmapMaxSide,
            "a picture's size is out of range");
    // Two bits allow at most four colours, but a palette may hold fewer.
    Require(!bitmap.palette.empty() && bitmap.palette.size() <= (size_t{1} << bitmap.bitCount),
            "a picture's palette does not fit its bit count");
    // Both sides are widened before multiplying, so the product is not computed in int.
    Require(bitmap.pixels.size() == size_t(bitmap.width) * size_t(bitmap.height), "a picture's pixels do not fill it");
    // A short palette makes this stricter than the bit count: with three colours at 2 bits, index
    // 3 fits the bits but has no colour.
    for (uint8_t index : bitmap.pixels) Require(index < bitmap.palette.size(), "a pixel is beyond the palette");
    for (uint32_t colour : bitmap.palette) Require(colour <= 0xFFFFFF, "a colour has more than 24 bits");

    // The file of an earlier input must go first, or a write that reports success without writing
    // could pass on the old contents.
    RemoveFuzzFile(saved);
    Require(WriteIndexedBitmap(saved, bitmap, error), "a picture read cannot be written");
    IndexedBitmap again;
    Require(ReadIndexedBitmap(saved, again, error), "a picture written cannot be read");
    Require(Same(again, bitmap), "a picture written does not read back the same");
    return 0;
}
