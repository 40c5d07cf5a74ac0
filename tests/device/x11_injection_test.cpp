// The host typing into a real X application on a real X server (Xvfb): the
// headless host run from a script, the injection on its own, and the panel
// window on the X screen clicked with the mouse.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/desktop_session.h"
#include "tests/support/device_fixture.h"
#include "glossary/glossary_store.h"
#include "tests/device/host_process.h"
#include "platform/input_methods.h"
#include "settings/parameters.h"
#include "keyboard/key_output.h"
#include "device/input-panel-host/key_injection.h"
#include "device/input-panel-host/x11_injection.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

// The first `count` values of a CARDINAL property; empty when it is not set.
std::vector<long> CardinalProperty(Display* display, Window window, const char* name, long count) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, count, False, XA_CARDINAL, &type,
                           &format, &items, &left, &data) == Success &&
        type == XA_CARDINAL && format == 32 && data != nullptr) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data) XFree(data);
    return values;
}

// A window may go between finding it and asking of it (the tree is walked
// while the host maps and unmaps its windows): no error ends the test.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// A fresh X server on a free display, and the recorder holding its focus.
class XServerTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        std::string why;
        bool missing = false;
        if (!session_.StartX(ScreenWidth, ScreenHeight, why, missing)) {
            if (missing) GTEST_SKIP() << why;
            FAIL() << why;
        }
        // The hosts started here type into this server, never into a Wayland session.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        oldWayland_ = wayland ? wayland : "";
        hadWayland_ = wayland != nullptr;
        unsetenv("WAYLAND_DISPLAY");
        // The host on a real X server leaves a block of the D-Bus library behind at exit.
        setenv("LSAN_OPTIONS", "suppressions=" DISPLAY_LEAKS_SUPPRESSIONS, 1);
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        XSetErrorHandler(IgnoreError);
        record_ = root_ + "/received.txt";
        recorder_ = SpawnChild({KEY_RECORDER_PATH, record_});
        ASSERT_TRUE(WaitFor("ready\n")) << Received();
    }
    void TearDown() override {
        StopChild(recorder_);
        if (display_) XCloseDisplay(display_);
        XSetErrorHandler(nullptr);
        session_.Stop();
        if (hadWayland_) setenv("WAYLAND_DISPLAY", oldWayland_.c_str(), 1);
        DeviceTest::TearDown();
    }

    std::string Received() const {
        std::ifstream in(record_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Waits until what the recorder wrote ends with `text`.
    bool WaitFor(const std::string& text) const {
        return WaitUntil([&] {
            const std::string got = Received();
            return got.size() >= text.size() && got.compare(got.size() - text.size(), text.size(), text) == 0;
        });
    }
    // No key down on the server, no Caps Lock, and none of `keysyms` in the map.
    void ExpectDesktopLeftAsFound(std::initializer_list<KeySym> keysyms) {
        char keys[32];
        XQueryKeymap(display_, keys);
        for (int code = 0; code < 256; ++code) EXPECT_FALSE(keys[code / 8] & (1 << (code % 8))) << "key " << code << " held";
        XkbStateRec state = {};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        EXPECT_EQ(state.locked_mods & LockMask, 0);
        for (KeySym keysym : keysyms) EXPECT_EQ(XKeysymToKeycode(display_, keysym), 0) << std::hex << keysym;
    }

    DesktopSession session_;
    Display* display_ = nullptr;
    std::string record_;

private:
    pid_t recorder_ = -1;
    std::string oldWayland_;
    bool hadWayland_ = false;
};

// The installed keyboard is the device's current input method, as the
// installer leaves it.
void MakeTaporaCurrent() {
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
    ASSERT_TRUE(SetCurrentInputMethod(CLSID_TaporaKeyboard));
}

// Points of the default panel: letters in the main zone, the left bar's
// Ctrl and Caps Lock, the right bar's Shift.
std::string Tap(int x, int y) { return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
const std::string TapH = Tap(110, 16), TapE = Tap(190, 80), TapL = Tap(245, 112);
const std::string TapCtrl = Tap(27, 112), TapCaps = Tap(27, 80), TapShift = Tap(396, 80);

TEST_F(XServerTest, HeadlessScriptTypesIntoTheFocusedApplication) {
    OpenGlossary();
    ASSERT_NE(AddEntry(u"he", u"h\u00E9\u20AC\u017F\U0001F600"), 0u);
    CloseGlossary();
    // The expansion erases "he" and types characters the US map lacks; then
    // Ctrl+L, a capital under Caps Lock, a lowercase letter, a one-shot Shift.
    const std::string script = TapH + TapE + "command 10\n" + TapCtrl + TapL + TapCaps + TapH + TapCaps + TapH +
                               TapShift + TapH;
    std::string out, err;
    ASSERT_EQ(RunCommand(HostPath() + " --inject --headless", script, out, err), 0) << err;
    EXPECT_NE(out.find("> command 10\nSendCharEvents vk=8 keyflags=0x00000080"), std::string::npos) << out;
    EXPECT_EQ(out.find("text="), std::string::npos) << "the text went to the application, not to the pad";
    const std::string typed =
        "ready\n"
        "press h h\nrelease h\npress e e\nrelease e\n"
        "press BackSpace \\x08\nrelease BackSpace\npress BackSpace \\x08\nrelease BackSpace\n"
        "press h h\nrelease h\npress eacute \\xe9\nrelease eacute\npress U20AC\nrelease U20AC\n"
        "press U017F\nrelease U017F\npress U0001F600\nrelease U0001F600\npress space \\x20\nrelease space\n"
        "press Control_L\npress l \\x0c\nrelease l\nrelease Control_L\n"
        "press Caps_Lock\nrelease Caps_Lock\npress H H\nrelease H\npress Caps_Lock\nrelease Caps_Lock\n"
        "press h h\nrelease h\n"
        "press Shift_L\npress H H\nrelease H\nrelease Shift_L\n";
    EXPECT_TRUE(WaitFor("release Shift_L\n"));
    EXPECT_EQ(Received(), typed);
    ExpectDesktopLeftAsFound({XK_eacute, 0x10020AC, 0x100017F, 0x101F600});
}

TEST_F(XServerTest, FlagWordsDecideWhatIsTyped) {
    std::string error;
    ASSERT_TRUE(StartInjection(StartX11Keys, error)) << error;
    const auto Character = [](UINT vk, UINT flags, UINT character) {
        InjectCharEvent(vk, KeyStateDownFlag | flags, character);
        InjectCharEvent(vk, KeyShiftNoCharacterFlag | flags, character);
    };
    const auto Key = [](BYTE vk) {
        InjectVirtualKey(vk, KEYEVENTF_SILENT);
        InjectVirtualKey(vk, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
    };
    Character(49, KeyShiftAnyCtrlFlag | KeyShiftNoCharacterFlag, NoCtrlCode);  // Ctrl+1: no Ctrl code
    Character(0, 0, 0x07);                                                     // a control code of no key
    Character(0, KeyShiftAnyCtrlFlag, 3);                                      // a Ctrl code without its key
    Character(VK_LEFT, KeyShiftNoCharacterFlag, 27);
    Character(VK_HOME, KeyShiftNoCharacterFlag, 0);
    Key(VK_DELETE);
    Key(VK_ESCAPE);
    InjectVirtualKey(VK_SHIFT, KEYEVENTF_SILENT);
    Character('A', KeyShiftAnyShiftFlag, u'a');  // the latch held, the character lowercase
    Character('1', KeyShiftAnyShiftFlag, u'!');
    InjectVirtualKey(VK_MENU, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);  // never pressed: nothing to release
    InjectCharEvent(0, KeyStateDownFlag, 0xD83D);
    InjectCharEvent(0, KeyStateDownFlag, u'x');  // a lone surrogate types nothing
    InjectCharEvent(0, KeyShiftNoCharacterFlag, u'x');
    StopInjection();  // lets go of the Shift latch
    EXPECT_TRUE(WaitFor("release Shift_L\n"));
    EXPECT_EQ(Received(),
              "ready\n"
              "press Control_L\npress c \\x03\nrelease c\nrelease Control_L\n"
              "press Left\nrelease Left\npress Home\nrelease Home\n"
              "press Delete \\x7f\nrelease Delete\npress Escape \\x1b\nrelease Escape\n"
              "press Shift_L\nrelease Shift_L\npress a a\nrelease a\npress Shift_L\n"
              "press exclam !\nrelease exclam\n"
              "release Shift_L\npress x x\nrelease x\npress Shift_L\n"
              "release Shift_L\n");
    ExpectDesktopLeftAsFound({});
}

// The keyboard state is kept from the server's events, not asked per
// character: a Shift held on the desktop between two characters is still
// lifted for a lowercase one, kept for a capital, and gone once let go.
TEST_F(XServerTest, ShiftHeldOnTheDesktopIsSeenBetweenCharacters) {
    std::string error;
    ASSERT_TRUE(StartInjection(StartX11Keys, error)) << error;
    // Each side waits for the server to handle its events: the two connections
    // are otherwise served in no fixed order.
    const auto Character = [](UINT character) {
        InjectCharEvent(0, KeyStateDownFlag, character);
        InjectCharEvent(0, KeyShiftNoCharacterFlag, character);
        SyncX11Keys();
    };
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    const auto DesktopShift = [&](bool down) {
        XTestFakeKeyEvent(display_, shift, down ? True : False, CurrentTime);
        XSync(display_, False);
        SyncX11Keys();  // its state event has reached the injection's connection
    };
    Character(u'a');
    DesktopShift(true);
    Character(u'a');
    Character(u'A');
    DesktopShift(false);
    Character(u'b');
    StopInjection();
    EXPECT_TRUE(WaitFor("release b\n"));
    EXPECT_EQ(Received(),
              "ready\n"
              "press a a\nrelease a\n"
              "press Shift_L\nrelease Shift_L\npress a a\nrelease a\npress Shift_L\n"
              "press A A\nrelease A\n"
              "release Shift_L\npress b b\nrelease b\n");
    ExpectDesktopLeftAsFound({});
}

// The key found for a character is kept between characters, but not past
// another program's change of that key's symbols: the character is then
// looked up again. Here another program gives "ö" an empty key code, which
// the host types it on, then takes it back: the host lends it one of its own.
TEST_F(XServerTest, KeyChangedByAnotherProgramIsLookedUpAgain) {
    int first = 0, last = 0, width = 0;
    XDisplayKeycodes(display_, &first, &last);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &width);
    ASSERT_NE(map, nullptr);
    KeyCode empty = 0;
    for (int code = first; code <= last && empty == 0; ++code) {
        const KeySym* row = map + (code - first) * width;
        if (std::all_of(row, row + width, [](KeySym s) { return s == NoSymbol; })) empty = static_cast<KeyCode>(code);
    }
    XFree(map);
    ASSERT_NE(empty, 0);
    const auto Remap = [&](KeySym keysym) {
        XChangeKeyboardMapping(display_, empty, 1, &keysym, 1);
        XSync(display_, False);
        SyncX11Keys();  // the change's notice has reached the injection's connection
    };
    std::string error;
    ASSERT_TRUE(StartInjection(StartX11Keys, error)) << error;
    const auto Character = [](UINT character) {
        InjectCharEvent(0, KeyStateDownFlag, character);
        InjectCharEvent(0, KeyShiftNoCharacterFlag, character);
        SyncX11Keys();
    };
    Remap(XK_odiaeresis);
    Character(u'\u00F6');
    Character(u'\u00F6');
    // Read before the other program takes its code back, and before the host gives its own back.
    const std::string typed = "press odiaeresis \\xf6\nrelease odiaeresis\n";
    ASSERT_TRUE(WaitFor(typed + typed)) << Received();
    Remap(NoSymbol);
    Character(u'\u00F6');
    EXPECT_TRUE(WaitFor(typed + typed + typed)) << Received();
    StopInjection();
    EXPECT_EQ(Received(), "ready\n" + typed + typed + typed);
    ExpectDesktopLeftAsFound({XK_odiaeresis});
}

// The window named `name` that is on screen, a child of `parent` or below it
// (a window manager puts each top-level window into a frame of its own);
// None when there is none.
Window FindViewable(Display* display, const char* name, Window parent = None) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (!XQueryTree(display, parent == None ? DefaultRootWindow(display) : parent, &root, &up, &children, &count))
        return None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        char* title = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &title) && title && std::string(title) == name &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            found = children[i];
        }
        if (title) XFree(title);
        if (found == None) found = FindViewable(display, name, children[i]);
    }
    if (children) XFree(children);
    return found;
}

