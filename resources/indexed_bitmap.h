// Palette bitmaps in the BMP file form: 1, 2 or 4 bits per pixel, uncompressed.
// The keyboard's two icons use 1 and 4 bits; the help pictures (".2bp" files)
// use 2 bits with four greys, a form the device's help viewer shows. Plain
// C++, so the help viewer and the tests can read what the generator wrote.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct IndexedBitmap {
    int width = 0;
    int height = 0;
    int bitCount = 0;                // 1, 2 or 4
    std::vector<uint32_t> palette;   // 0xRRGGBB, at most 1 << bitCount entries
    std::vector<uint8_t> pixels;     // one palette index per pixel, rows from the top
};

// The palette of the help pictures, from black to white.
extern const uint32_t TwoBitGreys[4];

// Largest width and height either function accepts; larger ones are refused.
constexpr int IndexedBitmapMaxSide = 8192;

// Writes `bitmap` as a BMP file, bottom-up rows padded to four bytes. False,
// with `error` saying why, when the bitmap is inconsistent (size, bit count,
// palette, an index beyond the palette) or the file cannot be written.
[[nodiscard]] bool WriteIndexedBitmap(const std::string& path, const IndexedBitmap& bitmap, std::string& error);

// Reads a BMP file of 1, 2 or 4 bits per pixel (rows bottom-up or top-down).
// False, with `error` saying why and `bitmap` untouched, for anything else: a
// short or unreadable file, another bit count, compression, a palette or pixel
// data that does not fit in the file, an index beyond the palette.
[[nodiscard]] bool ReadIndexedBitmap(const std::string& path, IndexedBitmap& bitmap, std::string& error);
