// The X11 desktop: the panel is a window of the X display, kept unfocused as
// a tool window that refuses input; its band of the root window is reserved
// with a strut (x11_docking.cpp), and XTest types (x11_injection.cpp).
#include "device/input-panel-host/desktop_back_end.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "device/input-panel-host/host_session.h"
#include "device/input-panel-host/panel_state.h"
#include "device/input-panel-host/x11_docking.h"
#include "device/input-panel-host/x11_injection.h"

namespace {

// The monitor the panel docks on, in root coordinates; what to call when it changes.
QRect Monitor;
void (*PlaceAgain)() = nullptr;

void TakeWorkAreaOf(const QScreen& screen) {
    const QRect whole = screen.geometry();
    const QRect free = screen.availableGeometry();
    SetWorkArea(free.left() - whole.left(), free.top() - whole.top(), free.right() + 1 - whole.left());
}

// A monitor of a new size: the band below the panel (the desktop's own bottom
// panels) stays as it was, and the work area is read again, less the band the
// panel reserved.
void FollowScreen(QScreen* screen) {
    const QRect whole = screen->geometry();
    if (whole == Monitor) return;
    const int below = ScreenHeight() - 1 - PanelBottom();
    Monitor = whole;
    ChangeHostScreen(whole.width(), whole.height(), std::clamp(whole.height() - 1 - below, 1, whole.height() - 1));
    TakeWorkAreaOf(*screen);
    if (PlaceAgain) PlaceAgain();
}

// The X monitor is the device's screen; the panel docks above whatever the
// desktop keeps at its bottom edge, and the desktop's work area (less the
// panel) is the visible desktop.
int DockOnX11(HostOptions& options, void (*placeAgain)(), std::string& error) {
    if (!options.output.empty()) {
        error = "--output chooses among a Wayland compositor's outputs; on X11 the panel docks on the primary monitor";
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        error = "the X display has no screen";
        return 1;
    }
    const QRect whole = screen->geometry();
    const QRect free = screen->availableGeometry();
    Monitor = whole;
    PlaceAgain = placeAgain;
    options.screenWidth = whole.width();
    options.screenHeight = whole.height();
    options.sipBottom = std::clamp(free.bottom() - whole.top(), 1, whole.height() - 1);
    QObject::connect(screen, &QScreen::geometryChanged, [screen] { FollowScreen(screen); });
    return 0;
}

void TakeX11WorkArea() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) TakeWorkAreaOf(*screen);
}

void UndockFromX11() {
    PlaceAgain = nullptr;
    StopDocking();
}

// Window managers keep tool windows that refuse input (WM_HINTS input False)
// unfocused.
void KeepUnfocusedOnX11(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setFocusPolicy(Qt::NoFocus);
}

// The panel's rectangle is in the monitor's own coordinates, in Qt's pixels;
// the strut is in the X screen's, which Qt's scale factor makes larger: the
// monitor keeps its origin, and what lies on it grows by its pixel ratio from there.
void ReserveX11Band(QWidget* panel, const RECT& rect, bool shown) {
    panel->move(Monitor.topLeft() + QPoint(rect.left, rect.top));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPoint origin = Monitor.topLeft() + QPoint(rect.left, rect.top) * ratio;
    const int width = qRound((rect.right - rect.left) * ratio);
    const int band = shown ? RootHeight() - origin.y() : 0;
    ReserveBottomBand(panel->winId(), band, origin.x(), origin.x() + width - 1);
}

void ShowX11Popup(QWidget* popup, int width, int height, int bottom, bool shown) {
    popup->move(Monitor.left() + ScreenWidth() - width, Monitor.top() + bottom - height + 1);
    popup->setVisible(shown);
}

}  // namespace

const DesktopBackEnd X11Desktop = {
    "xcb", DockOnX11, TakeX11WorkArea, UndockFromX11, KeepUnfocusedOnX11, ReserveX11Band, ShowX11Popup, StartX11Keys,
};
