/*
 * Keeps one Wayland connection in a file-wide record that opening fills, typing uses and closing
 * empties. Opening collects the seat and the keyboard manager from the registry's announcements,
 * creates a virtual keyboard from the two and uploads the keymap. Typing then sends bare key
 * codes, which mean something only through that keymap, so a successful open has to come first. A
 * failed open closes whatever it had got.
 */
#include "bench/bare_wayland.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>

#include "protocols/virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

// The keymap: 'e' on its US key (evdev 18), 'é' on the last key (evdev 247).
const char* const Keymap =
    "xkb_keymap {\n"
    "xkb_keycodes \"bare\" { minimum = 8; maximum = 255; <I26> = 26; <I255> = 255; };\n"
    "xkb_types \"bare\" { type \"ONE_LEVEL\" { modifiers = none; level_name[Level1] = \"Any\"; }; };\n"
    "xkb_compatibility \"bare\" { };\n"
    "xkb_symbols \"bare\" { key <I26> { [ e ] }; key <I255> { [ eacute ] }; };\n"
    "};\n";
// XKB key codes are the evdev codes plus 8: 18 + 8 = 26 and 247 + 8 = 255, the <I26> and <I255> of
// the keymap. Change both places together.
constexpr std::uint32_t KeyOfE = 18, KeyOfEAcute = 247;

struct Bare {
    wl_display* display = nullptr;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::uint32_t time = 0;
};
Bare Connection;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    // The first seat announced is kept and later ones are ignored.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && Connection.seat == nullptr) {
        Connection.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        Connection.manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener RegistryListener = {Global, GlobalRemove};

// The keymap in a memory file with its terminating null, as keymaps are read.
bool GiveKeymap() {
    const std::size_t size = std::strlen(Keymap) + 1;
    const int fd = memfd_create("bare-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, Keymap, size) == static_cast<ssize_t>(size);
    if (written) zwp_virtual_keyboard_v1_keymap(Connection.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
    // libwayland duplicates the descriptor when it queues the request, so this copy can be closed
    // before the round trip sends it.
    close(fd);
    return written && wl_display_roundtrip(Connection.display) >= 0;
}

}  // namespace

bool OpenBareWayland(const char* socket) {
    CloseBareWayland();
    Connection.display = wl_display_connect(socket);
    if (Connection.display == nullptr) return false;
    wl_registry* registry = wl_display_get_registry(Connection.display);
    wl_registry_add_listener(registry, &RegistryListener, nullptr);
    // The listener runs only while events are dispatched; this round trip delivers the
    // announcements, so seat and manager are settled before the check below.
    wl_display_roundtrip(Connection.display);
    wl_registry_destroy(registry);
    if (Connection.seat == nullptr || Connection.manager == nullptr) {
        CloseBareWayland();
        return false;
    }
    Connection.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(Connection.manager, Connection.seat);
    if (!GiveKeymap()) {
        CloseBareWayland();
        return false;
    }
    return true;
}

bool TypeBareWaylandText(const std::u32string& text) {
    for (const char32_t ch : text) {
        if (ch != U'e' && ch != U'\u00E9') return false;
        const std::uint32_t key = ch == U'e' ? KeyOfE : KeyOfEAcute;
        // The counter stands in for a clock: the first character gets times 1 and 2, the next 3
        // and 4, so they rise across calls until a close resets them.
        zwp_virtual_keyboard_v1_key(Connection.keyboard, ++Connection.time, key, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(Connection.keyboard, ++Connection.time, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    return wl_display_roundtrip(Connection.display) >= 0;
}

void CloseBareWayland() {
    // The proxies go before the display they belong to, and the reset record makes a second close,
    // or one before any open, do nothing.
    if (Connection.keyboard) zwp_virtual_keyboard_v1_destroy(Connection.keyboard);
    if (Connection.manager) zwp_virtual_keyboard_manager_v1_destroy(Connection.manager);
    if (Connection.seat) wl_seat_destroy(Connection.seat);
    if (Connection.display) wl_display_disconnect(Connection.display);
    Connection = Bare();
}
