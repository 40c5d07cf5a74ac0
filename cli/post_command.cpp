// tapora post MSG: posts the word-reset (0x8001) or settings-reload (0x8002)
// message to the running keyboard window, as the glossary editor and the
// options program do, so that a keyboard takes what a script changed with
// `tapora registry set` or `tapora glossary`.
#include <cstdint>
#include <cstdio>

#include "cli/commands.h"
#include "device/input-panel-host/host_script.h"
#include "settings/parameters.h"
#include "platform/shell.h"
#include "platform/window.h"

int RunPostCommand(int argc, char** argv) {
    if (argc != 1) return UsageError("post takes one message (usage: tapora post 0x8001|0x8002)");
    std::uint32_t message = 0;
    if (!ParseScriptNumber(argv[0], UINT32_MAX, message) ||
        (message != WordResetMessage && message != SettingsReloadMessage)) {
        return UsageError("post: \"%s\" is neither 0x8001 (word reset) nor 0x8002 (settings reload)", argv[0]);
    }
    // The keyboard window is the first child of the input-panel host's window.
    HWND host = FindWindowW(SipWindowClass, nullptr);
    if (host == nullptr) {
        std::fputs("tapora: no input-panel host is running\n", stderr);
        return 1;
    }
    HWND keyboard = GetWindow(host, GW_CHILD);
    if (keyboard == nullptr) {
        std::fputs("tapora: the input panel has no keyboard window\n", stderr);
        return 1;
    }
    if (!PostMessageW(keyboard, message, 0, 0)) {
        std::fputs("tapora: the message did not reach the keyboard window\n", stderr);
        return 1;
    }
    return 0;
}
