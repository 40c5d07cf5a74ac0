// A host that shows the panel on a screen needs Tapora installed in the
// device root: without its pictures the panel would be blank.
#include <gtest/gtest.h>

#include "tests/support/device_fixture.h"
#include "tests/device/host_process.h"

namespace {

class HostInstallationTest : public DeviceTest {};

TEST_F(HostInstallationTest, OnADeviceWithoutTaporaTheScreenHostsSayHowToInstallIt) {
    const std::string told = "input-panel-host: Tapora is not installed in the device root " + root_ +
                             "; install it with 'package-installer install'\n";
    struct Case {
        const char* label;
        std::string arguments;
    };
    const Case cases[] = {
        {"the simulated handheld", ""},
        {"docked on the desktop", " --inject"},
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

}  // namespace
