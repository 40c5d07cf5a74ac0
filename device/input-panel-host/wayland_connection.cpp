#include "device/input-panel-host/wayland_connection.h"

#include <linux/input-event-codes.h>
#include <time.h>
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "protocols/input-method-unstable-v2-client-protocol.h"
#include "protocols/virtual-keyboard-unstable-v1-client-protocol.h"
#include "protocols/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "protocols/xdg-shell-client-protocol.h"

namespace {

// Versions bound: the oldest that has what the host uses.
constexpr uint32_t CompositorVersion = 4;  // wl_surface.damage_buffer
constexpr uint32_t SeatVersion = 5;        // wl_pointer.frame, wl_touch.shape
constexpr uint32_t OutputVersion = 2;      // wl_output.scale and done
constexpr uint32_t NamedOutputVersion = 4; // wl_output.name
constexpr uint32_t LayerShellVersion = 1;
constexpr uint32_t WmBaseVersion = 1;

// The pen: where the pointer is, and the finger that counts.
struct PenState {
    wl_pointer* pointer = nullptr;
    wl_touch* touch = nullptr;
    wl_surface* pointerSurface = nullptr;  // under the pointer, or null
    double x = 0, y = 0;
    bool buttonDown = false;
    bool touching = false;
    int32_t touchId = 0;
    wl_surface* touchSurface = nullptr;
};

// An output as the compositor last described it.
struct OutputState {
    wl_output* output = nullptr;
    uint32_t global = 0;  // its name in the registry
    std::string name;     // empty until the compositor names it (wl_output 4)
    int modeWidth = 0, modeHeight = 0;
    int32_t scale = 1;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int width = 0, height = 0;  // in surface pixels, as of its last done event
};

// The one connection; user-interface thread only.
struct Connection {
    WaylandGlobals globals;
    wl_registry* registry = nullptr;
    int users = 0;
    QSocketNotifier* notifier = nullptr;
    QMetaObject::Connection beforeBlocking;
    PenState pen;
    uint32_t pressSerial = 0;
    std::vector<std::unique_ptr<OutputState>> outputs;  // in the order the compositor named them
    PenHandler penHandler = nullptr;
    OutputHandler outputHandler = nullptr;
    bool started = false;  // past the first round trips
};
Connection Link;

void Pen(wl_surface* surface, PenAction action, double x, double y) {
    if (Link.penHandler && surface) Link.penHandler(surface, action, x, y);
}

// Pointer: the left button is the pen; the pointer's moves are moves.
void PointerEnter(void*, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    Link.pen.pointerSurface = surface;
    Link.pen.x = wl_fixed_to_double(x);
    Link.pen.y = wl_fixed_to_double(y);
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface* surface) {
    // A pen that leaves while down is let go where it was last.
    if (Link.pen.buttonDown) Pen(surface, PenAction::Up, Link.pen.x, Link.pen.y);
    Link.pen.buttonDown = false;
    Link.pen.pointerSurface = nullptr;
}
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    Link.pen.x = wl_fixed_to_double(x);
    Link.pen.y = wl_fixed_to_double(y);
    Pen(Link.pen.pointerSurface, PenAction::Move, Link.pen.x, Link.pen.y);
}
void PointerButton(void*, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
    if (button != BTN_LEFT) return;
    const bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (down) Link.pressSerial = serial;
    if (down == Link.pen.buttonDown) return;
    Link.pen.buttonDown = down;
    Pen(Link.pen.pointerSurface, down ? PenAction::Down : PenAction::Up, Link.pen.x, Link.pen.y);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener PointerListener = {PointerEnter,  PointerLeave,      PointerMotion,   PointerButton,
                                             PointerAxis,   PointerFrame,      PointerAxisSource, PointerAxisStop,
                                             PointerAxisDiscrete, nullptr};  // axis_value120 comes from version 8 on

// Touch: the first finger down is the pen until it lifts; the others are ignored.
void TouchDown(void*, wl_touch*, uint32_t serial, uint32_t, wl_surface* surface, int32_t id, wl_fixed_t x,
               wl_fixed_t y) {
    if (Link.pen.touching) return;
    Link.pressSerial = serial;
    Link.pen.touching = true;
    Link.pen.touchId = id;
    Link.pen.touchSurface = surface;
    Link.pen.x = wl_fixed_to_double(x);
    Link.pen.y = wl_fixed_to_double(y);
    Pen(surface, PenAction::Down, Link.pen.x, Link.pen.y);
}
void TouchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t id) {
    if (!Link.pen.touching || id != Link.pen.touchId) return;
    Link.pen.touching = false;
    Pen(Link.pen.touchSurface, PenAction::Up, Link.pen.x, Link.pen.y);
}
void TouchMotion(void*, wl_touch*, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
    if (!Link.pen.touching || id != Link.pen.touchId) return;
    Link.pen.x = wl_fixed_to_double(x);
    Link.pen.y = wl_fixed_to_double(y);
    Pen(Link.pen.touchSurface, PenAction::Move, Link.pen.x, Link.pen.y);
}
void TouchFrame(void*, wl_touch*) {}
void TouchCancel(void*, wl_touch*) {
    // The compositor took the touch over: the pen lifts where it was.
    if (Link.pen.touching) Pen(Link.pen.touchSurface, PenAction::Up, Link.pen.x, Link.pen.y);
    Link.pen.touching = false;
}
void TouchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void TouchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}
const wl_touch_listener TouchListener = {TouchDown,  TouchUp,     TouchMotion,     TouchFrame,
                                         TouchCancel, TouchShape, TouchOrientation};

