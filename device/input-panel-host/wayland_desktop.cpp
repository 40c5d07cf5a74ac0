// The Wayland desktop: Qt draws the host's windows offscreen and each one
// shown is a layer surface of its own (wayland_panel.cpp) on the output the
// panel docks on, which never takes the keyboard focus; the panel's surface
// keeps its band with an exclusive zone, the keyboard's menus, message boxes
// and dialogs are its popups, and a virtual keyboard types (wayland_keyboard.cpp),
// through the seat's input method into text fields (wayland_input_method.cpp),
// whose focus shows and hides the panel when auto-show is on.
#include "device/input-panel-host/desktop_back_end.h"

#include <QTimer>
#include <QWidget>
#include <cstdio>

#include "device/input-panel-host/host_session.h"
#include "device/input-panel-host/panel_state.h"
#include "device/input-panel-host/wayland_connection.h"
#include "device/input-panel-host/wayland_input_method.h"
#include "device/input-panel-host/wayland_keyboard.h"
#include "device/input-panel-host/wayland_panel.h"
#include "platform/qt_surface.h"

namespace {

void (*PlaceAgain)() = nullptr;
QtMessageHandler QtMessages = nullptr;
int AutoShowChoice = -1;  // --auto-show: -1 the default, 0 off, 1 on
bool AutoShow = false;    // the panel follows the focused field
// The focus going from one field to another passes through none: the panel
// hides only when no field has taken it a moment later.
constexpr int HideGraceMs = 300;
QTimer* HideLater = nullptr;

void FollowFieldFocus(FieldFocus focus) {
    if (!AutoShow || HideLater == nullptr) return;
    if (focus == FieldFocus::Lost) {
        HideLater->start();
        return;
    }
    HideLater->stop();
    // No field can be known: the panel stays, as without auto-show.
    if (focus == FieldFocus::Unknowable) AutoShow = false;
    if (!PanelShown()) ShowInputPanel(true);
}

void HideWithoutField() {
    if (AutoShow && PanelShown()) ShowInputPanel(false);
}

// Qt's offscreen windows cannot be raised nor grab the keyboard, and say so
// whenever a menu opens: here they need not, since the compositor shows them.
void OffscreenQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (QtMessages) QtMessages(type, context, message);
}

// A Wayland output is the device's screen, the panel docked at its bottom edge
// (the compositor keeps it above the desktop's own panels).
void FollowOutput() {
    const WaylandGlobals& wayland = Wayland();
    if (wayland.outputWidth < 1 || wayland.outputHeight < 2) return;
    ChangeHostScreen(wayland.outputWidth, wayland.outputHeight, wayland.outputHeight - 1);
    if (PlaceAgain) PlaceAgain();
}

int DockOnWayland(HostOptions& options, void (*placeAgain)(), std::string& error) {
    if (!StartWaylandPanel(error)) return 1;
    std::string names;
    if (!options.output.empty() && !ChooseWaylandOutput(options.output, names)) {
        error = "the Wayland compositor has no output \"" + options.output + "\" (" +
                (names.empty() ? std::string("it names none of its outputs") : "its outputs: " + names) + ")";
        StopWaylandPanel();
        return 2;
    }
    if (Wayland().outputWidth < 1 || Wayland().outputHeight < 2) {
        error = "the Wayland output the panel docks on has no size to dock it on";
        StopWaylandPanel();
        return 1;
    }
    options.screenWidth = Wayland().outputWidth;
    options.screenHeight = Wayland().outputHeight;
    options.sipBottom = options.screenHeight - 1;
    PlaceAgain = placeAgain;
    SetOutputHandler(FollowOutput);
    // The keyboard's menus, message boxes and dialogs are popups of the panel.
    SetPopupHost(AnchorPopup);
    QtMessages = qInstallMessageHandler(OffscreenQtMessage);
    AutoShowChoice = options.autoShow;
    SetFieldFocusHandler(FollowFieldFocus);
    return 0;
}

// The compositor keeps its own work area: the visible desktop stays the
// screen. Once the host runs, auto-show (by default where the host is the
// seat's input method) hides the panel until a field takes the focus.
void FollowFields() {
    AutoShow = AutoShowChoice != 0 && WaylandInputMethodHeld();
    if (AutoShowChoice == 1 && !AutoShow) {
        std::fprintf(stderr,
                     "input-panel-host: --auto-show follows text fields through the seat's input method, which the "
                     "Wayland compositor does not offer (zwp_input_method_manager_v2) or another program holds; the "
                     "panel stays shown\n");
    }
    HideLater = new QTimer();
    HideLater->setSingleShot(true);
    HideLater->setInterval(HideGraceMs);
    QObject::connect(HideLater, &QTimer::timeout, HideWithoutField);
    if (AutoShow && !WaylandFieldActive()) ShowInputPanel(false);
}

void UndockFromWayland() {
    SetFieldFocusHandler(nullptr);
    AutoShow = false;
    delete HideLater;
    HideLater = nullptr;
    if (QtMessages) qInstallMessageHandler(QtMessages);
    QtMessages = nullptr;
    SetPopupHost(nullptr);
    SetOutputHandler(nullptr);
    PlaceAgain = nullptr;
    StopWaylandPanel();
}

// A layer surface never takes the keyboard focus.
void KeepUnfocusedOnWayland(QWidget*) {}

void ReserveWaylandBand(QWidget* panel, const RECT& rect, bool shown) {
    if (!shown) {
        HideFromLayer(panel);
        return;
    }
    const int height = rect.bottom - rect.top + 1;
    const int below = ScreenHeight() - 1 - rect.bottom;
    ShowOnLayer(panel, LayerPlace{rect.right - rect.left, height, below, false, height});
}

void ShowWaylandPopup(QWidget* popup, int width, int height, int bottom, bool shown) {
    popup->resize(width, height);
    popup->setVisible(shown);
    if (shown) {
        ShowOnLayer(popup, LayerPlace{width, height, ScreenHeight() - 1 - bottom, true, 0});
    } else {
        HideFromLayer(popup);
    }
}

}  // namespace

const DesktopBackEnd WaylandDesktop = {
    "offscreen",        DockOnWayland,      FollowFields,     UndockFromWayland,
    KeepUnfocusedOnWayland, ReserveWaylandBand, ShowWaylandPopup, StartWaylandKeys,
};
