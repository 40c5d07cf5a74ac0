// tapora post MSG: posts the word-reset (0x8001) or settings-reload (0x8002)
// message to the running keyboard window, as the glossary editor and the
// options program do, so that a keyboard takes what a script changed with
// `tapora registry set` or `tapora glossary`.
#include <cstdint>
#include <cstdio>

#include "cli/commands.h"
#include "settings/parameters.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "device/host-script/host_script.h"

const CommandUsage PostUsage = {
    "tapora post",
    "tapora post MESSAGE",
    R"(Posts MESSAGE to the keyboard window of the running input-panel host, as
the companions do after they change what the keyboard reads:

  0x8001   word reset: the keyboard forgets the word being typed
  0x8002   settings reload: the keyboard reads its settings again

MESSAGE is decimal (32769, 32770) or hexadecimal after 0x.

Exit status: 0 posted; 1 no input-panel host or keyboard window is there;
2 a bad command line.)"};

int RunPostCommand(int argc, char** argv) {
    if (argc != 1) return UsageError(PostUsage, nullptr, "takes one MESSAGE");
    long long message = 0;
    if (!ParseNumber(argv[0], 0, UINT32_MAX, message) ||
        (message != WordResetMessage && message != SettingsReloadMessage)) {
        return UsageError(PostUsage, nullptr, "\"%s\" is neither 0x8001 (word reset) nor 0x8002 (settings reload)",
                          argv[0]);
    }
    // The keyboard window is the first child of the input-panel host's window.
    HWND host = FindWindowW(SipWindowClass, nullptr);
    if (host == nullptr) return ReportError(PostUsage, nullptr, 1, "no input-panel host is running");
    HWND keyboard = GetWindow(host, GW_CHILD);
    if (keyboard == nullptr) return ReportError(PostUsage, nullptr, 1, "the input panel has no keyboard window");
    if (!PostMessageW(keyboard, static_cast<UINT>(message), 0, 0)) {
        return ReportError(PostUsage, nullptr, 1, "the message did not reach the keyboard window");
    }
    return 0;
}
