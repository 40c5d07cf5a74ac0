#include "device/input-panel-host/desktop_back_end.h"

#include <cstdlib>

const DesktopBackEnd& DesktopOfEnvironment() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != 0 ? WaylandDesktop : X11Desktop;
}
