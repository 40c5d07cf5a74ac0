// The files that the previous release's package placed, known by their bytes:
// that release kept no record of what it placed, so an upgrade tells its
// files from the user's by their contents alone.
#pragma once
#include <cstdint>

#include "platform/win_types.h"

struct PreviousReleaseFile {
    const WCHAR* name;  // "AltLS.png"
    std::uint64_t size;
    const char* sha256;  // lower-case hexadecimal
};

// The file of that name that the previous release placed in its folder; null
// for a name it never placed.
const PreviousReleaseFile* FindPreviousReleaseFile(const WCHAR* fileName);
