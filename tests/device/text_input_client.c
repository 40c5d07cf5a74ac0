/* A Wayland application with one text field that speaks zwp_text_input_v3:
 * a plain xdg toplevel, white, which takes the keyboard focus when the
 * compositor gives it. The field's text before its caret and its content
 * purpose are exactly what the test says on standard input:
 *   text TEXT        the field holds TEXT (UTF-8, to the line's end), the caret after it
 *   caret N          the caret told at byte N of the text instead (even a wrong one)
 *   purpose N        content purpose N (zwp_text_input_v3.content_purpose), no hints
 *   enable           the field wants the input method (again), telling its state
 *   disable          the field lets it go
 * It writes what it receives, one line per event, to the file named on its
 * command line:
 *   enter / leave    the text input's focus came or went
 *   preedit TEXT     a pre-edit string
 *   delete B A       delete_surrounding_text's byte counts
 *   commit TEXT      a commit string
 *   text TEXT        the field's text after every done that changed it
 *   key CODE         a key pressed on the seat's keyboard (evdev code)
 * Characters outside printable ASCII are written as \u{HEX}. After each done
 * the field tells the input method its new text, as an editor would; it
 * tells its text and purpose with every enable, empty at first. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "protocols/text-input-unstable-v3-client-protocol.h"
#include "protocols/xdg-shell-client-protocol.h"

enum { Width = 320, Height = 120, TextBytes = 4000 };

static struct {
    FILE* record;
    struct wl_display* display;
    struct wl_compositor* compositor;
    struct wl_shm* shm;
    struct wl_seat* seat;
    struct wl_keyboard* keyboard;
    struct xdg_wm_base* wmBase;
    struct zwp_text_input_manager_v3* manager;
    struct zwp_text_input_v3* input;
    struct wl_surface* surface;
    struct wl_buffer* buffer;
    int entered;
    int enabled;
    char text[TextBytes + 1]; /* the field: all of it lies before the caret */
    unsigned purpose;
    int caret; /* told instead of the text's end, when not -1 */
    /* What the input method sent since the last done. */
    char commit[TextBytes + 1];
    int committed;
    unsigned deleteBefore, deleteAfter;
} App;

/* The UTF-8 text as the record writes it. */
static void WriteEscaped(const char* text) {
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        unsigned ch = *p;
        int more = ch >= 0xF0 ? 3 : ch >= 0xE0 ? 2 : ch >= 0xC0 ? 1 : 0;
        if (more) ch &= 0x3F >> more;
        ++p;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more, ++p) ch = (ch << 6) | (*p & 0x3F);
        if (ch > 0x20 && ch < 0x7F && ch != '\\')
            fputc((int)ch, App.record);
        else
            fprintf(App.record, "\\u{%x}", ch);
    }
}

static void Record(const char* what, const char* text) {
    fprintf(App.record, "%s", what);
    if (text) {
        fputc(' ', App.record);
        WriteEscaped(text);
    }
    fputc('\n', App.record);
    fflush(App.record);
}

/* At most `room` bytes of `text`, and a terminator. */
static void CopyText(char* to, const char* text, size_t room) {
    size_t length = strlen(text);
    if (length > room) length = room;
    memmove(to, text, length);
    to[length] = 0;
}

/* The field's state, as an editor tells it after every change. */
static void SendState(unsigned cause) {
    const int caret = App.caret >= 0 ? App.caret : (int)strlen(App.text);
    zwp_text_input_v3_set_surrounding_text(App.input, App.text, caret, caret);
    zwp_text_input_v3_set_text_change_cause(App.input, cause);
    zwp_text_input_v3_set_content_type(App.input, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE, App.purpose);
    zwp_text_input_v3_commit(App.input);
}

static void Enable(void) {
    if (!App.entered) return;
    App.enabled = 1;
    zwp_text_input_v3_enable(App.input);
    SendState(ZWP_TEXT_INPUT_V3_CHANGE_CAUSE_OTHER);
}