// Pointers, touch screens and seats are let go with release where the
// compositor knows it (version 3 on, 5 for the seat).
void ReleasePointer(wl_pointer* pointer) {
    wl_proxy_get_version(reinterpret_cast<wl_proxy*>(pointer)) >= 3 ? wl_pointer_release(pointer) : wl_pointer_destroy(pointer);
}
void ReleaseTouch(wl_touch* touch) {
    wl_proxy_get_version(reinterpret_cast<wl_proxy*>(touch)) >= 3 ? wl_touch_release(touch) : wl_touch_destroy(touch);
}

void SeatCapabilities(void*, wl_seat* seat, uint32_t capabilities) {
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;
    if (pointer && Link.pen.pointer == nullptr) {
        Link.pen.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(Link.pen.pointer, &PointerListener, nullptr);
    } else if (!pointer && Link.pen.pointer != nullptr) {
        ReleasePointer(Link.pen.pointer);
        Link.pen.pointer = nullptr;
        Link.pen.pointerSurface = nullptr;
        Link.pen.buttonDown = false;
    }
    if (touch && Link.pen.touch == nullptr) {
        Link.pen.touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(Link.pen.touch, &TouchListener, nullptr);
    } else if (!touch && Link.pen.touch != nullptr) {
        ReleaseTouch(Link.pen.touch);
        Link.pen.touch = nullptr;
        Link.pen.touching = false;
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

void OutputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t transform) {
    static_cast<OutputState*>(data)->transform = transform;
}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<OutputState*>(data);
    output->modeWidth = width;
    output->modeHeight = height;
}
// The panel's output takes the size and scale its output has now.
void TakeOutputSize(const OutputState& output) {
    const int scale = output.scale > 0 ? output.scale : 1;
    if (output.width == Link.globals.outputWidth && output.height == Link.globals.outputHeight &&
        scale == Link.globals.outputScale)
        return;
    Link.globals.outputWidth = output.width;
    Link.globals.outputHeight = output.height;
    Link.globals.outputScale = scale;
    if (Link.started && Link.outputHandler) Link.outputHandler();
}
// The output's size in surface pixels: its mode turned and scaled down.
void OutputDone(void* data, wl_output*) {
    auto* output = static_cast<OutputState*>(data);
    const bool turned = output->transform == WL_OUTPUT_TRANSFORM_90 || output->transform == WL_OUTPUT_TRANSFORM_270 ||
                        output->transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
                        output->transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
    const int scale = output->scale > 0 ? output->scale : 1;
    output->width = (turned ? output->modeHeight : output->modeWidth) / scale;
    output->height = (turned ? output->modeWidth : output->modeHeight) / scale;
    if (output->output == Link.globals.output) TakeOutputSize(*output);
}
void OutputScale(void* data, wl_output*, int32_t factor) { static_cast<OutputState*>(data)->scale = factor; }
void OutputName(void* data, wl_output*, const char* name) { static_cast<OutputState*>(data)->name = name ? name : ""; }
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener OutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale, OutputName,
                                           OutputDescription};

