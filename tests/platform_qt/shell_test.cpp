#include <gtest/gtest.h>

#include "platform/input_methods.h"
#include "platform/shell.h"
#include "tests/platform_qt/window_fixture.h"

namespace {

const CLSID Keyboard = {0x7C4E2A91, 0x3B6D, 0x4E58, {0xA1, 0xF2, 0x9D, 0x0B, 0x46, 0xC3, 0xE7, 0x18}};

// What the stand-in host window was told.
UINT LastMessage = 0;
WPARAM LastFlags = 0;
bool DesktopHost = false;  // what the stand-in host answers for SipFieldDesktopHost

LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case SipHostQuery:
            switch (wParam) {
                case SipFieldFlags: return SIPF_ON | SIPF_DOCKED;
                case SipFieldPanelTop: return 429;
                case SipFieldPanelBottom: return 588;
                case SipFieldScreenWidth: return 480;
                case SipFieldDesktopHost: return DesktopHost ? 1 : 0;
                default: return 0;
            }
        case SipHostSetFlags:
            LastMessage = message;
            LastFlags = wParam;
            return 1;
        case SipHostInputMethodChanged: LastMessage = message; return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

class ShellTest : public WindowTest {};

TEST_F(ShellTest, CurrentInputMethodPersistsWithoutAHost) {
    CLSID current{};
    ASSERT_TRUE(SHSipInfo(SPI_GETCURRENTIM, 0, &current, 0));
    EXPECT_TRUE(IsEqualGUID(current, CLSID_StandardKeyboard));
    CLSID keyboard = Keyboard;
    EXPECT_FALSE(SHSipInfo(SPI_SETCURRENTIM, 0, &keyboard, 0)) << "not installed";
    ASSERT_TRUE(RegisterInputMethod(Keyboard, u"Tapora", "/lib/libTaporaInput.so"));
    ASSERT_TRUE(SHSipInfo(SPI_SETCURRENTIM, 0, &keyboard, 0));
    ASSERT_TRUE(SHSipInfo(SPI_GETCURRENTIM, 0, &current, 0));
    EXPECT_TRUE(IsEqualGUID(current, Keyboard));
    SIPINFO info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0)) << "no host to ask";

    EXPECT_EQ(SipEnumIM([](IMENUMINFO* record) {
                  return IsEqualGUID(record->clsid, CLSID_StandardKeyboard) ? 1 : 0;  // stop after the second
              }),
              2);
}

TEST_F(ShellTest, ARunningHostIsToldAndAskedThroughItsWindow) {
    WNDCLASSW hostClass{};
    hostClass.lpfnWndProc = HostProcedure;
    hostClass.lpszClassName = SipWindowClass;
    ASSERT_NE(RegisterClassW(&hostClass), 0);
    HWND host = CreateWindowExW(0, SipWindowClass, u"Input panel", 0, 0, 0, 100, 100, nullptr, 0);
    ASSERT_NE(host, nullptr);

    SIPINFO info{};
    info.cbSize = sizeof info;
    info.rcSipRect = {1, 2, 3, 4};
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_EQ(info.fdwFlags, SIPF_ON | SIPF_DOCKED);
    EXPECT_EQ(info.rcSipRect.top, 429);
    EXPECT_EQ(info.rcSipRect.bottom, 588);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480) << "the host's screen";
    info.fdwFlags = SIPF_ON;
    ASSERT_TRUE(SHSipInfo(SPI_SETSIPINFO, 0, &info, 0));
    EXPECT_EQ(LastMessage, SipHostSetFlags);
    EXPECT_EQ(LastFlags, SIPF_ON);
    info.cbSize = 12;
    EXPECT_FALSE(SHSipInfo(SPI_SETSIPINFO, 0, &info, 0)) << "wrong size";

    ASSERT_TRUE(SHSipPreference(nullptr, SIP_DOWN));
    EXPECT_EQ(LastFlags, SIPF_DOCKED) << "only the on bit changes";
    // A host on the desktop keeps its panel where the user put it: it hears
    // no preference, though it still takes the panel information.
    DesktopHost = true;
    LastMessage = 0;
    EXPECT_TRUE(SHSipPreference(nullptr, SIP_DOWN));
    EXPECT_TRUE(SHSipPreference(nullptr, SIP_UP));
    EXPECT_EQ(LastMessage, 0u);
    info.cbSize = sizeof info;
    info.fdwFlags = SIPF_ON;
    ASSERT_TRUE(SHSipInfo(SPI_SETSIPINFO, 0, &info, 0));
    EXPECT_EQ(LastMessage, SipHostSetFlags);
    DesktopHost = false;

    ASSERT_TRUE(RegisterInputMethod(Keyboard, u"Tapora", "/lib/libTaporaInput.so"));
    CLSID keyboard = Keyboard;
    ASSERT_TRUE(SHSipInfo(SPI_SETCURRENTIM, 0, &keyboard, 0));
    RunEvents();
    EXPECT_EQ(LastMessage, SipHostInputMethodChanged);
    DestroyWindow(host);
    RunEvents();
    UnregisterClassW(SipWindowClass, nullptr);
}

}  // namespace
