// A companion's side of the keyboard's private messages, as the glossary editor
// and the options program do it: the keyboard window is the first child of the
// "SipWndClass" window.
//   companion_post MESSAGE
// Exits 0 when posted, 1 when no keyboard window is found, 2 when the post fails.
#include <QCoreApplication>
#include <cstdlib>

#include "platform/window.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) return 64;
    const UINT message = static_cast<UINT>(std::strtoul(argv[1], nullptr, 0));
    HWND inputPanel = FindWindowW(u"SipWndClass", nullptr);
    HWND keyboard = inputPanel != nullptr ? GetWindow(inputPanel, GW_CHILD) : nullptr;
    if (keyboard == nullptr) return 1;
    return PostMessageW(keyboard, message, 0, 0) ? 0 : 2;
}
