// A device root with the help installed where the installer places it: the
// two main pages in \windows, the help link in \windows\help, the other pages
// and the pictures in \windows\Tapora\help.
#pragma once
#include <string>

#include "tests/support/device_fixture.h"

class HelpTest : public DeviceTest {
protected:
    void InstallHelp() const;

    // The Linux path of a file below the device root's fs/.
    std::string Fs(const std::string& relativePath) const { return root_ + "/fs/" + relativePath; }
};

// The bytes of a file, "" when it cannot be read.
std::string FileBytes(const std::string& linuxPath);
