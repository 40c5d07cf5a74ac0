/*
 * Gives each fuzz process its own temporary folder, and the targets their file helpers, input
 * decoding and checks. The first FuzzFolder call makes the folder, points the environment at it
 * and registers its removal; later calls return the same path. A failed Require aborts, which
 * skips exit handlers, so the folder then stays on disk.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/text.h"

namespace {

std::string& Folder() {
    static std::string folder;
    return folder;
}

void RemoveFolder() {
    std::error_code ignored;
    if (!Folder().empty()) std::filesystem::remove_all(Folder(), ignored);
}

}  // namespace

const std::string& FuzzFolder() {
    std::string& folder = Folder();
    if (!folder.empty()) return folder;
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tapora-fuzz-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary folder");
    folder = pattern;
    std::filesystem::create_directories(folder + "/device/fs");
    std::filesystem::create_directories(folder + "/documents");
    setenv("TAPORA_DEVICE", (folder + "/device").c_str(), 1);
    setenv("TAPORA_DOCUMENTS", (folder + "/documents").c_str(), 1);
    // The string inside Folder() was constructed before this registration, so it is still alive
    // when RemoveFolder runs.
    std::atexit(RemoveFolder);
    return folder;
}

std::string FuzzDeviceRoot() { return FuzzFolder() + "/device"; }

void WriteFuzzFile(const std::string& path, const std::string& bytes) {
    RemoveFuzzFile(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush count as well.
    out.close();
    Require(static_cast<bool>(out), "cannot write the input file");
}

void RemoveFuzzFile(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::string ReadFuzzFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

std::u16string FuzzUnits(const uint8_t* data, size_t size) {
    std::u16string units;
    for (size_t i = 0; i < size; ++i) {
        // The bytes FF 34 12 give the unit 0x1234. An FF with fewer than two bytes after it stands
        // for itself, 0x00FF.
        if (data[i] == 0xFF && i + 2 < size) {
            units += static_cast<char16_t>(data[i + 1] | data[i + 2] << 8);
            i += 2;
        } else {
            units += static_cast<char16_t>(data[i]);
        }
    }
    return units;
}

bool CodePageKeeps(char16_t unit) {
    // 0 unknown, 1 kept, 2 changed; the code page does not change within a run.
    static unsigned char known[65536];
    unsigned char& k = known[unit];
    if (k == 0) {
        std::u16string text(1, unit);
        // A unit is kept only if the round trip returns exactly that one unit; a substituted
        // character counts as changed.
        k = AnsiToWide(WideToAnsi(text)) == text ? 1 : 2;
    }
    return k == 1;
}
