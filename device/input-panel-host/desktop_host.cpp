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
#include "device/input-panel-host/panel_state.h"
#include "platform/qt_surface.h"
#include "device/input-panel-host/x11_injection.h"

namespace {

// A window that floats over the desktop and never takes the keyboard focus
// from the application being typed into: window managers keep tool windows
// that refuse input (WM_HINTS input False) unfocused.
constexpr Qt::WindowFlags FloatingFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

void KeepUnfocused(QWidget* widget) {
    widget->setWindowFlags(FloatingFlags);
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    widget->setFocusPolicy(Qt::NoFocus);
}

struct DesktopFront final : HostFront {
    QPoint origin;                       // the X screen's top left in desktop coordinates
    QToolButton* panelButton = nullptr;  // shown while the panel is hidden, to bring it back

    void PanelCreated(HWND panel) override {
        if (QWidget* widget = WindowWidget(panel)) KeepUnfocused(widget);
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
        // The panel's rectangle is in the screen's own coordinates.
        if (QWidget* panel = WindowWidget(InputPanelWindow())) panel->move(origin + QPoint(PanelRect().left, PanelRect().top));
        if (panelButton) panelButton->setVisible(!PanelShown());
    }
};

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

QToolButton* MakePanelButton(const QRect& screen, int bottom) {
    auto* button = new QToolButton();
    KeepUnfocused(button);
    button->setText(QStringLiteral("\u2328"));
    button->setToolTip(QStringLiteral("Input panel"));
    button->setGeometry(screen.right() - 47, screen.top() + bottom - 31, 48, 32);
    QObject::connect(button, &QToolButton::clicked, [] { ShowInputPanel(true); });
    return button;
}

}  // namespace

int RunDesktopHost(HostOptions options) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "input-panel-host: the X display has no screen\n");
        return 1;
    }
    // The device's screen is the X screen; the panel docks above whatever
    // the desktop keeps at its bottom edge.
    const QRect whole = screen->geometry();
    options.screenWidth = whole.width();
    options.screenHeight = whole.height();
    options.sipBottom = std::clamp(screen->availableGeometry().bottom() - whole.top(), 1, whole.height() - 1);
    std::string error;
    if (!StartInjection(error)) {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
        return 1;
    }
    DesktopFront front;
    front.origin = whole.topLeft();
    if (!StartHost(options, front, error)) {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
        StopInjection();
        return 1;
    }
    QToolButton* button = MakePanelButton(whole, options.sipBottom);
    front.panelButton = button;
    front.PanelChanged();
    QuitOnSignals();
    const int status = QApplication::exec();
    StopHost();
    StopInjection();
    delete button;
    return status;
}
