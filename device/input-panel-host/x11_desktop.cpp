// The X11 desktop: the panel is a window of the X display, kept unfocused as
// a tool window that refuses input and shown on every workspace; its band of
// the root window is reserved with a strut (x11_docking.cpp), and XTest types
// (x11_injection.cpp). The input-panel button, shown while the panel is
// hidden, is a small strip docked the same way with a strut of its own, so
// that maximised and tiled windows end above it and it never covers them.
// The focused text field is learnt from the accessibility bus
// (x11_accessibility_focus.cpp), which shows and hides the panel with auto-show.
#include "device/input-panel-host/desktop_back_end.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "device/input-panel-host/host_session.h"
#include "device/input-panel-host/panel_state.h"
#include "device/input-panel-host/x11_accessibility_focus.h"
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
    // The fields are followed even without auto-show: the keyboard keeps
    // passwords out of its suggestions and starts from the word at the caret.
    FollowAccessibleFocus(options.autoShow >= 0 ? options.autoShow == 1 : StoredAutoShow(), options.traceFields);
    return 0;
}

void TakeX11WorkArea() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) TakeWorkAreaOf(*screen);
}

void UndockFromX11() {
    StopFollowingAccessibleFocus();
    PlaceAgain = nullptr;
    StopDocking();
}

// A window the window manager withdraws forgets its workspaces: each showing
// puts it on every one again, in the show event, which comes before Qt maps it.
class OnEveryWorkspace final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous())
            StickToEveryWorkspace(static_cast<QWidget*>(watched)->winId());
        return false;
    }
};

// Window managers keep tool windows that refuse input (WM_HINTS input False)
// unfocused.
void KeepUnfocusedOnX11(QWidget* window) {
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setFocusPolicy(Qt::NoFocus);
    window->installEventFilter(new OnEveryWorkspace(window));
}

// Qt's pixels per pixel of the X screen (QT_SCALE_FACTOR makes it more than 1).
qreal PixelRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// The rows from `top` (monitor coordinates, in Qt's pixels) to the root
// window's bottom edge, in the X screen's: a strut reaches the screen's edge,
// over the desktop's own bottom panels. The monitor keeps its origin, and what
// lies on it grows by the pixel ratio from there.
int BandFrom(int top) { return RootHeight() - (Monitor.top() + qRound(top * PixelRatio())); }

// The panel's rectangle is in the monitor's own coordinates, in Qt's pixels;
// the strut is in the X screen's.
void ReserveX11Band(QWidget* panel, const RECT& rect, bool shown) {
    panel->move(Monitor.topLeft() + QPoint(rect.left, rect.top));
    const qreal ratio = PixelRatio();
    const int left = Monitor.left() + qRound(rect.left * ratio);
    const int width = qRound((rect.right - rect.left) * ratio);
    ReserveBottomBand(panel->winId(), shown ? BandFrom(rect.top) : 0, left, left + width - 1);
}

// The popup (the input-panel button) keeps its own band while it is shown.
void ShowX11Popup(QWidget* popup, int width, int height, int bottom, bool shown) {
    const int left = ScreenWidth() - width;
    const int top = bottom - height + 1;
    popup->move(Monitor.left() + left, Monitor.top() + top);
    const qreal ratio = PixelRatio();
    const int x = Monitor.left() + qRound(left * ratio);
    ReserveBottomBand(popup->winId(), shown ? BandFrom(top) : 0, x, x + qRound(width * ratio) - 1);
    popup->setVisible(shown);
}

}  // namespace

const DesktopBackEnd X11Desktop = {
    "xcb", DockOnX11, TakeX11WorkArea, UndockFromX11, KeepUnfocusedOnX11, ReserveX11Band, ShowX11Popup, StartX11Keys,
};