static void Enter(void* data, struct zwp_text_input_v3* input, struct wl_surface* surface) {
    (void)data, (void)input, (void)surface;
    App.entered = 1;
    Record("enter", NULL);
    Enable();
}
static void Leave(void* data, struct zwp_text_input_v3* input, struct wl_surface* surface) {
    (void)data, (void)surface;
    App.entered = 0;
    Record("leave", NULL);
    if (App.enabled) {
        zwp_text_input_v3_disable(input);
        zwp_text_input_v3_commit(input);
    }
    App.enabled = 0;
}
static void Preedit(void* data, struct zwp_text_input_v3* input, const char* text, int32_t begin, int32_t end) {
    (void)data, (void)input, (void)begin, (void)end;
    if (text && *text) Record("preedit", text);
}
static void CommitString(void* data, struct zwp_text_input_v3* input, const char* text) {
    (void)data, (void)input;
    CopyText(App.commit, text ? text : "", TextBytes);
    App.committed = 1;
}
static void DeleteSurrounding(void* data, struct zwp_text_input_v3* input, uint32_t before, uint32_t after) {
    (void)data, (void)input;
    App.deleteBefore = before;
    App.deleteAfter = after;
}
/* Deletion first, then the commit string at the caret. */
static void Done(void* data, struct zwp_text_input_v3* input, uint32_t serial) {
    (void)data, (void)input, (void)serial;
    if (App.deleteBefore == 0 && App.deleteAfter == 0 && !App.committed) return;
    if (App.deleteBefore || App.deleteAfter) {
        char counts[32];
        snprintf(counts, sizeof counts, "%u %u", App.deleteBefore, App.deleteAfter);
        fprintf(App.record, "delete %s\n", counts);
        size_t length = strlen(App.text);
        App.text[App.deleteBefore < length ? length - App.deleteBefore : 0] = 0;
    }
    if (App.committed) {
        Record("commit", App.commit);
        CopyText(App.text + strlen(App.text), App.commit, TextBytes - strlen(App.text));
    }
    Record("text", App.text);
    App.committed = 0;
    App.deleteBefore = App.deleteAfter = 0;
    if (App.enabled) SendState(ZWP_TEXT_INPUT_V3_CHANGE_CAUSE_INPUT_METHOD);
}
static const struct zwp_text_input_v3_listener InputListener = {Enter, Leave, Preedit, CommitString,
                                                               DeleteSurrounding, Done};

static void KeyMap(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd, uint32_t size) {
    (void)data, (void)keyboard, (void)format, (void)size;
    close(fd);
}
static void KeyEnter(void* data, struct wl_keyboard* k, uint32_t s, struct wl_surface* f, struct wl_array* keys) {
    (void)data, (void)k, (void)s, (void)f, (void)keys;
}
static void KeyLeave(void* data, struct wl_keyboard* k, uint32_t s, struct wl_surface* f) {
    (void)data, (void)k, (void)s, (void)f;
}
static void Key(void* data, struct wl_keyboard* k, uint32_t serial, uint32_t time, uint32_t key, uint32_t state) {
    (void)data, (void)k, (void)serial, (void)time;
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    fprintf(App.record, "key %u\n", key);
    fflush(App.record);
}
static void Modifiers(void* data, struct wl_keyboard* k, uint32_t s, uint32_t d, uint32_t la, uint32_t lo, uint32_t g) {
    (void)data, (void)k, (void)s, (void)d, (void)la, (void)lo, (void)g;
}
static void RepeatInfo(void* data, struct wl_keyboard* k, int32_t rate, int32_t delay) {
    (void)data, (void)k, (void)rate, (void)delay;
}
static const struct wl_keyboard_listener KeyboardListener = {KeyMap, KeyEnter, KeyLeave, Key, Modifiers, RepeatInfo};

static void WmPing(void* data, struct xdg_wm_base* base, uint32_t serial) {
    (void)data;
    xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener WmListener = {WmPing};

/* A white buffer, shown at every configure. */
static struct wl_buffer* WhiteBuffer(void) {
    const int stride = Width * 4, size = stride * Height;
    const int fd = memfd_create("text-input-client", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return NULL;
    void* pixels = mmap(NULL, (size_t)size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return NULL;
    memset(pixels, 0xFF, (size_t)size);
    munmap(pixels, (size_t)size);
    struct wl_shm_pool* pool = wl_shm_create_pool(App.shm, fd, size);
    struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, Width, Height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}
static void SurfaceConfigure(void* data, struct xdg_surface* surface, uint32_t serial) {
    (void)data;
    xdg_surface_ack_configure(surface, serial);
    wl_surface_attach(App.surface, App.buffer, 0, 0);
    wl_surface_damage(App.surface, 0, 0, Width, Height);
    wl_surface_commit(App.surface);
}
static const struct xdg_surface_listener SurfaceListener = {SurfaceConfigure};
static void ToplevelConfigure(void* data, struct xdg_toplevel* t, int32_t w, int32_t h, struct wl_array* s) {
    (void)data, (void)t, (void)w, (void)h, (void)s;
}
static void ToplevelClose(void* data, struct xdg_toplevel* toplevel) { (void)data, (void)toplevel; }
static const struct xdg_toplevel_listener ToplevelListener = {.configure = ToplevelConfigure, .close = ToplevelClose};

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    (void)data, (void)version;
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        App.compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        App.shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !App.seat)
        App.seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0)
        App.wmBase = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    else if (strcmp(interface, zwp_text_input_manager_v3_interface.name) == 0)
        App.manager = wl_registry_bind(registry, name, &zwp_text_input_manager_v3_interface, 1);
}
static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) { (void)data, (void)registry, (void)name; }
static const struct wl_registry_listener RegistryListener = {Global, GlobalRemove};