void ReleaseOutput(wl_output* output) {
    wl_proxy_get_version(reinterpret_cast<wl_proxy*>(output)) >= 3 ? wl_output_release(output) : wl_output_destroy(output);
}

// The compositor checks that the client still answers.
void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener WmBaseListener = {WmBasePing};

template <typename Proxy>
Proxy* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
    return static_cast<Proxy*>(wl_registry_bind(registry, name, interface, offered < wanted ? offered : wanted));
}

void RegistryGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    WaylandGlobals& g = Link.globals;
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && g.compositor == nullptr) {
        if (version >= CompositorVersion)
            g.compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, CompositorVersion);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && g.shm == nullptr) {
        g.shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && g.seat == nullptr) {
        g.seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, SeatVersion);
        wl_seat_add_listener(g.seat, &SeatListener, nullptr);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        if (version >= OutputVersion) {
            auto output = std::make_unique<OutputState>();
            output->global = name;
            output->output = Bind<wl_output>(registry, name, &wl_output_interface, version, NamedOutputVersion);
            wl_output_add_listener(output->output, &OutputListener, output.get());
            if (g.output == nullptr) g.output = output->output;
            Link.outputs.push_back(std::move(output));
        }
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && g.wmBase == nullptr) {
        g.wmBase = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, WmBaseVersion);
        xdg_wm_base_add_listener(g.wmBase, &WmBaseListener, nullptr);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && g.layerShell == nullptr) {
        g.layerShell = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version,
                                                 LayerShellVersion);
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
               g.keyboardManager == nullptr) {
        g.keyboardManager = Bind<zwp_virtual_keyboard_manager_v1>(
            registry, name, &zwp_virtual_keyboard_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, zwp_input_method_manager_v2_interface.name) == 0 &&
               g.inputMethodManager == nullptr) {
        g.inputMethodManager = Bind<zwp_input_method_manager_v2>(
            registry, name, &zwp_input_method_manager_v2_interface, version, 1);
    }
}
// An output unplugged: a panel that docked on it is left to the compositor's choice.
void RegistryGlobalRemove(void*, wl_registry*, uint32_t name) {
    for (auto output = Link.outputs.begin(); output != Link.outputs.end(); ++output) {
        if ((*output)->global != name) continue;
        if (Link.globals.output == (*output)->output) Link.globals.output = nullptr;
        ReleaseOutput((*output)->output);
        Link.outputs.erase(output);
        return;
    }
}
const wl_registry_listener RegistryListener = {RegistryGlobal, RegistryGlobalRemove};

// The compositor went away or refused a request: nothing the host shows or
// types can go on.
void ConnectionBroken() {
    const int error = wl_display_get_error(Link.globals.display);
    std::fprintf(stderr, "input-panel-host: the Wayland connection broke (%s)\n", std::strerror(error));
    if (Link.notifier) Link.notifier->setEnabled(false);
    QCoreApplication::exit(1);
}

void ReadEvents() {
    wl_display* display = Link.globals.display;
    if (wl_display_prepare_read(display) == 0) {
        if (wl_display_read_events(display) != 0) return ConnectionBroken();
    }
    if (wl_display_dispatch_pending(display) < 0) ConnectionBroken();
}