TEST_F(XServerTest, PanelOnTheScreenTypesWhatTheMouseTapsWithoutTakingTheFocus) {
    MakeTaporaCurrent();
    HostProcess host({"--inject"});
    Window panel = None;
    ASSERT_TRUE(WaitUntil([&] { return (panel = FindViewable(display_, "Input Panel")) != None; }));
    Window focused = None;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);

    XWMHints* hints = XGetWMHints(display_, panel);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_FALSE(hints->input) << "the window manager must not focus the panel";
    XFree(hints);
    // The panel is mapped first and docked once the keyboard has told its size.
    XWindowAttributes attributes;
    Window child = None;
    int left = 0, top = 0;
    WaitUntil([&] {
        XGetWindowAttributes(display_, panel, &attributes);
        XTranslateCoordinates(display_, panel, DefaultRootWindow(display_), 0, 0, &left, &top, &child);
        return attributes.width == 480 && top == ScreenHeight - 160;
    });
    EXPECT_EQ(attributes.width, 480);
    EXPECT_EQ(attributes.height, 160);
    EXPECT_EQ(left, (ScreenWidth - 480) / 2) << "centred";
    EXPECT_EQ(top, ScreenHeight - 160) << "at the bottom";

    const auto Click = [&](int x, int y) {
        XTestFakeMotionEvent(display_, -1, left + x, top + y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XFlush(display_);
    };
    Click(110, 16);
    ASSERT_TRUE(WaitFor("release h\n")) << Received();
    Click(396, 80);  // Shift, held until the host ends
    ASSERT_TRUE(WaitFor("press Shift_L\n")) << Received();
    Window stillFocused = None;
    XGetInputFocus(display_, &stillFocused, &revert);
    EXPECT_EQ(stillFocused, focused);

    host.Signal(SIGTERM);
    EXPECT_EQ(host.Finish(), 0);
    EXPECT_TRUE(WaitFor("release Shift_L\n"));
    EXPECT_EQ(Received(), "ready\npress h h\nrelease h\npress Shift_L\nrelease Shift_L\n");
    ExpectDesktopLeftAsFound({});
}

}  // namespace

