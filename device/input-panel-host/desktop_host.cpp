#include "device/input-panel-host/desktop_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QToolButton>
#include <algorithm>
#include <cstdio>

#include "device/input-panel-host/host_session.h"
#include "device/input-panel-host/key_injection.h"
#include "device/input-panel-host/panel_icon.h"
#include "device/input-panel-host/panel_state.h"
#include "platform/qt_surface.h"
#include "device/input-panel-host/wayland_connection.h"
#include "device/input-panel-host/wayland_panel.h"
#include "device/input-panel-host/x11_docking.h"
#include "device/input-panel-host/x11_injection.h"

namespace {

// A window that floats over the desktop and never takes the keyboard focus
// from the application being typed into: window managers keep tool windows
// that refuse input (WM_HINTS input False) unfocused.
constexpr Qt::WindowFlags FloatingFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

// The input-panel button, at the bottom right corner while the panel is hidden.
constexpr int ButtonWidth = 48;
constexpr int ButtonHeight = 32;

void KeepUnfocused(QWidget* widget) {
    widget->setWindowFlags(FloatingFlags);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    widget->setFocusPolicy(Qt::NoFocus);
}

QWidget* PanelWidget() { return WindowWidget(InputPanelWindow()); }

struct DesktopFront final : HostFront {
    DesktopSession session = DesktopSession::X11;
    QRect monitor;                       // X11: the monitor the panel docks on, in root coordinates
    QToolButton* panelButton = nullptr;  // shown while the panel is hidden, to bring it back

    void PanelCreated(HWND panel) override {
        if (QWidget* widget = WindowWidget(panel); widget && session == DesktopSession::X11) KeepUnfocused(widget);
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
        session == DesktopSession::X11 ? DockOnX11() : DockOnWayland();
    }

    // The panel's rectangle is in the monitor's own coordinates; its band of
    // the root window is reserved while it is shown.
    void DockOnX11() {
        const RECT rect = PanelRect();
        if (QWidget* panel = PanelWidget()) {
            panel->move(monitor.topLeft() + QPoint(rect.left, rect.top));
            const int band = PanelShown() ? RootHeight() - (monitor.top() + rect.top) : 0;
            ReserveBottomBand(panel->winId(), band, monitor.left() + rect.left, monitor.left() + rect.right - 1);
        }
        if (panelButton) {
            panelButton->move(monitor.left() + ScreenWidth() - ButtonWidth, monitor.top() + PanelBottom() - ButtonHeight + 1);
            panelButton->setVisible(!PanelShown());
        }
    }

    // Each shown window is a layer surface; the panel keeps its band free.
    void DockOnWayland() {
        const RECT rect = PanelRect();
        const int height = rect.bottom - rect.top + 1;
        const int below = ScreenHeight() - 1 - rect.bottom;
        if (QWidget* panel = PanelWidget(); panel && PanelShown()) {
            ShowOnLayer(panel, LayerPlace{rect.right - rect.left, height, below, false, height});
        } else if (panel) {
            HideFromLayer(panel);
        }
        if (panelButton == nullptr) return;
        panelButton->resize(ButtonWidth, ButtonHeight);
        panelButton->setVisible(!PanelShown());
        if (PanelShown()) {
            HideFromLayer(panelButton);
        } else {
            ShowOnLayer(panelButton, LayerPlace{ButtonWidth, ButtonHeight, ScreenHeight() - 1 - PanelBottom(), true, 0});
        }
    }
};
DesktopFront Front;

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
    if (Front.session == DesktopSession::X11) KeepUnfocused(button);
    button->setToolTip(QStringLiteral("Input panel"));
    button->resize(ButtonWidth, ButtonHeight);
    QObject::connect(button, &QToolButton::clicked, [] { ShowInputPanel(true); });
    return button;
}

// The X monitor is the device's screen; the panel docks above whatever the
// desktop keeps at its bottom edge, and the desktop's work area (less the
// panel) is the visible desktop.
void MeasureX11Screen(HostOptions& options, const QScreen& screen) {
    const QRect whole = screen.geometry();
    const QRect free = screen.availableGeometry();
    Front.monitor = whole;
    options.screenWidth = whole.width();
    options.screenHeight = whole.height();
    options.sipBottom = std::clamp(free.bottom() - whole.top(), 1, whole.height() - 1);
}

void TakeX11WorkArea(const QScreen& screen) {
    const QRect whole = screen.geometry();
    const QRect free = screen.availableGeometry();
    SetWorkArea(free.left() - whole.left(), free.top() - whole.top(), free.right() + 1 - whole.left());
}

// A monitor of a new size: the band below the panel (the desktop's own bottom
// panels) stays as it was, and the work area is read again, less the band the
// panel reserved.
void FollowX11Screen(QScreen* screen) {
    const QRect whole = screen->geometry();
    if (whole == Front.monitor) return;
    const int below = ScreenHeight() - 1 - PanelBottom();
    Front.monitor = whole;
    ChangeHostScreen(whole.width(), whole.height(), std::clamp(whole.height() - 1 - below, 1, whole.height() - 1));
    TakeX11WorkArea(*screen);
    Front.PanelChanged();
}

// A Wayland output is the device's screen, the panel docked at its bottom edge
// (the compositor keeps it above the desktop's own panels).
void FollowWaylandOutput() {
    const WaylandGlobals& wayland = Wayland();
    if (wayland.outputWidth < 1 || wayland.outputHeight < 2) return;
    ChangeHostScreen(wayland.outputWidth, wayland.outputHeight, wayland.outputHeight - 1);
    Front.PanelChanged();
}

bool StartDesktop(HostOptions& options, std::string& error) {
    if (Front.session == DesktopSession::Wayland) {
        if (!StartWaylandPanel(error)) return false;
        options.screenWidth = Wayland().outputWidth;
        options.screenHeight = Wayland().outputHeight;
        options.sipBottom = options.screenHeight - 1;
        SetOutputHandler(FollowWaylandOutput);
        return true;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        error = "the X display has no screen";
        return false;
    }
    MeasureX11Screen(options, *screen);
    QObject::connect(screen, &QScreen::geometryChanged, [screen] { FollowX11Screen(screen); });
    return true;
}

void StopDesktop() {
    if (Front.session == DesktopSession::Wayland) {
        SetOutputHandler(nullptr);
        StopWaylandPanel();
    } else {
        StopDocking();
    }
}

}  // namespace

int RunDesktopHost(HostOptions options) {
    Front.session = SessionOfEnvironment();
    std::string error;
    if (!StartDesktop(options, error) || !StartInjection(error)) {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
        StopDesktop();
        return 1;
    }
    if (!StartHostWithDevicesChoice(options, Front, error)) {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
        StopInjection();
        StopDesktop();
        return 1;
    }
    if (Front.session == DesktopSession::X11) TakeX11WorkArea(*QGuiApplication::primaryScreen());
    QToolButton* button = MakePanelButton();
    Front.panelButton = button;
    Front.PanelChanged();
    QuitOnSignals();
    const int status = QApplication::exec();
    StopHost();
    StopInjection();
    Front.panelButton = nullptr;
    HideFromLayer(button);
    delete button;
    StopDesktop();
    return status;
}