// Before Qt's loop sleeps, what was read is handled and what was asked is sent.
void BeforeBlocking() {
    wl_display* display = Link.globals.display;
    if (display == nullptr || wl_display_get_error(display) != 0) return;
    if (wl_display_dispatch_pending(display) < 0 || (wl_display_flush(display) < 0 && errno != EAGAIN))
        ConnectionBroken();
}

void Destroy() {
    WaylandGlobals& g = Link.globals;
    delete Link.notifier;
    QObject::disconnect(Link.beforeBlocking);
    if (Link.pen.pointer) ReleasePointer(Link.pen.pointer);
    if (Link.pen.touch) ReleaseTouch(Link.pen.touch);
    if (g.layerShell) zwlr_layer_shell_v1_destroy(g.layerShell);
    if (g.keyboardManager) zwp_virtual_keyboard_manager_v1_destroy(g.keyboardManager);
    if (g.inputMethodManager) zwp_input_method_manager_v2_destroy(g.inputMethodManager);
    if (g.wmBase) xdg_wm_base_destroy(g.wmBase);
    for (const auto& output : Link.outputs) ReleaseOutput(output->output);
    if (g.seat) {
        wl_proxy_get_version(reinterpret_cast<wl_proxy*>(g.seat)) >= 5 ? wl_seat_release(g.seat) : wl_seat_destroy(g.seat);
    }
    if (g.shm) wl_shm_destroy(g.shm);
    if (g.compositor) wl_compositor_destroy(g.compositor);
    if (Link.registry) wl_registry_destroy(Link.registry);
    if (g.display) {
        wl_display_flush(g.display);
        wl_display_disconnect(g.display);
    }
    const PenHandler pen = Link.penHandler;
    const OutputHandler output = Link.outputHandler;
    Link = Connection();
    Link.penHandler = pen;
    Link.outputHandler = output;
}

}  // namespace

bool ConnectWayland(std::string& error) {
    if (Link.users > 0) {
        ++Link.users;
        return true;
    }
    const char* name = std::getenv("WAYLAND_DISPLAY");
    Link.globals.display = wl_display_connect(nullptr);
    if (Link.globals.display == nullptr) {
        error = std::string("cannot connect to the Wayland display \"") + (name ? name : "") + "\"";
        return false;
    }
    Link.registry = wl_display_get_registry(Link.globals.display);
    wl_registry_add_listener(Link.registry, &RegistryListener, nullptr);
    // The globals, then what they say of themselves (the output's mode, the seat's devices).
    if (wl_display_roundtrip(Link.globals.display) < 0 || wl_display_roundtrip(Link.globals.display) < 0) {
        error = "the Wayland compositor broke the connection at once";
        Destroy();
        return false;
    }
    Link.started = true;
    Link.users = 1;
    Link.notifier = new QSocketNotifier(wl_display_get_fd(Link.globals.display), QSocketNotifier::Read);
    QObject::connect(Link.notifier, &QSocketNotifier::activated, ReadEvents);
    Link.beforeBlocking =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, BeforeBlocking);
    return true;
}

void DisconnectWayland() {
    if (Link.users == 0 || --Link.users > 0) return;
    Destroy();
}

const WaylandGlobals& Wayland() { return Link.globals; }

void FlushWayland() {
    if (Link.globals.display) wl_display_flush(Link.globals.display);
}

bool RoundTripWayland() { return Link.globals.display && wl_display_roundtrip(Link.globals.display) >= 0; }

bool ChooseWaylandOutput(const std::string& name, std::string& names) {
    names.clear();
    for (const auto& output : Link.outputs) {
        if (output->name == name) {
            Link.globals.output = output->output;
            TakeOutputSize(*output);
            return true;
        }
        if (output->name.empty()) continue;
        names += (names.empty() ? "" : ", ") + output->name;
    }
    return false;
}

std::uint32_t WaylandPressSerial() { return Link.pressSerial; }

void SetPenHandler(PenHandler handler) { Link.penHandler = handler; }
void SetOutputHandler(OutputHandler handler) { Link.outputHandler = handler; }

std::uint32_t WaylandTime() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}
