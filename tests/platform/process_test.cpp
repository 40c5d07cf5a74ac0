/*
 * Starts programs through CreateProcessW and checks which file was run and with what arguments.
 * Each program is a small shell script that writes its arguments to a file, and the test waits for
 * that file because the program runs on its own.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/device_fixture.h"
#include "platform/process.h"

namespace {

class ProcessTest : public DeviceTest {
protected:
    // A program that writes its arguments into `out`, at `relative` below fs/.
    void WriteProgram(const std::string& relative, const std::string& out) {
        WriteDeviceFile(relative, "#!/bin/sh\necho \"$@\" > '" + out + "'\n");
        // Without the execute permission the program would be refused, as notes.txt is below.
        chmod((root_ + "/fs/" + relative).c_str(), 0755);
    }
    static std::string WaitForFile(const std::string& path) {
        // Waits at most 200 times 10 ms, about two seconds. The shell creates the file before echo
        // fills it, hence the short extra pause.
        for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ProcessTest, ExeNamesTheLinuxProgramAndBareNamesAreFoundInWindows) {
    std::string out = root_ + "/args.txt";
    WriteProgram("windows/peghelp", out);
    ASSERT_TRUE(CreateProcessW(u"peghelp.exe", u"TaporaHelpContents.htm"));
    EXPECT_EQ(WaitForFile(out), "TaporaHelpContents.htm\n");

    std::string out2 = root_ + "/args2.txt";
    WriteProgram("Program Files/Tapora/TaporaViewer", out2);
    // Null arguments leave echo nothing but its newline.
    ASSERT_TRUE(CreateProcessW(u"\\program files\\tapora\\TaporaViewer.exe", nullptr));
    EXPECT_EQ(WaitForFile(out2), "\n");
}

TEST_F(ProcessTest, MissingOrNotExecutableProgramsFail) {
    EXPECT_FALSE(CreateProcessW(u"TaporaOptions.exe", nullptr));
    WriteDeviceFile("windows/notes.txt", "text");
    EXPECT_FALSE(CreateProcessW(u"\\windows\\notes.txt", nullptr));
    EXPECT_FALSE(CreateProcessW(nullptr, nullptr));
}

}  // namespace