namespace {

// The root window's work area (_NET_WORKAREA of the first desktop), or an
// empty vector while the window manager has set none.
std::vector<long> WorkArea(Display* display) {
    return CardinalProperty(display, DefaultRootWindow(display), "_NET_WORKAREA", 4);
}

TEST_F(XServerTest, DockedPanelReservesItsBandWithTheWindowManager) {
    std::string why;
    bool missing = false;
    if (!session_.StartWindowManager(why, missing)) {
        if (missing) GTEST_SKIP() << why;
        FAIL() << why;
    }
    ASSERT_EQ(WorkArea(display_), (std::vector<long>{0, 0, ScreenWidth, ScreenHeight}));
    MakeTaporaCurrent();
    HostProcess host({"--inject"});
    Window panel = None;
    ASSERT_TRUE(WaitUntil([&] { return (panel = FindViewable(display_, "Input Panel")) != None; }));
    const int left = (ScreenWidth - 480) / 2;
    // The band below the panel's top, over the panel's columns; the work area ends above it.
    const std::vector<long> band = {0, 0, 0, 160, 0, 0, 0, 0, 0, 0, left, left + 479};
    // The panel docks once the keyboard has told its size.
    WaitUntil([&] {
        return CardinalProperty(display_, panel, "_NET_WM_STRUT_PARTIAL", 12) == band &&
               WorkArea(display_)[3] == ScreenHeight - 160;
    });
    EXPECT_EQ(CardinalProperty(display_, panel, "_NET_WM_STRUT_PARTIAL", 12), band);
    EXPECT_EQ(WorkArea(display_), (std::vector<long>{0, 0, ScreenWidth, ScreenHeight - 160}));
    SIPINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(AskRunningHost(false, info));
    EXPECT_EQ(info.rcVisibleDesktop.bottom, ScreenHeight - 160) << "the companions' desktop ends above the panel";
    EXPECT_EQ(info.rcVisibleDesktop.right, ScreenWidth);

    // Hidden, the panel gives its band back but for the strip of its button
    // at the bottom right corner, which keeps a band of its own.
    info.fdwFlags &= ~SIPF_ON;
    ASSERT_TRUE(AskRunningHost(true, info));
    Window button = None;
    ASSERT_TRUE(WaitUntil([&] { return (button = FindViewable(display_, "Input panel button")) != None; }));
    XWindowAttributes shown = {};
    const std::vector<long> buttonBand = {0, 0, 0, 32, 0, 0, 0, 0, 0, 0, ScreenWidth - 48, ScreenWidth - 1};
    EXPECT_TRUE(WaitUntil([&] {
        XGetWindowAttributes(display_, button, &shown);
        return CardinalProperty(display_, button, "_NET_WM_STRUT_PARTIAL", 12) == buttonBand &&
               WorkArea(display_)[3] == ScreenHeight - 32;
    }));
    EXPECT_EQ(shown.width, 48);
    EXPECT_EQ(shown.height, 32);
    EXPECT_EQ(WorkArea(display_), (std::vector<long>{0, 0, ScreenWidth, ScreenHeight - 32}));
    EXPECT_TRUE(CardinalProperty(display_, panel, "_NET_WM_STRUT_PARTIAL", 12).empty());
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Finish(), 0);
}

// Outputs are a Wayland compositor's: on X11 the panel docks on the primary monitor.
TEST_F(XServerTest, AnOutputChoiceIsRefusedOnOneLine) {
    MakeTaporaCurrent();
    const std::string runtime = root_ + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    std::string out, err;
    EXPECT_EQ(RunCommand("XDG_RUNTIME_DIR=" + runtime + " " + HostPath() + " --inject --output HDMI-A-1", "", out, err), 2);
    EXPECT_EQ(err,
              "input-panel-host: --output chooses among a Wayland compositor's outputs; on X11 the panel docks on the "
              "primary monitor\n");
}

}  // namespace
