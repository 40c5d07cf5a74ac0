/*
 * Runs the program's sip subcommands through a shell and checks exit codes and printed output. A
 * class identifier is refused with 2 until RegisterInputMethod has stored it; then list shows it,
 * set accepts it and current prints it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/device_fixture.h"
#include "platform/input_methods.h"

namespace {

class SipCommandTest : public DeviceTest {
protected:
    int Tapora(const std::string& arguments, std::string& out, std::string& err) {
        return RunCommand("'" + TaporaCommand() + "' " + arguments, "", out, err);
    }
};

TEST_F(SipCommandTest, ListsCurrentAndSwitchesOnlyToInstalledMethods) {
    const CLSID keyboard = {0x7C4E2A91, 0x3B6D, 0x4E58, {0xA1, 0xF2, 0x9D, 0x0B, 0x46, 0xC3, 0xE7, 0x18}};
    std::string out, err;
    EXPECT_EQ(Tapora("sip set '{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}'", out, err), 2) << "not installed yet";
    ASSERT_TRUE(RegisterInputMethod(keyboard, u"Tapora", "/x/libTaporaInput.so"));
    ASSERT_EQ(Tapora("sip list", out, err), 0) << err;
    EXPECT_EQ(out,
              "{42429667-AE04-11D0-A4F8-00AA00A749B9}\tKeyboard\n"
              "{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}\tTapora\n");
    // The lowercase spelling selects the method registered from binary, and current then prints it
    // in uppercase, so the output doesn't echo what was typed.
    ASSERT_EQ(Tapora("sip set '{7c4e2a91-3b6d-4e58-a1f2-9d0b46c3e718}'", out, err), 0) << err;
    ASSERT_EQ(Tapora("sip current", out, err), 0);
    EXPECT_EQ(out, "{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}\n");
    for (const char* bad : {"sip", "sip set", "sip set nonsense", "sip frob", "sip list extra"}) {
        EXPECT_EQ(Tapora(bad, out, err), 2) << bad;
    }
}

}  // namespace
