/*
 * Runs programs on an X server of the test's own and lets a test see and drive them as a user
 * would. SetUp prepares the store and environment that the programs inherit, starts the server and
 * window manager through session_, and then opens display_, the connection the window and input
 * helpers share. Windows are found by title and described from their properties, and input is
 * faked through the XTest extension. Panel keys are located by running the keyboard code in this
 * process, and glossary results are read from the store, not from the screen.
 */
#include "tests/desktop/desktop_fixture.h"

#include "platform/input_methods.h"
#include "settings/parameters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "glossary/glossary_store.h"
#include "keyboard/key_actions.h"
#include "platform/text.h"

// Last: Xlib's macros.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// Searches the tree below `parent` (the window manager's frames hold the clients).
Window FindByTitle(Display* display, Window parent, const std::string& title) {
    // Searches depth first and returns the first viewable window with exactly this title, or 0 if
    // there is none or the query fails. A window that is not viewable is passed over, so a closed
    // dialog that still exists counts as gone.
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && title == name &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            found = children[i];
        }
        if (name) XFree(name);
        if (found == 0) found = FindByTitle(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

// Reads at most 64 items. Xlib hands over 32-bit items as an array of C longs, even where a long
// has 64 bits, hence the cast. A missing property or one of another type still reports Success but
// brings no items, so an empty result counts as failure.
bool LongsOf(Display* display, Window window, const char* property, Atom type, std::vector<long>& values) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    values.clear();
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, type, &actual,
                           &format, &count, &left, &data) != Success) {
        return false;
    }
    for (unsigned long i = 0; data && i < count; ++i) values.push_back(reinterpret_cast<long*>(data)[i]);
    if (data) XFree(data);
    return !values.empty();
}

// A window may go between finding it and asking of it: no error ends the test.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void DesktopTest::SetUp() {
    DeviceTest::SetUp();
    // The programs' windows listen in a socket folder of this test's own.
    const std::string runtime = std::filesystem::path(root_).parent_path().string() + "/run";
    // Must exist before a program starts, since the programs take the folder from the environment
    // set on the next line.
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The hosts start with the keyboard installed and current, as the installer leaves it.
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, TaporaKeyboardName, INPUT_LIBRARY_PATH));
    ASSERT_TRUE(SetCurrentInputMethod(CLSID_TaporaKeyboard));
    std::string why;
    // A skip returns from SetUp at once and display_ is not opened, but TearDown still runs; that
    // is why it checks the pointer.
    if (!session_.StartX(ScreenWidth, ScreenHeight, why) || !session_.StartWindowManager(why)) GTEST_SKIP() << why;
    // This process stays offscreen; the programs it starts show on the X server.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt on a real X server leaves a block of the D-Bus library behind at exit.
    setenv("LSAN_OPTIONS", "suppressions=" DISPLAY_LEAKS_SUPPRESSIONS, 1);
    // A null name means the server named by DISPLAY, so the connection can be made only once the
    // server is running.
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    XSetErrorHandler(IgnoreError);
}

void DesktopTest::TearDown() {
    // The connection is closed before the server stops; Xlib ends the process when it finds its
    // server gone.
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    session_.Stop();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("LSAN_OPTIONS");
    DeviceTest::TearDown();
}

