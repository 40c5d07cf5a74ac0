/*
 * Hands each message box to the installed presenter, or else prints it to standard error and
 * returns the default answer.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <string>

#include "platform/text.h"

namespace {
// Installed by a process that shows windows; used from its interface thread.
MessageBoxPresenter Presenter = nullptr;

std::string Narrow(const WCHAR* text) { return text ? Utf16ToUtf8(text) : std::string(); }
}  // namespace

int DefaultMessageBoxAnswer(UINT type) {
    // The low four bits hold the button set: MB_YESNO with MB_ICONQUESTION is 0x24, masked to 4,
    // giving IDNO.
    switch (type & 0x0F) {
        case MB_YESNO: return IDNO;
        case MB_OKCANCEL:
        case MB_YESNOCANCEL: return IDCANCEL;
        default: return IDOK;
    }
}

void SetMessageBoxPresenter(MessageBoxPresenter presenter) { Presenter = presenter; }

int MessageBoxW(void* owner, const WCHAR* text, const WCHAR* caption, UINT type) {
    if (Presenter) return Presenter(owner, text, caption, type);
    std::fprintf(stderr, "%s: %s\n", Narrow(caption).c_str(), Narrow(text).c_str());
    return DefaultMessageBoxAnswer(type);
}