static void RunCommand(char* line) {
    if (strncmp(line, "text ", 5) == 0) {
        CopyText(App.text, line + 5, TextBytes);
        App.caret = -1;
        if (App.enabled) SendState(ZWP_TEXT_INPUT_V3_CHANGE_CAUSE_OTHER);
    } else if (strncmp(line, "purpose ", 8) == 0) {
        App.purpose = (unsigned)strtoul(line + 8, NULL, 10);
        if (App.enabled) SendState(ZWP_TEXT_INPUT_V3_CHANGE_CAUSE_OTHER);
    } else if (strncmp(line, "caret ", 6) == 0) {
        App.caret = (int)strtol(line + 6, NULL, 10);
        if (App.enabled) SendState(ZWP_TEXT_INPUT_V3_CHANGE_CAUSE_OTHER);
    } else if (strcmp(line, "enable") == 0) {
        Enable();
    } else if (strcmp(line, "disable") == 0 && App.enabled) {
        App.enabled = 0;
        zwp_text_input_v3_disable(App.input);
        zwp_text_input_v3_commit(App.input);
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: text_input_client FILE\n");
        return 2;
    }
    App.caret = -1;
    App.record = fopen(argv[1], "w");
    App.display = wl_display_connect(NULL);
    if (!App.record || !App.display) return 1;
    struct wl_registry* registry = wl_display_get_registry(App.display);
    wl_registry_add_listener(registry, &RegistryListener, NULL);
    wl_display_roundtrip(App.display);
    if (!App.compositor || !App.shm || !App.seat || !App.wmBase || !App.manager) {
        fprintf(stderr, "text_input_client: the compositor lacks a protocol it needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(App.wmBase, &WmListener, NULL);
    App.keyboard = wl_seat_get_keyboard(App.seat);
    wl_keyboard_add_listener(App.keyboard, &KeyboardListener, NULL);
    App.input = zwp_text_input_manager_v3_get_text_input(App.manager, App.seat);
    zwp_text_input_v3_add_listener(App.input, &InputListener, NULL);
    App.buffer = WhiteBuffer();
    App.surface = wl_compositor_create_surface(App.compositor);
    struct xdg_surface* surface = xdg_wm_base_get_xdg_surface(App.wmBase, App.surface);
    xdg_surface_add_listener(surface, &SurfaceListener, NULL);
    struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &ToplevelListener, NULL);
    xdg_toplevel_set_title(toplevel, "text input client");
    wl_surface_commit(App.surface);

    char pending[8192];
    size_t held = 0;
    for (;;) {
        while (wl_display_prepare_read(App.display) != 0) wl_display_dispatch_pending(App.display);
        wl_display_flush(App.display);
        struct pollfd ready[2] = {{wl_display_get_fd(App.display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            wl_display_cancel_read(App.display);
            if (errno == EINTR) continue;
            return 1;
        }
        if (ready[0].revents & POLLIN) {
            if (wl_display_read_events(App.display) < 0) return 1;
        } else {
            wl_display_cancel_read(App.display);
        }
        if (wl_display_dispatch_pending(App.display) < 0) return 1;
        if (ready[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t got = read(STDIN_FILENO, pending + held, sizeof pending - 1 - held);
            if (got <= 0) return 0;
            held += (size_t)got;
            pending[held] = 0;
            char* end;
            while ((end = strchr(pending, '\n')) != NULL) {
                *end = 0;
                RunCommand(pending);
                held -= (size_t)(end + 1 - pending);
                memmove(pending, end + 1, held + 1);
            }
            if (held == sizeof pending - 1) held = 0; /* a line too long for the test is dropped */
        }
    }
}
