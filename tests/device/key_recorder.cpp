// An X application that takes the keyboard focus and writes what it receives,
// one line per event, to the file named on its command line:
//   ready                      the window is mapped and focused
//   press NAME TEXT            a KeyPress: keysym name, XLookupString text
//   release NAME               a KeyRelease
//   focus-out                  the focus went elsewhere
// Bytes of the text outside printable ASCII are written as \xHH.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {

void WriteText(FILE* out, const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte > 0x20 && byte < 0x7F && byte != '\\')
            std::fputc(byte, out);
        else
            std::fprintf(out, "\\x%02x", byte);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: key_recorder FILE\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    Display* display = XOpenDisplay(nullptr);
    if (out == nullptr || display == nullptr) {
        std::fprintf(stderr, "key_recorder: cannot open %s\n", out == nullptr ? argv[1] : "the display");
        return 1;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 200, 0, 0,
                                              WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, "key recorder");
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) break;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // Xlib starts XKB at its first key look-up and only then asks for the
    // map's change notices: done before any key comes, as an application's
    // toolkit does at start, a key code lent in the first burst of keys is
    // not looked up in a map older than its notice.
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbMapNotify, XkbAllMapComponentsMask, XkbAllMapComponentsMask);
    XSync(display, False);
    std::fprintf(out, "ready\n");
    std::fflush(out);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
        } else if (event.type == KeyPress || event.type == KeyRelease) {
            char text[32];
            KeySym keysym = NoSymbol;
            const int length = XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
            const char* name = XKeysymToString(keysym);
            std::fprintf(out, "%s %s", event.type == KeyPress ? "press" : "release", name ? name : "NoSymbol");
            if (event.type == KeyPress && length > 0) {
                std::fputc(' ', out);
                WriteText(out, text, length);
            }
            std::fputc('\n', out);
        } else if (event.type == FocusOut && event.xfocus.mode == NotifyNormal) {
            std::fprintf(out, "focus-out\n");
        }
        std::fflush(out);
    }
}
