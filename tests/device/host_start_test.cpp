// Which input method the host starts with: the device's current one, else the
// one the shell's "DefaultIm" names, else the standard keyboard; and the
// registry that holds "DefaultIm" has its key from the start.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/device_fixture.h"
#include "tests/device/host_process.h"
#include "platform/input_methods.h"
#include "settings/parameters.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

class HostStartTest : public DeviceTest {
protected:
    // A host on its simulated screen, as long as the object lives.
    struct RunningHost {
        HostProcess process{{}};
        ~RunningHost() {
            process.Signal(SIGTERM);
            process.Finish();
        }
    };
    // Waits until the host answers for the device.
    static bool Answers() {
        for (int tries = 0; tries < 500; ++tries, usleep(20000)) {
            SIPINFO info = {};
            if (AskRunningHost(false, info)) return true;
        }
        return false;
    }
    static void StoreDefault(const std::u16string& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Sip", &key), ERROR_SUCCESS);
        RegSetValueExW(key, u"DefaultIm", REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
    }
};

const std::u16string TaporaLower = u"{7c4e2a91-3b6d-4e58-a1f2-9d0b46c3e718}";

TEST_F(HostStartTest, WithNoCurrentInputMethodTheDefaultOneIsSelectedAndMadeCurrent) {
    const struct Case {
        const char* what;
        std::u16string stored;  // empty: no "DefaultIm"
        CLSID selected;
    } cases[] = {
        {"no default: the standard keyboard", u"", CLSID_StandardKeyboard},
        {"a default in lower case", TaporaLower, CLSID_TaporaKeyboard},
        {"a default no longer installed", u"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", CLSID_StandardKeyboard},
        {"a default that is no identifier", u"Tapora", CLSID_StandardKeyboard},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string device = root_ + "/row" + std::to_string(++row);
        std::filesystem::create_directories(device);
        setenv("TAPORA_DEVICE", device.c_str(), 1);
        ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
        if (!c.stored.empty()) StoreDefault(c.stored);
        CLSID recorded = {};
        ASSERT_FALSE(RecordedInputMethod(recorded));
        {
            RunningHost host;
            ASSERT_TRUE(Answers());
        }
        ASSERT_TRUE(RecordedInputMethod(recorded)) << "what the host selected is the current input method";
        EXPECT_EQ(ClsidText(recorded), ClsidText(c.selected));
    }
}

TEST_F(HostStartTest, TheCurrentInputMethodOutlivesARestart) {
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
    StoreDefault(TaporaLower);
    {
        RunningHost host;
        ASSERT_TRUE(Answers());
    }
    // The default changes, as the options sheet changes it: it is for a
    // device without a current choice, and this one has one now.
    StoreDefault(u"{42429667-AE04-11D0-A4F8-00AA00A749B9}");
    {
        RunningHost host;
        ASSERT_TRUE(Answers());
        EXPECT_EQ(ClsidText(CurrentInputMethod()), ClsidText(CLSID_TaporaKeyboard));
    }
    EXPECT_EQ(ClsidText(CurrentInputMethod()), ClsidText(CLSID_TaporaKeyboard));
}

TEST_F(HostStartTest, TheShellsKeyIsThereFromTheStartAndStaysDeletedOnceDeleted) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"controlpanel\\SIP", &key), ERROR_SUCCESS) << "matched ignoring case";
    RegCloseKey(key);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"ControlPanel\\Sip"), ERROR_SUCCESS);
    // Another process opens the registry afresh: the key is not made again.
    std::string out, err;
    EXPECT_EQ(RunCommand(TaporaCommand() + " registry query 'ControlPanel\\Sip' DefaultIm", "", out, err), 2) << err;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Sip", &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
