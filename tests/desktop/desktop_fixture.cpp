#include "tests/desktop/desktop_fixture.h"

#include "platform/input_methods.h"
#include "settings/parameters.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "glossary/glossary_store.h"
#include "keyboard/key_actions.h"
#include "platform/text.h"
#include "tests/support/glossary_fixture.h"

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

// Whether the window manager has taken `client`: it sets WM_STATE once it
// has framed and placed it.
bool Managed(Display* display, Window client) {
    std::vector<long> state;
    return LongsOf(display, client, "WM_STATE", XInternAtom(display, "WM_STATE", False), state) &&
           state[0] == NormalState;
}

// The mapped pop-up of a program: an override-redirect child of the root
// with a WM_CLASS (the window manager's own have none).
Window FindPopup(Display* display) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        XClassHint hint = {};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable && XGetClassHint(display, children[i], &hint)) {
            if (hint.res_name && *hint.res_name) found = children[i];
        }
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    if (children) XFree(children);
    return found;
}

// Where `client` lies now, and its frame.
ClientWindow Measure(Display* display, Window client) {
    ClientWindow window;
    window.id = client;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, client, &attributes)) return window;
    Window child = 0;
    XTranslateCoordinates(display, client, DefaultRootWindow(display), 0, 0, &window.x, &window.y, &child);
    window.width = attributes.width;
    window.height = attributes.height;
    // A window manager says how it framed a window; a frameless one has no extents.
    std::vector<long> extents;
    if (LongsOf(display, client, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents) && extents.size() == 4) {
        window.frameLeft = extents[0];
        window.frameRight = extents[1];
        window.frameTop = extents[2];
        window.frameBottom = extents[3];
    }
    return window;
}

// A window may go between finding it and asking of it: no error ends the test.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void DesktopTest::SetUp() {
    DeviceTest::SetUp();
    // The programs' windows listen in a socket folder of this test's own.
    const std::string runtime = std::filesystem::path(root_).parent_path().string() + "/run";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The hosts start with the keyboard installed and current, as the installer leaves it.
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, TaporaKeyboardName, INPUT_LIBRARY_PATH));
    ASSERT_TRUE(SetCurrentInputMethod(CLSID_TaporaKeyboard));
    std::string why;
    bool missing = false;
    if (!session_.StartX(ScreenWidth, ScreenHeight, why, missing) || !session_.StartWindowManager(why, missing)) {
        if (missing) GTEST_SKIP() << why;
        FAIL() << why;
    }
    // This process stays offscreen; the programs it starts show on the X server.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Qt on a real X server leaves a block of the D-Bus library behind at exit.
    setenv("LSAN_OPTIONS", "suppressions=" DISPLAY_LEAKS_SUPPRESSIONS, 1);
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    XSetErrorHandler(IgnoreError);
}

void DesktopTest::TearDown() {
    if (display_ && witness_) XDestroyWindow(display_, witness_);
    witness_ = 0;
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    session_.Stop();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("LSAN_OPTIONS");
    DeviceTest::TearDown();
}

bool DesktopTest::WaitForWindow(const std::string& title, ClientWindow& found,
                                const std::function<bool(const ClientWindow&)>& placed) {
    return WaitUntil([&] {
        const Window client = FindByTitle(display_, DefaultRootWindow(display_), title);
        if (client == 0 || !Managed(display_, client)) return false;
        found = Measure(display_, client);
        return !placed || placed(found);
    });
}

ClientWindow DesktopTest::Remeasured(const ClientWindow& window) { return Measure(display_, window.id); }

bool DesktopTest::WaitForNoWindow(const std::string& title) {
    return WaitUntil([&] { return FindByTitle(display_, DefaultRootWindow(display_), title) == 0; });
}

bool DesktopTest::WaitForFocus(const ClientWindow& window) {
    return WaitUntil([&] { return ActiveWindow() == window.id; });
}

bool DesktopTest::WaitForDockedPanel(ClientWindow& panel) {
    return WaitForWindow("Input Panel", panel, [this](const ClientWindow& shown) {
        std::vector<long> current;
        LongsOf(display_, DefaultRootWindow(display_), "_NET_CURRENT_DESKTOP", XA_CARDINAL, current);
        const int workspace = current.empty() ? 0 : static_cast<int>(current[0]);
        return shown.width == PanelWidth && shown.x == (ScreenWidth - PanelWidth) / 2 &&
               shown.y + shown.height == ScreenHeight && WorkArea(workspace).bottom == shown.y;
    });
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

long DesktopTest::WorkspaceOf(unsigned long client) {
    std::vector<long> workspace;
    if (!LongsOf(display_, client, "_NET_WM_DESKTOP", XA_CARDINAL, workspace)) return -1;
    return static_cast<long>(static_cast<unsigned long>(workspace[0]) & 0xFFFFFFFFul);
}

ScreenRect DesktopTest::WorkArea(int workspace) {
    std::vector<long> areas;
    LongsOf(display_, DefaultRootWindow(display_), "_NET_WORKAREA", XA_CARDINAL, areas);
    const size_t at = static_cast<size_t>(workspace) * 4;
    if (areas.size() < at + 4) return ScreenRect{};
    return ScreenRect{areas[at], areas[at + 1], areas[at] + areas[at + 2], areas[at + 1] + areas[at + 3]};
}

void DesktopTest::AskWindowManager(unsigned long window, const char* message, std::initializer_list<long> data) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, message, False);
    event.xclient.format = 32;
    int at = 0;
    for (long value : data) event.xclient.data.l[at++] = value;
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
}

