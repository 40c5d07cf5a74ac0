// UTF-16 units as bytes: each unit written as UTF-8 writes a code point, a
// surrogate half as its own three bytes. Byte order is then unit order, ASCII
// takes a byte, no unit but 0 gives a 0 byte, and any string of units, paired
// or not, comes back as it was. The object store's sort keys and properties
// are written so, and so are an import's sorted runs.
#pragma once
#include <cstddef>

#include "platform/win_types.h"

inline std::size_t UnitBytes(WCHAR unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

// Writes one unit at `out`; returns the end of what it wrote.
inline char* WriteUnit(char* out, WCHAR unit) {
    if (unit < 0x80) {
        *out++ = static_cast<char>(unit);
    } else if (unit < 0x800) {
        *out++ = static_cast<char>(0xC0 | unit >> 6);
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | unit >> 12);
        *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (unit & 0x3F));
    }
    return out;
}

// Reads one unit that WriteUnit wrote, from `at` on; false for bytes it
// cannot have written.
inline bool ReadUnit(const unsigned char*& at, const unsigned char* end, WCHAR& unit) {
    const unsigned lead = *at++;
    const int following = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
    if (following < 0 || end - at < following) return false;
    unsigned value = following == 0 ? lead : lead & (following == 1 ? 0x1F : 0x0F);
    for (int i = 0; i < following; ++i, ++at) {
        if ((*at & 0xC0) != 0x80) return false;
        value = value << 6 | (*at & 0x3F);
    }
    unit = static_cast<WCHAR>(value);
    return true;
}
