#include "resources/indexed_bitmap.h"

#include <fstream>
#include <iterator>
#include <utility>

const uint32_t TwoBitGreys[4] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF};

namespace {

constexpr int FileHeaderBytes = 14;
constexpr int InfoHeaderBytes = 40;
constexpr int32_t PixelsPerMetre = 3780;  // 96 dots per inch

bool IsBitCount(int bits) { return bits == 1 || bits == 2 || bits == 4; }

// Bytes of one row of pixels, padded to a multiple of four.
int64_t RowBytes(int width, int bits) { return (int64_t{width} * bits + 31) / 32 * 4; }

void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
uint32_t Get16(const std::string& in, size_t at) {
    return uint32_t(uint8_t(in[at])) | uint32_t(uint8_t(in[at + 1])) << 8;
}
uint32_t Get32(const std::string& in, size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }

bool CheckShape(const IndexedBitmap& bitmap, std::string& error) {
    if (!IsBitCount(bitmap.bitCount)) {
        error = "bit count " + std::to_string(bitmap.bitCount) + " is not 1, 2 or 4";
    } else if (bitmap.width < 1 || bitmap.height < 1 || bitmap.width > IndexedBitmapMaxSide ||
               bitmap.height > IndexedBitmapMaxSide) {
        error = "size " + std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height) +
                " is out of range";
    } else if (bitmap.palette.empty() || bitmap.palette.size() > (size_t{1} << bitmap.bitCount)) {
        error = "palette of " + std::to_string(bitmap.palette.size()) + " entries for " +
                std::to_string(bitmap.bitCount) + " bits per pixel";
    } else if (bitmap.pixels.size() != size_t(bitmap.width) * size_t(bitmap.height)) {
        error = "pixel count does not match the size";
    } else {
        for (uint8_t index : bitmap.pixels) {
            if (index >= bitmap.palette.size()) {
                error = "pixel index " + std::to_string(index) + " is beyond the palette";
                return false;
            }
        }
        return true;
    }
    return false;
}

}  // namespace

bool WriteIndexedBitmap(const std::string& path, const IndexedBitmap& bitmap, std::string& error) {
    if (!CheckShape(bitmap, error)) return false;
    const int bits = bitmap.bitCount;
    const uint32_t colours = static_cast<uint32_t>(bitmap.palette.size());
    const uint32_t rowBytes = static_cast<uint32_t>(RowBytes(bitmap.width, bits));
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(bitmap.height);
    const uint32_t pixelOffset = FileHeaderBytes + InfoHeaderBytes + 4 * colours;

    std::string out;
    out.reserve(pixelOffset + imageBytes);
    out += "BM";
    Put32(out, pixelOffset + imageBytes);
    Put32(out, 0);
    Put32(out, pixelOffset);
    Put32(out, InfoHeaderBytes);
    Put32(out, static_cast<uint32_t>(bitmap.width));
    Put32(out, static_cast<uint32_t>(bitmap.height));  // positive: rows bottom-up
    Put16(out, 1);                                     // planes
    Put16(out, static_cast<uint32_t>(bits));
    Put32(out, 0);                                     // no compression
    Put32(out, imageBytes);
    Put32(out, PixelsPerMetre);
    Put32(out, PixelsPerMetre);
    Put32(out, colours);
    Put32(out, colours);
    for (uint32_t rgb : bitmap.palette) Put32(out, rgb & 0xFFFFFF);  // blue, green, red, 0

    const int perByte = 8 / bits;
    for (int y = bitmap.height - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < bitmap.width; ++x) {
            const uint8_t index = bitmap.pixels[size_t(y) * bitmap.width + x];
            const int shift = 8 - bits * (x % perByte + 1);  // leftmost pixel in the high bits
            row[x / perByte] = static_cast<char>(uint8_t(row[x / perByte]) | index << shift);
        }
        out += row;
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadIndexedBitmap(const std::string& path, IndexedBitmap& bitmap, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (in.size() < FileHeaderBytes + InfoHeaderBytes || in[0] != 'B' || in[1] != 'M') {
        error = path + " is not a BMP file";
        return false;
    }
    const uint32_t pixelOffset = Get32(in, 10);
    const uint32_t infoBytes = Get32(in, 14);
    const int32_t width = static_cast<int32_t>(Get32(in, 18));
    const int32_t rawHeight = static_cast<int32_t>(Get32(in, 22));
    const uint32_t planes = Get16(in, 26);
    const int bits = static_cast<int>(Get16(in, 28));
    const uint32_t compression = Get32(in, 30);
    uint32_t colours = Get32(in, 46);

    const bool topDown = rawHeight < 0;
    const int64_t height = topDown ? -int64_t{rawHeight} : rawHeight;
    if (infoBytes < InfoHeaderBytes || planes != 1) {
        error = path + " has an unknown bitmap header";
        return false;
    }
    if (!IsBitCount(bits) || compression != 0) {
        error = path + " is not an uncompressed bitmap of 1, 2 or 4 bits per pixel";
        return false;
    }
    if (width < 1 || height < 1 || width > IndexedBitmapMaxSide || height > IndexedBitmapMaxSide) {
        error = path + " has a size out of range";
        return false;
    }
    if (colours == 0) colours = 1u << bits;
    const uint64_t paletteAt = uint64_t{FileHeaderBytes} + infoBytes;
    const uint64_t rowBytes = static_cast<uint64_t>(RowBytes(width, bits));
    if (colours > (1u << bits) || paletteAt + 4 * uint64_t{colours} > pixelOffset ||
        uint64_t{pixelOffset} + rowBytes * static_cast<uint64_t>(height) > in.size()) {
        error = path + " is cut short or its palette does not fit";
        return false;
    }

    IndexedBitmap read;
    read.width = width;
    read.height = static_cast<int>(height);
    read.bitCount = bits;
    for (uint32_t i = 0; i < colours; ++i) read.palette.push_back(Get32(in, paletteAt + 4 * i) & 0xFFFFFF);
    read.pixels.resize(size_t(read.width) * size_t(read.height));
    const int perByte = 8 / bits;
    const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
    for (int row = 0; row < read.height; ++row) {
        const int y = topDown ? row : read.height - 1 - row;
        const size_t rowAt = pixelOffset + size_t(row) * rowBytes;
        for (int x = 0; x < read.width; ++x) {
            const int shift = 8 - bits * (x % perByte + 1);
            const uint8_t index = (uint8_t(in[rowAt + x / perByte]) >> shift) & mask;
            if (index >= colours) {
                error = path + " has a pixel beyond its palette";
                return false;
            }
            read.pixels[size_t(y) * read.width + x] = index;
        }
    }
    bitmap = std::move(read);
    return true;
}
