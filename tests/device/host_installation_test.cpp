// A host that shows the panel on a screen needs Tapora installed in the
// device root: without its pictures the panel would be blank. The simulated
// handheld says so; the desktop host installs the keyboard that came with it,
// and says on standard error (and in a box, on a display) when it cannot.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/device_fixture.h"
#include "tests/device/host_process.h"

namespace {

class HostInstallationTest : public DeviceTest {};

TEST_F(HostInstallationTest, OnADeviceWithoutTaporaTheSimulatedHandheldSaysHowToInstallIt) {
    const std::string told = "input-panel-host: Tapora is not installed in the device root " + root_ +
                             "; install it with 'package-installer install'\n";
    struct Case {
        const char* label;
        std::string arguments;
    };
    const Case cases[] = {
        {"the simulated handheld", ""},
        {"with a library named", " --library " INPUT_LIBRARY_PATH},
    };
    for (const Case& c : cases) {
        std::string out, err;
        // A host that shows its panel anyway would run on: the time limit ends it.
        EXPECT_EQ(RunCommand("timeout 20 " + HostPath() + c.arguments, "", out, err), 1) << c.label;
        EXPECT_EQ(err, told) << c.label;
        EXPECT_EQ(out, "") << c.label;
    }
    // Headless runs are for scripts and tests, which bring their own pictures when they need them.
    std::string out, err;
    EXPECT_EQ(RunCommand(HostPath() + " --headless", "", out, err), 0) << err;
}

TEST_F(HostInstallationTest, TheDesktopHostWithoutADesktopOrADeviceRootInstallsNothingAndSaysWhy) {
    std::ofstream(root_ + "/file") << "not a folder";
    const std::string unmakeable = root_ + "/file/device";
    // A session's own folder, as a desktop has one.
    const std::string runtime = root_ + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const struct Case {
        const char* label;
        std::string environment;
        std::string err;
    } cases[] = {
        {"no display named", "env -u DISPLAY -u WAYLAND_DISPLAY ",
         "input-panel-host: --inject docks the panel on a desktop, and neither WAYLAND_DISPLAY nor DISPLAY names "
         "one\n"},
        // Offscreen, the box would only repeat the line: none is shown.
        {"a device root that cannot be made",
         "env -u WAYLAND_DISPLAY DISPLAY=:9999 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + runtime +
             " TAPORA_DEVICE=" + ShellQuoted(unmakeable) + " ",
         "package-installer: cannot make the device root " + unmakeable +
             "\ninput-panel-host: Tapora could not be installed in the device root " + unmakeable +
             ": package-installer exited with status 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string out, err;
        EXPECT_EQ(RunCommand("timeout 20 " + c.environment + HostPath() + " --inject", "", out, err), 1);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(root_ + "/registry.sqlite3")) << "nothing was installed";
}

}  // namespace
