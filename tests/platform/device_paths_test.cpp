/*
 * Checks how a device path with backslashes becomes a Linux path below the device root's fs/
 * folder. The root is taken from the environment, then each component is matched against what is
 * on disk without regard to case. Names that do not exist yet keep the spelling asked for, so the
 * same call serves for creating files. Paths that start with a slash are treated as Linux paths
 * and bypass the root.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/device_fixture.h"
#include "platform/device_paths.h"

namespace {

class DevicePathsTest : public DeviceTest {};

TEST_F(DevicePathsTest, RootComesFromTheEnvironmentOrTheXdgDefault) {
    EXPECT_EQ(DeviceRoot(), root_);
    std::string saved = root_;
    // The fixture's variable outranks the others, so it has to go before the defaults can show.
    // XDG_DATA_HOME is asked next, and HOME only when that is unset too.
    unsetenv("TAPORA_DEVICE");
    setenv("XDG_DATA_HOME", "/somewhere/data", 1);
    EXPECT_EQ(DeviceRoot(), "/somewhere/data/tapora-device");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DeviceRoot(), "/home/someone/.local/share/tapora-device");
    // The variable is put back so that later code finds the fixture's root again.
    setenv("TAPORA_DEVICE", saved.c_str(), 1);
}

TEST_F(DevicePathsTest, ComponentsResolveIgnoringCaseAndNewNamesKeepTheirSpelling) {
    WriteDeviceFile("Windows/Tapora/Image/LetterNormal.png", "x");
    struct Case {
        const char* label;
        const char16_t* device;
        const char* expected;  // below fs/
    } cases[] = {
        {"every component is found ignoring case", u"\\windows\\tapora\\image\\letternormal.PNG",
         "/Windows/Tapora/Image/LetterNormal.png"},
        {"a trailing backslash names the folder", u"\\WINDOWS\\Tapora\\Image\\", "/Windows/Tapora/Image"},
        {"new names keep their spelling below found folders", u"\\windows\\Tapora\\New Folder\\a.txt",
         "/Windows/Tapora/New Folder/a.txt"},
        {"doubled backslashes and dots are dropped, and a path is read from the root", u"Windows\\\\Tapora\\.\\Image",
         "/Windows/Tapora/Image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

        std::string linux;
        // Success does not mean that the file exists: New Folder is nowhere on disk and still
        // resolves.
        ASSERT_TRUE(ResolveDevicePath(c.device, linux));
        EXPECT_EQ(linux, root_ + "/fs" + c.expected);
    }
}

// A folder is listed once and trusted while its change time stays; the wait
// lets its listing settle, so only the change time can tell it is stale.
TEST_F(DevicePathsTest, NamesAddedOrRenamedAfterTheFolderWasListedAreMatched) {
    WriteDeviceFile("Windows/Image/Old.png", "x");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const std::string image = root_ + "/fs/Windows/Image";
    std::string linux;
    // This first lookup gets the folder listed. The next one asks for a name that is not in it and
    // gets its own spelling back.
    ASSERT_TRUE(ResolveDevicePath(u"\\windows\\image\\old.png", linux));
    EXPECT_EQ(linux, image + "/Old.png");
    ASSERT_TRUE(ResolveDevicePath(u"\\windows\\image\\new.png", linux));
    EXPECT_EQ(linux, image + "/new.png");

    // The new file and the rename both change the folder, so the listing taken above no longer
    // holds. With the old one, new.png would keep its small letters and old.png would resolve to a
    // name that is gone.
    WriteDeviceFile("Windows/Image/NEW.png", "x");
    std::filesystem::rename(image + "/Old.png", image + "/OLD.PNG");
    ASSERT_TRUE(ResolveDevicePath(u"\\windows\\image\\new.png", linux));
    EXPECT_EQ(linux, image + "/NEW.png") << "an added file";
    ASSERT_TRUE(ResolveDevicePath(u"\\windows\\image\\old.png", linux));
    EXPECT_EQ(linux, image + "/OLD.PNG") << "a renamed file";
}

TEST_F(DevicePathsTest, LinuxPathsAreKeptWithBackslashesTurned) {
    std::string linux;
    ASSERT_TRUE(ResolveDevicePath(u"/tmp/some\\file.glo", linux));
    EXPECT_EQ(linux, "/tmp/some/file.glo");
}

TEST_F(DevicePathsTest, OverlongEmptyAndEscapingPathsAreRefused) {
    std::string linux = "unchanged";
    // The limit counts the leading backslash: 255 characters pass and 256 do not.
    std::u16string fits(255, u'a');
    fits[0] = u'\\';
    std::u16string tooLong(256, u'a');
    EXPECT_TRUE(ResolveDevicePath(fits.c_str(), linux));
    // The accepted path has overwritten the value, so it is set again before the refusals, none of
    // which may touch it.
    linux = "unchanged";
    EXPECT_FALSE(ResolveDevicePath(tooLong.c_str(), linux));
    EXPECT_FALSE(ResolveDevicePath(u"", linux));
    EXPECT_FALSE(ResolveDevicePath(nullptr, linux));
    // Two steps up from \windows would leave the device root.
    EXPECT_FALSE(ResolveDevicePath(u"\\windows\\..\\..\\etc\\passwd", linux));
    EXPECT_EQ(linux, "unchanged");
}

}  // namespace
