/*
 * Extends the device fixture with a runtime folder and a close log, both placed beside the device
 * root so that the base class's TearDown deletes them along with it. Companion processes are kept
 * in companions_, share the one log that CloseLog reads back, and are ended before that folder
 * goes. The other helpers map device-relative paths to host paths, or build the paths and files
 * that an installer test needs.
 */
#include "tests/setup/setup_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "setup/installed_files.h"
#include "glossary/glossary_store.h"
#include "platform/object_store.h"
#include "platform/text.h"
#include "platform/window.h"

namespace fs = std::filesystem;

void SetupTest::SetUp() {
    // This must come first: it sets root_, from which the paths below are derived.
    DeviceTest::SetUp();
    const std::string base = fs::path(root_).parent_path().string();
    runtime_ = base + "/run";
    mkdir(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    closeLog_ = base + "/closed.log";
    // The system folders every device has.
    fs::create_directories(root_ + "/fs/windows/help");
}

void SetupTest::TearDown() {
    for (const auto& companion : companions_) {
        // Each companion gets two seconds to end by itself before it is killed. This happens ahead
        // of the base TearDown, which deletes the folder holding their log.
        if (!companion->waitForFinished(2000)) {
            companion->kill();
            companion->waitForFinished(2000);
        }
    }
    companions_.clear();
    SetModalAnswerSource(nullptr);
    DeviceTest::TearDown();
}

void SetupTest::StartCompanion(const char* className, const char* title) {
    auto companion = std::make_unique<QProcess>();
    companion->setProcessChannelMode(QProcess::ForwardedChannels);
    companion->start(COMPANION_PATH, {className, title, QString::fromStdString(closeLog_)});
    ASSERT_TRUE(companion->waitForStarted(5000));
    // Recorded before the window search, so TearDown ends the process even if its window never
    // shows.
    companions_.push_back(std::move(companion));
    const std::u16string wantedClass = Utf8ToUtf16(className);
    const std::u16string wantedTitle = Utf8ToUtf16(title);
    for (int tries = 0; tries < 500; ++tries) {
        if (FindWindowW(wantedClass.c_str(), wantedTitle.c_str())) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the stand-in " << className << " never showed its window";
}

std::vector<std::string> SetupTest::CloseLog() const {
    std::vector<std::string> lines;
    std::ifstream in(closeLog_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool SetupTest::Exists(const std::string& devicePath) const { return fs::exists(root_ + "/fs/" + devicePath); }

std::string SetupTest::Contents(const std::string& devicePath) const {
    std::ifstream in(root_ + "/fs/" + devicePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> SetupTest::FilesBelow(const std::string& devicePath) const {
    std::vector<std::string> files;
    const fs::path fsRoot = root_ + "/fs";
    std::error_code failure;
    // A missing folder gives an empty list, not a failure.
    if (!fs::exists(fsRoot / devicePath)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(fsRoot / devicePath, failure)) {
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), fsRoot).string());
    }
    // Directory iteration has no fixed order; sorting makes the result comparable.
    std::sort(files.begin(), files.end());
    return files;
}

void SetupTest::WritePlacedFiles(const std::string& folder) {
    fs::create_directories(folder);
    for (const std::string& path : PlacedPaths()) {
        // Only the file name is kept, so the folder is flat and placed files of the same name
        // would share one file.
        const std::string name = fs::path(path).filename().string();
        std::ofstream(folder + "/" + name, std::ios::binary) << name;
    }
}

std::vector<std::string> SetupTest::PlacedPaths() {
    std::vector<std::string> paths;
    for (const PlacedFileGroup& group : PlacedFileGroups) {
        std::string folder = Utf16ToUtf8(group.folder + 1);  // without the leading '\'
        std::replace(folder.begin(), folder.end(), '\\', '/');
        for (int i = 0; i < group.count; ++i) {
            // Nothing is put between name and extension, so the extension brings its own dot:
            // "windows/Tapora/image", "AltLS" and ".png" give "windows/Tapora/image/AltLS.png".
            paths.push_back(folder + "/" + Utf16ToUtf8(std::u16string(group.names[i]) + group.extension));
        }
    }
    return paths;
}

std::string SetupTest::FolderOfLength(const std::string& base, std::size_t units) {
    std::string path = base;
    while (path.size() < units) {
        const std::size_t left = units - path.size();
        // A single missing unit becomes an 'x' on the last name, because a slash alone would end
        // the path. With 102 units left, a slash and 100 'd's take 101, then the 'x' fills the
        // last one. A base already long enough is returned unchanged.
        path += left == 1 ? std::string(1, 'x') : "/" + std::string(std::min<std::size_t>(left - 1, 100), 'd');
    }
    return path;
}

int SetupTest::RunInstaller(const std::string& arguments, std::string& out, std::string& err) {
    // The arguments reach the shell as they are, so the caller quotes any that hold spaces.
    return RunCommand(std::string("'") + PACKAGE_INSTALLER_PATH + "' " + arguments, "", out, err);
}

bool SetupTest::GlossaryExists() {
    const bool exists = OpenExistingGlossary();
    CloseGlossary();
    return exists;
}
