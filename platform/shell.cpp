#include "platform/shell.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

#include "platform/input_methods.h"

namespace {

constexpr int MenuBarHeight = 26;

// Set by the host process; 0 and false elsewhere.
int HostScreenWidth = 0;
int HostScreenHeight = 0;
bool HostOnDesktop = false;

// The running host's window, from this process or another; null without one.
HWND HostWindow() { return FindWindowW(SipWindowClass, nullptr); }

LONG Ask(HWND host, SipHostField field) { return static_cast<LONG>(SendMessageW(host, SipHostQuery, field, 0)); }

BOOL GetSipInfo(SIPINFO* info) {
    if (!info || info->cbSize != sizeof(SIPINFO)) return FALSE;
    if (IsInputPanelHostProcess()) return SipGetInfo(info);
    HWND host = HostWindow();
    if (!host) return FALSE;
    DWORD size = info->cbSize;
    std::memset(info, 0, sizeof *info);
    info->cbSize = size;
    info->fdwFlags = static_cast<DWORD>(Ask(host, SipFieldFlags));
    info->rcVisibleDesktop = {Ask(host, SipFieldDesktopLeft), Ask(host, SipFieldDesktopTop),
                              Ask(host, SipFieldDesktopRight), Ask(host, SipFieldDesktopBottom)};
    info->rcSipRect = {Ask(host, SipFieldPanelLeft), Ask(host, SipFieldPanelTop), Ask(host, SipFieldPanelRight),
                       Ask(host, SipFieldPanelBottom)};
    return TRUE;
}

BOOL SetSipFlags(DWORD flags) {
    HWND host = HostWindow();
    if (!host) return FALSE;
    return SendMessageW(host, SipHostSetFlags, flags, 0) ? TRUE : FALSE;
}

BOOL SetSipInfo(SIPINFO* info) {
    if (!info || info->cbSize != sizeof(SIPINFO)) return FALSE;
    if (IsInputPanelHostProcess()) return SipSetInfo(info);
    return SetSipFlags(info->fdwFlags);
}

BOOL SetCurrent(const CLSID* clsid) {
    if (!clsid || !SetCurrentInputMethod(*clsid)) return FALSE;
    if (HWND host = HostWindow()) PostMessageW(host, SipHostInputMethodChanged, 0, 0);
    return TRUE;
}

}  // namespace

BOOL SHSipInfo(UINT action, UINT, void* data, UINT) {
    switch (action) {
        case SPI_GETCURRENTIM:
            if (!data) return FALSE;
            *static_cast<CLSID*>(data) = CurrentInputMethod();
            return TRUE;
        case SPI_SETCURRENTIM: return SetCurrent(static_cast<const CLSID*>(data));
        case SPI_GETSIPINFO: return GetSipInfo(static_cast<SIPINFO*>(data));
        case SPI_SETSIPINFO: return SetSipInfo(static_cast<SIPINFO*>(data));
        default: return FALSE;
    }
}

BOOL SHSipPreference(HWND, SIPSTATE state) {
    if (state == SIP_UNCHANGED) return TRUE;
    // Raising the panel for text entry and lowering it otherwise is the
    // handheld's way of sharing its small screen; a desktop's panel stays
    // where the user put it, so a desktop host is asked nothing.
    if (!OnHandheldScreen()) return IsInputPanelHostProcess() || HostWindow() ? TRUE : FALSE;
    DWORD flags = state == SIP_UP || state == SIP_INPUTDIALOG ? SIPF_ON : SIPF_OFF;
    if (IsInputPanelHostProcess()) return SipShowIM(flags);
    HWND host = HostWindow();
    if (!host) return FALSE;
    // Keep the docked and locked bits the host has; change only on or off.
    DWORD current = static_cast<DWORD>(Ask(host, SipFieldFlags));
    return SetSipFlags((current & ~SIPF_ON) | flags);
}

int SipEnumIM(IMENUMPROC callback) {
    int given = 0;
    for (const InputMethodEntry& entry : EnumerateInputMethods()) {
        IMENUMINFO info{};
        size_t units = std::min(entry.name.size(), std::size(info.szName) - 1);
        std::memcpy(info.szName, entry.name.data(), units * sizeof(WCHAR));
        info.clsid = entry.clsid;
        ++given;
        if (!callback || !callback(&info)) break;
    }
    return given;
}

bool OnHandheldScreen() {
    // The host answers for itself, also before it answers other processes.
    if (IsInputPanelHostProcess() || HostScreenWidth > 0) return !HostOnDesktop;
    // A host that does not know the question answers 0: it has a screen of its own.
    HWND host = HostWindow();
    return host != nullptr && Ask(host, SipFieldDesktopHost) == 0;
}

void SetHostScreenSize(int width, int height) {
    HostScreenWidth = width;
    HostScreenHeight = height;
}

void SetHostOnDesktop(bool onDesktop) { HostOnDesktop = onDesktop; }

int GetSystemMetrics(int index) {
    if (index == SM_CYMENU) return MenuBarHeight;
    if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
    bool width = index == SM_CXSCREEN;
    if (HostScreenWidth > 0) return width ? HostScreenWidth : HostScreenHeight;
    if (HWND host = HostWindow()) {
        LONG size = Ask(host, width ? SipFieldScreenWidth : SipFieldScreenHeight);
        if (size > 0) return size;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen()) {
        QSize screen = QGuiApplication::primaryScreen()->size();
        return width ? screen.width() : screen.height();
    }
    return width ? HandheldScreenWidth : HandheldScreenHeight;
}
