/*
 * Forwards input-panel calls to handlers the host process installs, and answers FALSE while none
 * is set.
 */
#include "platform/input_panel.h"

namespace {
// Set by the process that hosts the input panel; read on its panel thread.
SipShowHandler ShowHandler = nullptr;
SipInfoHandler InfoHandler = nullptr;

// Checks the record's size before the handler sees it, so the handler can rely on a full SIPINFO;
// `set` tells a write from a read.
BOOL AskInfoHandler(SIPINFO* info, bool set) {
    if (!info || info->cbSize != sizeof(SIPINFO) || !InfoHandler) return FALSE;
    return InfoHandler(info, set);
}
}  // namespace

void SetSipShowHandler(SipShowHandler handler) { ShowHandler = handler; }

BOOL SipShowIM(DWORD flags) { return ShowHandler ? ShowHandler(flags) : FALSE; }

void SetSipInfoHandler(SipInfoHandler handler) { InfoHandler = handler; }

bool IsInputPanelHostProcess() { return InfoHandler != nullptr; }

BOOL SipGetInfo(SIPINFO* info) { return AskInfoHandler(info, false); }

BOOL SipSetInfo(SIPINFO* info) { return AskInfoHandler(info, true); }

const IID IID_IInputMethod = {0x42429666, 0xAE04, 0x11D0, {0xA4, 0xF8, 0x00, 0xAA, 0x00, 0xA7, 0x49, 0xB9}};