void DesktopTest::Activate(const ClientWindow& window) {
    constexpr long FromAPager = 2;
    AskWindowManager(window.id, "_NET_ACTIVE_WINDOW", {FromAPager, CurrentTime});
}

bool DesktopTest::SwitchToWorkspace(int workspace) {
    AskWindowManager(DefaultRootWindow(display_), "_NET_CURRENT_DESKTOP", {workspace, CurrentTime});
    return WaitUntil([&] {
        std::vector<long> current;
        return LongsOf(display_, DefaultRootWindow(display_), "_NET_CURRENT_DESKTOP", XA_CARDINAL, current) &&
               current[0] == workspace;
    });
}

bool DesktopTest::Viewable(unsigned long window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

void DesktopTest::Click(const ClientWindow& on, int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    // The program reads the pointer's arrival before the press, so that the
    // press lands where the pointer now is.
    EXPECT_TRUE(WaitForTheProgramOf(on.id)) << "a program that reads no more";
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
    // The window manager holds a click on a client until it has seen it, and
    // a click let go once the pointer has moved on reaches its program at the
    // pointer's later place: the next one waits until this one was passed on
    // and read.
    EXPECT_TRUE(WaitForTheWindowManager()) << "a window manager that answers no more";
    EXPECT_TRUE(WaitForTheProgramOf(on.id)) << "a program that reads no more";
}

bool DesktopTest::WaitForTheWindowManager() {
    // It answers _NET_REQUEST_FRAME_EXTENTS for a window of this test's own
    // with a change of that window's _NET_FRAME_EXTENTS.
    if (witness_ == 0) {
        witness_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display_, witness_, PropertyChangeMask);
    }
    const Atom extents = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    AskWindowManager(witness_, "_NET_REQUEST_FRAME_EXTENTS", {});
    return WaitUntil([&] {
        XEvent changed;
        bool answered = false;
        while (XCheckTypedWindowEvent(display_, witness_, PropertyNotify, &changed))
            answered = answered || changed.xproperty.atom == extents;
        return answered;
    });
}

bool DesktopTest::WaitForTheProgramOf(unsigned long client) {
    static long token = 0;
    const Window root = DefaultRootWindow(display_);
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
    // The answer goes to the root window, to whoever listens there.
    XSelectInput(display_, root, StructureNotifyMask);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = client;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = ++token;
    event.xclient.data.l[2] = static_cast<long>(client);
    XSendEvent(display_, client, False, NoEventMask, &event);
    XSync(display_, False);
    const bool answered = WaitUntil([&] {
        XEvent reply;
        while (XCheckTypedEvent(display_, ClientMessage, &reply)) {
            if (reply.xclient.message_type == protocols && reply.xclient.data.l[0] == static_cast<long>(ping) &&
                reply.xclient.data.l[1] == token)
                return true;
        }
        return false;
    });
    XSelectInput(display_, root, NoEventMask);
    XEvent dropped;
    while (XCheckWindowEvent(display_, root, StructureNotifyMask, &dropped)) {
    }
    return answered;
}

void DesktopTest::Key(const char* keysym) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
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

KeyDescription DesktopTest::PanelKey(const std::u16string& name) {
    for (const KeyDescription& key : PanelKeys()) {
        if (key.name == name) return key;
    }
    ADD_FAILURE() << "no key " << Utf16ToUtf8(name);
    return KeyDescription{};
}

void DesktopTest::ClickKey(const ClientWindow& panel, const std::u16string& name) {
    const KeyDescription key = PanelKey(name);
    Click(panel, panel.x + key.downX, panel.y + key.downY);
}

bool DesktopTest::OpenMenu(const ClientWindow& panel, ClientWindow& menu) {
    // A program that grabs the keyboard takes the focus from the window that
    // has it (on the root window when the pointer's window has it): that one
    // hears of it, watched from before the click so that nothing is missed.
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    if (focused == None || focused == PointerRoot) focused = DefaultRootWindow(display_);
    XSelectInput(display_, focused, FocusChangeMask);
    XSync(display_, False);
    ClickKey(panel, u"Menu");
    bool grabbed = false;
    const bool open = WaitUntil([&] {
        XEvent event;
        while (!grabbed && XCheckTypedWindowEvent(display_, focused, FocusOut, &event))
            grabbed = event.xfocus.mode == NotifyGrab;
        const Window shown = FindPopup(display_);
        if (shown != 0) menu = Measure(display_, shown);
        return grabbed && shown != 0;
    });
    XSelectInput(display_, focused, NoEventMask);
    return open;
}

std::vector<std::string> DesktopTest::GlossaryEntries() {
    if (!OpenGlossary()) return {};
    const std::vector<std::string> entries = EntryTexts(AllEntries());
    CloseGlossary();
    return entries;
}

void DesktopTest::EmptyGlossary() {
    if (!OpenGlossary()) return;
    DeleteAllEntries();
    CloseGlossary();
}
