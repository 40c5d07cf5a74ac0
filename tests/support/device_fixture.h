// Every test that touches device state runs in a fresh temporary device root,
// never the user's: TAPORA_DEVICE and TAPORA_DOCUMENTS point into it.
#pragma once
#include <gtest/gtest.h>

#include <string>

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` to a file below the device root's fs/ (a Linux-relative
    // path such as "windows/Tapora/Image/LetterNormal.png"), creating folders.
    void WriteDeviceFile(const std::string& relativePath, const std::string& bytes) const;

    // A file in the documents folder: its path as the stores take it, and its bytes.
    std::u16string PathOf(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& bytes) const;
    std::string ReadFile(const std::string& name) const;

    std::string root_;       // the temporary device root
    std::string documents_;  // the temporary documents folder
};

// The path of the built `tapora` command, for tests that run it as a process.
std::string TaporaCommand();

// The lines of an error message on standard error, not counting the usage
// lines ("usage: ..." and those below it) that a usage error adds.
int MessageLineCount(const std::string& err);

// `text` as one word of a /bin/sh command line: in single quotes, each single
// quote of it written as '\''.
std::string ShellQuoted(const std::string& text);

// Runs `command` through /bin/sh, feeding `input` on standard input; returns the
// exit status and fills `out` and `err`.
int RunCommand(const std::string& command, const std::string& input, std::string& out,
               std::string& err);
