/*
 * Reads files whole and lays the help sources out below the device root as an installation would.
 * InstallHelp sorts entries by exact file name and copies their bytes through WriteDeviceFile,
 * with FileBytes as the reader.
 */
#include "tests/peghelp/help_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string FileBytes(const std::string& linuxPath) {
    std::ifstream in(linuxPath, std::ios::binary);
    // The stream is opened in binary so pictures arrive byte for byte; a failed open yields no
    // characters.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void HelpTest::InstallHelp() const {
    auto place = [&](const fs::path& from, const std::string& folder) {
        WriteDeviceFile(folder + "/" + from.filename().string(), FileBytes(from.string()));
    };
    // Directory order is unspecified, but each target depends on the entry's own name alone.
    for (const fs::directory_entry& entry : fs::directory_iterator(TAPORA_HELP_SOURCE_DIR)) {
        std::string name = entry.path().filename().string();
        if (name == "TaporaHelp.htm" || name == "TaporaHelpContents.htm") {
            place(entry.path(), "windows");
        } else if (name == "Tapora.lnk") {
            place(entry.path(), "windows/help");
        } else {
            place(entry.path(), "windows/Tapora/help");
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(TAPORA_HELP_PICTURE_DIR)) {
        place(entry.path(), "windows/Tapora/help");
    }
}