// Up to 30 seconds: a loaded machine starts a sanitized host slowly.
bool DesktopTest::WaitForWindow(const std::string& title, ClientWindow& found) {
    // 1500 tries 20 ms apart make the 30 seconds. The pause is in the loop header, so a try that
    // ends in continue waits as well.
    for (int tries = 0; tries < 1500; ++tries, usleep(20000)) {
        const Window client = FindByTitle(display_, DefaultRootWindow(display_), title);
        std::vector<long> extents;
        if (client == 0) continue;
        // A window manager says how it framed a window; a frameless one has no extents.
        const bool framed = LongsOf(display_, client, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents) && extents.size() == 4;
        XWindowAttributes attributes;
        Window child = 0;
        if (!XGetWindowAttributes(display_, client, &attributes)) continue;
        found.id = client;
        // A framed client's own position is relative to its frame, so its corner is translated to
        // the root window to get screen coordinates.
        XTranslateCoordinates(display_, client, DefaultRootWindow(display_), 0, 0, &found.x, &found.y, &child);
        found.width = attributes.width;
        found.height = attributes.height;
        if (framed) {
            // The property lists left, right, top and bottom, in that order.
            found.frameLeft = extents[0];
            found.frameRight = extents[1];
            found.frameTop = extents[2];
            found.frameBottom = extents[3];
        }
        // Wait for the window to settle where the window manager put it.
        usleep(100000);
        XGetWindowAttributes(display_, client, &attributes);
        // Position and size are read again after the pause. If either has changed, the window is
        // still being placed and the next try starts over.
        int x = 0, y = 0;
        XTranslateCoordinates(display_, client, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        if (x == found.x && y == found.y && attributes.width == found.width && attributes.height == found.height)
            return true;
    }
    return false;
}

// Gives up after 250 tries 20 ms apart, about 5 seconds.
bool DesktopTest::WaitForNoWindow(const std::string& title) {
    for (int tries = 0; tries < 250; ++tries, usleep(20000)) {
        if (FindByTitle(display_, DefaultRootWindow(display_), title) == 0) return true;
    }
    return false;
}

std::vector<std::string> DesktopTest::AllowedActions(unsigned long client) {
    std::vector<long> atoms;
    std::vector<std::string> names;
    // The property holds atoms, which are numbers given out by the server, so each is turned into
    // its name for comparing. A window without the property gives an empty list.
    LongsOf(display_, client, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM, atoms);
    for (long atom : atoms) {
        char* name = XGetAtomName(display_, static_cast<Atom>(atom));
        if (name) names.push_back(name);
        if (name) XFree(name);
    }
    return names;
}

std::vector<long> DesktopTest::MotifHints(unsigned long client) {
    std::vector<long> hints;
    // This property's type is an atom of the same name, so it has to be looked up and has no ready
    // constant like XA_ATOM.
    const Atom type = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
    LongsOf(display_, client, "_MOTIF_WM_HINTS", type, hints);
    return hints;
}

unsigned long DesktopTest::ActiveWindow() {
    std::vector<long> active;
    return LongsOf(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW, active)
               ? static_cast<Window>(active[0])
               : 0;
}

std::vector<unsigned long> DesktopTest::Stacking() {
    std::vector<long> clients;
    // The window manager lists the windows from bottom to top, so a later place means nearer the
    // front.
    LongsOf(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW, clients);
    return std::vector<unsigned long>(clients.begin(), clients.end());
}

void DesktopTest::Click(int x, int y) {
    // The -1 stands for the screen the pointer is already on. The pointer has to move first,
    // because the button events carry no position.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    usleep(150000);  // the programs take each click before the next
}

void DesktopTest::Key(const char* keysym) {
    // Just the key itself is pressed, without Shift, so the name of a capital types the small
    // letter.
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
    usleep(150000);
}

std::vector<KeyDescription> DesktopTest::PanelKeys() {
    // The options are read first so that the keyboard started here lays out its keys by the stored
    // settings, as the host's does.
    ReadAllOptions();
    StartKeyboard();
    std::vector<KeyDescription> keys = DescribeKeys();
    StopKeyboard();
    return keys;
}

void DesktopTest::ClickKey(const ClientWindow& panel, const std::u16string& name) {
    for (const KeyDescription& key : PanelKeys()) {
        if (key.name != name) continue;
        // Key positions are relative to the panel, so the panel's place on the screen is added.
        Click(panel.x + key.downX, panel.y + key.downY);
        return;
    }
    ADD_FAILURE() << "no key " << Utf16ToUtf8(name);
}

std::vector<std::string> DesktopTest::GlossaryEntries() {
    std::vector<std::string> entries;
    // A glossary that cannot be opened gives the same empty list as one without entries.
    if (!OpenGlossary()) return entries;
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    // FirstEntry and NextEntry move a position that ReadEntry reads from, and an id of 0 ends the
    // walk.
    for (EntryId id = FirstEntry(); id != 0; id = NextEntry()) {
        ReadEntry(shortForm, expansion);
        entries.push_back(Utf16ToUtf8(shortForm) + "=" + Utf16ToUtf8(expansion));
    }
    CloseGlossary();
    return entries;
}

void DesktopTest::EmptyGlossary() {
    if (!OpenGlossary()) return;
    DeleteAllEntries();
    CloseGlossary();
}
