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

struct WaylandGlobals {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;  // the first the compositor named
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    int outputWidth = 0;  // the output's size in surface pixels; 0 while unknown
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
bool ConnectWayland(std::string& error);
// The last user gone, the connection is closed.
void DisconnectWayland();

const WaylandGlobals& Wayland();

// Sends the requests made so far.
void FlushWayland();
// Waits for the compositor to have handled every request made so far, its
// answers dispatched; false when the connection is broken.
bool RoundTripWayland();

void SetPenHandler(PenHandler handler);
void SetOutputHandler(OutputHandler handler);

// Milliseconds of a clock of the process's own, for the events it sends.
std::uint32_t WaylandTime();
