// A fresh device root and window-socket folder per test, stand-in companion
// windows in processes of their own, and ways to look at the device's files.
#pragma once
#include <QProcess>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/device_fixture.h"

class SetupTest : public DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a companion stand-in of that class and title; returns once it can be found.
    void StartCompanion(const char* className, const char* title);
    // What the stand-ins logged, one line per WM_CLOSE, in the order they got them.
    std::vector<std::string> CloseLog() const;

    // A file below the device's fs/ ("windows/Tapora/image/AltLS.png"): whether it
    // exists, and its bytes.
    bool Exists(const std::string& devicePath) const;
    std::string Contents(const std::string& devicePath) const;
    // Every file below a folder of the device, as paths relative to fs/, sorted.
    std::vector<std::string> FilesBelow(const std::string& devicePath) const;

    // Writes each file the hooks place, its name as its contents, into a Linux folder.
    static void WritePlacedFiles(const std::string& folder);
    // The device-relative path ("windows/Tapora/image/AltLS.png") of every placed file.
    static std::vector<std::string> PlacedPaths();

    // A Linux folder path below `base` exactly `units` long (not made).
    static std::string FolderOfLength(const std::string& base, std::size_t units);

    // Runs the package installer with these arguments; fills `out` and `err`.
    static int RunInstaller(const std::string& arguments, std::string& out, std::string& err);

    // Whether the glossary database exists.
    static bool GlossaryExists();

    std::string runtime_;
    std::string closeLog_;
    std::vector<std::unique_ptr<QProcess>> companions_;
};
