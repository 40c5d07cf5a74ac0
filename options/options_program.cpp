#include "options/options_program.h"

#include "options/options_sheet.h"
#include "settings/parameters.h"
#include "platform/shell.h"



int RunOptionsProgram(void (*runSheet)()) {
    if (HWND running = FindWindowW(OptionsWindowClass, OptionsCaption)) {
        SetForegroundWindow(running);
        ShowWindow(running, SW_SHOW);
        return 0;
    }
    CreateSheetFont();
    runSheet();
    if (SheetApplied()) SendReloadNotice();
    DeleteSheetFont();
    return 0;
}

void SendReloadNotice() {
    CLSID current{};
    if (!SHSipInfo(SPI_GETCURRENTIM, 0, &current, 0) || !IsEqualGUID(current, CLSID_TaporaKeyboard)) return;
    HWND host = FindWindowW(SipWindowClass, nullptr);
    HWND keyboard = host ? GetWindow(host, GW_CHILD) : nullptr;
    if (keyboard) PostMessageW(keyboard, SettingsReloadMessage, 0, 0);
}
