#include "device/input-panel-host/desktop_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QToolButton>
#include <cstdio>

#include "device/input-panel-host/desktop_back_end.h"
#include "device/input-panel-host/host_session.h"
#include "device/input-panel-host/key_injection.h"
#include "device/input-panel-host/panel_icon.h"
#include "device/input-panel-host/panel_state.h"
#include "device/input-panel-host/start_failure.h"
#include "platform/qt_surface.h"

namespace {

// The input-panel button, at the bottom right corner while the panel is hidden.
constexpr int ButtonWidth = 48;
constexpr int ButtonHeight = 32;

QWidget* PanelWidget() { return WindowWidget(InputPanelWindow()); }

struct DesktopFront final : HostFront {
    const DesktopBackEnd* desktop = nullptr;  // from RunDesktopHost on
    QToolButton* panelButton = nullptr;           // shown while the panel is hidden, to bring it back

    void PanelCreated(HWND panel) override {
        if (QWidget* widget = WindowWidget(panel)) desktop->keepUnfocused(widget);
    }
    void ImInfoArrived(const IMINFO&) override {}
    void VirtualKeyArrived(BYTE vk, DWORD flags) override { InjectVirtualKey(vk, flags); }
    void CharEventsArrived(UINT vk, UINT, UINT count, const UINT* shiftStates, const UINT* characters) override {
        for (UINT i = 0; i < count; ++i) InjectCharEvent(vk, shiftStates[i], characters[i]);
    }
    void StringArrived(const WCHAR* text, DWORD count) override { InjectString(text, count); }
    void SipShowArrived(DWORD) override {}
    void RemoteMessageArrived(UINT, bool) override {}
    void PanelChanged() override {
        if (panelButton) ShowPanelIcon(panelButton, ScreenWidth(), ScreenHeight());
        if (QWidget* panel = PanelWidget()) desktop->reserveBand(panel, PanelRect(), PanelShown());
        if (panelButton) desktop->showPopup(panelButton, ButtonWidth, ButtonHeight, PanelBottom(), !PanelShown());
    }
};
DesktopFront Front;

void PlaceAgain() { Front.PanelChanged(); }

// SIGINT and SIGTERM end the event loop, so that the host lets go of the
// keys it holds on the desktop before it exits.
int QuitPipe[2] = {-1, -1};

void AskToQuit(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(QuitPipe[1], &byte, 1);
}

void QuitOnSignals() {
    if (pipe2(QuitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(QuitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    // exit, not quit: the panel window refuses to close, and quit asks it first.
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte;
        [[maybe_unused]] const ssize_t got = read(QuitPipe[0], &byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = AskToQuit;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

QToolButton* MakePanelButton() {
    auto* button = new QToolButton();
    Front.desktop->keepUnfocused(button);
    button->setWindowTitle(QStringLiteral("Input panel button"));
    button->setToolTip(QStringLiteral("Input panel"));
    button->resize(ButtonWidth, ButtonHeight);
    QObject::connect(button, &QToolButton::clicked, [] { ShowInputPanel(true); });
    return button;
}

}  // namespace

int RunDesktopHost(HostOptions options, const DesktopBackEnd& desktop) {
    Front.desktop = &desktop;
    std::string error;
    const int docked = desktop.dock(options, PlaceAgain, error);
    if (docked != 0 || !StartInjection(desktop.startKeys, error)) {
        // A bad command line (2) is told on one line, as every program tells it.
        if (docked == 2)
            std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
        else
            ReportStartFailure(error, "The Tapora keyboard cannot start: " + error + ".");
        desktop.undock();
        return docked != 0 ? docked : 1;
    }
    if (!StartHostWithDevicesChoice(options, Front, error)) {
        ReportStartFailure(error, "The Tapora keyboard cannot start: " + error + ".");
        StopInjection();
        desktop.undock();
        return 1;
    }
    desktop.takeWorkArea();
    QToolButton* button = MakePanelButton();
    Front.panelButton = button;
    Front.PanelChanged();
    QuitOnSignals();
    const int status = QApplication::exec();
    StopHost();
    StopInjection();
    Front.panelButton = nullptr;
    desktop.showPopup(button, ButtonWidth, ButtonHeight, PanelBottom(), false);
    delete button;
    desktop.undock();
    return status;
}
