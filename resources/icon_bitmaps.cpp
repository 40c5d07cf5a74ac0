#include "resources/icon_bitmaps.h"

#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

// The 16 standard colours of a 4-bit display, in their usual order.
constexpr uint32_t StandardColours[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Pixel art: one string per row, one character per pixel, translated through
// `inks` (character, palette index); any other character is index `paper`.
struct Ink {
    char mark;
    uint8_t index;
};

IndexedBitmap FromArt(const char* const* rows, int width, int height, int bitCount,
                      std::vector<uint32_t> palette, std::initializer_list<Ink> inks, uint8_t paper) {
    IndexedBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitCount = bitCount;
    bitmap.palette = std::move(palette);
    bitmap.pixels.assign(size_t(width) * height, paper);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width && rows[y][x] != 0; ++x) {
            for (const Ink& ink : inks) {
                if (rows[y][x] == ink.mark) bitmap.pixels[size_t(y) * width + x] = ink.index;
            }
        }
    }
    return bitmap;
}

// Staggered rows of keys over a space bar.
constexpr const char* NarrowArt[16] = {
    "................",
    "................",
    "................",
    "................",
    ".##############.",
    "#..............#",
    "#.##.##.##.##..#",
    "#..............#",
    "#..##.##.##.##.#",
    "#..............#",
    "#...########...#",
    "#..............#",
    ".##############.",
    "................",
    "................",
    "................",
};

// K black outline, s silver body, w white key tops, g grey key sides.
constexpr const char* WideArt[16] = {
    "................................",
    "................................",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
    ".KssssssssssssssssssssssssssssK.",
    ".KswwswwswwswwswwswwswwswwswwsK.",
    ".KsggsggsggsggsggsggsggsggsggsK.",
    ".KssssssssssssssssssssssssssssK.",
    ".KsswwswwswwswwswwswwswwswwsssK.",
    ".KssggsggsggsggsggsggsggsggsssK.",
    ".KssssssssssssssssssssssssssssK.",
    ".KssssssswwwwwwwwwwwwwwsssssssK.",
    ".KsssssssggggggggggggggsssssssK.",
    ".KssssssssssssssssssssssssssssK.",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
    "................................",
    "................................",
};

constexpr bool RowsAre(const char* const* rows, int width, int height) {
    for (int y = 0; y < height; ++y) {
        int length = 0;
        while (rows[y][length] != 0) ++length;
        if (length != width) return false;
    }
    return true;
}
static_assert(RowsAre(NarrowArt, 16, 16) && RowsAre(WideArt, 32, 16), "one character per pixel");

}  // namespace

IndexedBitmap NarrowIcon() {
    return FromArt(NarrowArt, 16, 16, 1, {0x000000, 0xFFFFFF}, {{'#', 0}}, 1);
}

IndexedBitmap WideIcon() {
    return FromArt(WideArt, 32, 16, 4, std::vector<uint32_t>(std::begin(StandardColours), std::end(StandardColours)),
                   {{'K', 0}, {'s', 7}, {'w', 15}, {'g', 8}}, 15);
}
