// The host's own connection to the Wayland compositor, beside Qt (which draws
// the host's windows offscreen): the globals the panel and the typing need,
// the seat's pen input, and the compositor's events read in Qt's event loop.
// Process-wide, user-interface thread only.
#pragma once
#include <cstdint>
#include <string>

struct wl_display;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_input_method_manager_v2;
struct xdg_wm_base;

struct WaylandGlobals {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;  // the one the panel docks on: the first the compositor named, or the chosen one
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwp_input_method_manager_v2* inputMethodManager = nullptr;  // null when the compositor has no input methods
    xdg_wm_base* wmBase = nullptr;  // for popups; null when the compositor has no xdg-shell
    int outputWidth = 0;  // that output's size in surface pixels; 0 while unknown
    int outputHeight = 0;
    int outputScale = 1;  // the output's pixels per surface pixel
};

// What the pen did on one of the host's surfaces, from the seat's pointer
// (its left button) or its touch screen (the first finger).
enum class PenAction { Down, Move, Up };
using PenHandler = void (*)(wl_surface* surface, PenAction action, double x, double y);
// The output's size changed after the connection was made.
using OutputHandler = void (*)();

// Connects to the session's compositor (each call adds a user of the one
// connection) and learns its globals and its output's size. False with the
// reason in `error`.
[[nodiscard]] bool ConnectWayland(std::string& error);
// The last user gone, the connection is closed.
void DisconnectWayland();

const WaylandGlobals& Wayland();

// Sends the requests made so far.
void FlushWayland();
// Makes the output named `name` (wl_output's name, e.g. "HDMI-A-1") the one
// the panel docks on. False when no output has that name, with the names of
// those there are in `names` (", " between them; empty when none has a name).
bool ChooseWaylandOutput(const std::string& name, std::string& names);

// Waits for the compositor to have handled every request made so far, its
// answers dispatched; false when the connection is broken.
[[nodiscard]] bool RoundTripWayland();

void SetPenHandler(PenHandler handler);
void SetOutputHandler(OutputHandler handler);

// The serial of the seat's last press (pointer button or touch), which a popup
// that takes the pointer names; 0 before any.
std::uint32_t WaylandPressSerial();

// Milliseconds of a clock of the process's own, for the events it sends.
std::uint32_t WaylandTime();
