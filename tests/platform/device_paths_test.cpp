#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/device_fixture.h"
#include "platform/device_paths.h"

namespace {

class DevicePathsTest : public DeviceTest {};

TEST_F(DevicePathsTest, RootComesFromTheEnvironmentOrTheXdgDefault) {
    EXPECT_EQ(DeviceRoot(), root_);
    std::string saved = root_;
    unsetenv("TAPORA_DEVICE");
    setenv("XDG_DATA_HOME", "/somewhere/data", 1);
    EXPECT_EQ(DeviceRoot(), "/somewhere/data/tapora-device");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DeviceRoot(), "/home/someone/.local/share/tapora-device");
    setenv("TAPORA_DEVICE", saved.c_str(), 1);
}

TEST_F(DevicePathsTest, ComponentsResolveIgnoringCaseAndNewNamesKeepTheirSpelling) {
    WriteDeviceFile("Windows/Tapora/Image/LetterNormal.png", "x");
    struct Case {
        const char16_t* device;
        const char* expected;  // below fs/
    } cases[] = {
        {u"\\windows\\tapora\\image\\letternormal.PNG", "/Windows/Tapora/Image/LetterNormal.png"},
        {u"\\WINDOWS\\Tapora\\Image\\", "/Windows/Tapora/Image"},
        {u"\\windows\\Tapora\\New Folder\\a.txt", "/Windows/Tapora/New Folder/a.txt"},
        {u"Windows\\\\Tapora\\.\\Image", "/Windows/Tapora/Image"},
    };
    for (const Case& c : cases) {
        std::string linux;
        ASSERT_TRUE(ResolveDevicePath(c.device, linux));
        EXPECT_EQ(linux, root_ + "/fs" + c.expected);
    }
}

TEST_F(DevicePathsTest, LinuxPathsAreKeptWithBackslashesTurned) {
    std::string linux;
    ASSERT_TRUE(ResolveDevicePath(u"/tmp/some\\file.glo", linux));
    EXPECT_EQ(linux, "/tmp/some/file.glo");
}

TEST_F(DevicePathsTest, OverlongEmptyAndEscapingPathsAreRefused) {
    std::string linux = "unchanged";
    std::u16string fits(255, u'a');
    fits[0] = u'\\';
    std::u16string tooLong(256, u'a');
    EXPECT_TRUE(ResolveDevicePath(fits.c_str(), linux));
    linux = "unchanged";
    EXPECT_FALSE(ResolveDevicePath(tooLong.c_str(), linux));
    EXPECT_FALSE(ResolveDevicePath(u"", linux));
    EXPECT_FALSE(ResolveDevicePath(nullptr, linux));
    EXPECT_FALSE(ResolveDevicePath(u"\\windows\\..\\..\\etc\\passwd", linux));
    EXPECT_EQ(linux, "unchanged");
}

}  // namespace
