// The companions as desktop windows under a window manager: framed on the
// screen at a handheld's size, resizable, their dialogs taking Escape, Enter
// and Tab; and the keyboard typing into a companion's dialog from either host.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/desktop/desktop_fixture.h"
#include "platform/shell.h"
#include "platform/tapora_version.h"
#include "platform/window.h"

namespace {

constexpr int AddEntryCommand = 55;  // the glossary editor's "Add entry"

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The whole frame lies on the screen.
void ExpectFramedOnScreen(const ClientWindow& window, const char* what) {
    EXPECT_GT(window.frameTop, 0) << what << ": decorated";
    EXPECT_GE(window.x - window.frameLeft, 0) << what;
    EXPECT_GE(window.y - window.frameTop, 0) << what;
    EXPECT_LE(window.x + window.width + window.frameRight, DesktopTest::ScreenWidth) << what;
    EXPECT_LE(window.y + window.height + window.frameBottom, DesktopTest::ScreenHeight) << what;
}

// The whole frame lies in the work area.
void ExpectFramedInside(const ClientWindow& window, const ScreenRect& area, const char* what) {
    EXPECT_GE(window.x - window.frameLeft, area.left) << what;
    EXPECT_GE(window.y - window.frameTop, area.top) << what;
    EXPECT_LE(window.x + window.width + window.frameRight, area.right) << what;
    EXPECT_LE(window.y + window.height + window.frameBottom, area.bottom) << what;
}

void PostToViewer(UINT message, WPARAM wParam) {
    HWND viewer = FindWindowW(u"Tapora Viewer", u"Tapora Viewer");
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(PostMessageW(viewer, message, wParam, 0));
}

// Returns once the editor is back in its event loop: what it did before (its
// calls to the host included) is done. It answers a message it does not know.
void WaitForTheViewersLoop() {
    HWND viewer = FindWindowW(u"Tapora Viewer", u"Tapora Viewer");
    ASSERT_NE(viewer, nullptr);
    SendMessageW(viewer, 0xBFFF, 0, 0);
}

// Whether the running host says its panel is shown.
bool HostShowsPanel() {
    SIPINFO info = {};
    info.cbSize = sizeof info;
    return SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) && (info.fdwFlags & SIPF_ON) != 0;
}

// The simulated handheld's panel docked where the screen's panel goes, the
// screen measured anew each time: the window manager may still be placing it.
constexpr int HandheldPanelTop = 455;
std::function<bool(const ClientWindow&)> OverTheScreen(const std::function<ClientWindow()>& screenNow) {
    return [screenNow](const ClientWindow& panel) {
        const ClientWindow screen = screenNow();
        return panel.x == screen.x && panel.y == screen.y + HandheldPanelTop;
    };
}

}  // namespace

TEST_F(DesktopTest, CompanionsOpenFramedOnTheScreenAtAHandheldSize) {
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
        const char* title;
    };
    const Case cases[] = {
        {VIEWER_PATH, {}, "Tapora Viewer"},
        {CUSTOMIZER_PATH, {"3"}, "Tapora Customizer (W)"},
        {OPTIONS_PATH, {}, "Tapora Options"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> words = {c.program};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        const pid_t program = session_.Start(words);
        ClientWindow window;
        ASSERT_TRUE(WaitForWindow(c.title, window));
        ExpectFramedOnScreen(window, c.title);
        EXPECT_EQ(window.width, 480);
        EXPECT_EQ(window.height, 640);
        const std::vector<std::string> actions = AllowedActions(window.id);
        EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_RESIZE")) << "resizable";
        EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_MAXIMIZE_VERT"));
        session_.End(program);
    }
}

TEST_F(DesktopTest, TheEntryDialogTakesEscapeEnterAndTab) {
    session_.Start({VIEWER_PATH});
    ClientWindow viewer;
    ASSERT_TRUE(WaitForWindow("Tapora Viewer", viewer));

    // Escape cancels.
    PostToViewer(WM_COMMAND, AddEntryCommand);
    ClientWindow dialog;
    ASSERT_TRUE(WaitForWindow("Add shortcut", dialog));
    ExpectFramedOnScreen(dialog, "the dialog");
    EXPECT_EQ(dialog.width, viewer.width) << "opens at the editor's size";
    ASSERT_TRUE(WaitForFocus(dialog));
    Key("Escape");
    EXPECT_TRUE(WaitForNoWindow("Add shortcut"));

    // Enter in the short form takes the OK button: the check refuses an empty
    // expansion, and Escape closes its box, leaving the dialog.
    PostToViewer(WM_COMMAND, AddEntryCommand);
    ASSERT_TRUE(WaitForWindow("Add shortcut", dialog));
    ASSERT_TRUE(WaitForFocus(dialog));
    Key("a");
    Key("b");
    Key("Return");
    ClientWindow box;
    ASSERT_TRUE(WaitForWindow("Cannot save", box));
    ExpectFramedOnScreen(box, "the message box");
    ASSERT_TRUE(WaitForFocus(box));
    Key("Escape");
    EXPECT_TRUE(WaitForNoWindow("Cannot save"));
    // Tab to the expansion, type, Tab to OK, Enter on it.
    ASSERT_TRUE(WaitForFocus(dialog));
    Key("Tab");
    Key("x");
    Key("Tab");
    Key("Return");
    EXPECT_TRUE(WaitForNoWindow("Add shortcut"));
    EXPECT_EQ(GlossaryEntries(), (std::vector<std::string>{"ab=x"}));
}

TEST_F(DesktopTest, TheAboutBoxHasItsOkButtonAndNeitherMinimiseNorMaximise) {
    session_.Start({HOST_PATH});
    ClientWindow screen, panel, menu;
    ASSERT_TRUE(WaitForWindow("Tapora device", screen));
    ASSERT_TRUE(WaitForWindow("Input Panel", panel, OverTheScreen([&] { return screen = Remeasured(screen); })));
    ASSERT_TRUE(OpenMenu(panel, menu));
    Key("Down");
    Key("Down");  // "About Tapora..."
    Key("Return");
    ClientWindow about;
    ASSERT_TRUE(WaitForWindow("About  Tapora " TAPORA_VERSION, about));
    EXPECT_GT(about.frameTop, 0) << "decorated";
    // The box asks for neither button nor either function; openbox keeps its
    // own minimise button on every dialog whatever a program asks, but lets
    // nothing maximise it.
    const std::vector<long> hints = MotifHints(about.id);
    ASSERT_EQ(hints.size(), 5u);
    constexpr long FunctionsGiven = 1, DecorationsGiven = 2;
    constexpr long MinimiseFunction = 0x08, MaximiseFunction = 0x10, MinimiseButton = 0x20, MaximiseButton = 0x40;
    ASSERT_EQ(hints[0] & (FunctionsGiven | DecorationsGiven), FunctionsGiven | DecorationsGiven);
    EXPECT_EQ(hints[1] & (MinimiseFunction | MaximiseFunction), 0);
    EXPECT_EQ(hints[2] & (MinimiseButton | MaximiseButton), 0);
    const std::vector<std::string> actions = AllowedActions(about.id);
    EXPECT_TRUE(Has(actions, "_NET_WM_ACTION_CLOSE"));
    for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_FALSE(Has(actions, action)) << action;
    ASSERT_TRUE(WaitForFocus(about));
    Key("Return");  // the OK button
    EXPECT_TRUE(WaitForNoWindow("About  Tapora " TAPORA_VERSION));
}

TEST_F(DesktopTest, TheSimulatedScreensPanelStaysOverTheScreenItBelongsTo) {
    session_.Start({HOST_PATH});
    ClientWindow screen, panel;
    ASSERT_TRUE(WaitForWindow("Tapora device", screen));
    EXPECT_TRUE(WaitForWindow("Input Panel", panel, OverTheScreen([&] { return screen = Remeasured(screen); }))) << "docked where the screen's panel goes";
    Click(screen, screen.x + 100, screen.y + 100);  // the text pad: the screen comes to the front
    ASSERT_TRUE(WaitForFocus(screen));
    const std::vector<unsigned long> stacking = Stacking();
    const auto at = [&](unsigned long window) { return std::find(stacking.begin(), stacking.end(), window) - stacking.begin(); };
    EXPECT_GT(at(panel.id), at(screen.id)) << "the panel is above its screen";
    EXPECT_NE(ActiveWindow(), panel.id) << "the panel never takes the focus";
}

// The keys go to the companion's dialog, which stays in front: on the
// simulated handheld the panel never takes the focus from it, and on the
// desktop the panel types into whatever has it. The handheld's panel is
// lowered for the editor and raised for its dialog; the desktop's stays
// where the user put it.
TEST_F(DesktopTest, TheKeyboardTypesIntoACompanionsDialogFromEitherHost) {
    struct Case {
        const char* what;
        std::vector<std::string> hostArguments;
        bool handheld;
    };
    const Case cases[] = {
        {"the simulated handheld", {}, true},
        {"the desktop", {"--inject"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> words = {HOST_PATH};
        words.insert(words.end(), c.hostArguments.begin(), c.hostArguments.end());
        const pid_t host = session_.Start(words);
        ClientWindow screen, panel;
        // The editor starts once the desktop's panel has its band, so that the
        // window manager places it in the work area left above the panel.
        if (c.handheld)
            ASSERT_TRUE(WaitForWindow("Tapora device", screen));
        else
            ASSERT_TRUE(WaitForDockedPanel(panel));
        const pid_t program = session_.Start({VIEWER_PATH});
        ClientWindow viewer;
        ASSERT_TRUE(WaitForWindow("Tapora Viewer", viewer));
        if (c.handheld) {
            EXPECT_EQ(viewer.x, 0) << "at the visible desktop's corner";
            EXPECT_EQ(viewer.y, 0);
        } else {
            EXPECT_GT(viewer.frameTop, 0) << "decorated";
            ExpectFramedInside(viewer, WorkArea(), "the editor, above the panel");
            EXPECT_LE(viewer.height, 640) << "a handheld's height, less what the panel's band takes";
        }
        EXPECT_EQ(HostShowsPanel(), !c.handheld) << "the editor's start lowers the handheld's panel only";
        PostToViewer(WM_COMMAND, AddEntryCommand);
        ClientWindow dialog;
        ASSERT_TRUE(WaitForWindow("Add shortcut", dialog));
        ASSERT_TRUE(WaitForFocus(dialog));
        // The simulated handheld types into the program that says it is in front.
        ASSERT_TRUE(WaitUntil([] { return GetForegroundWindow() != nullptr; }));
        if (c.handheld)
            ASSERT_TRUE(WaitForWindow("Input Panel", panel, OverTheScreen([&] { return screen = Remeasured(screen); }))) << "the dialog raised the panel";
        else
            ASSERT_TRUE(WaitForDockedPanel(panel));
        for (const char16_t* key : {u"h", u"i", u"Tab", u"x", u"Tab"}) ClickKey(panel, key);
        EXPECT_EQ(ActiveWindow(), dialog.id) << "the dialog kept the focus";
        ClickKey(panel, u"Space");
        EXPECT_TRUE(WaitForNoWindow("Add shortcut")) << "the Space on its OK button saved it";
        WaitForTheViewersLoop();
        EXPECT_EQ(HostShowsPanel(), !c.handheld) << "the dialog's end lowers the handheld's panel only";
        if (!c.handheld) {
            EXPECT_TRUE(Viewable(panel.id));
        }
        EXPECT_EQ(GlossaryEntries(), (std::vector<std::string>{"hi=x"}));
        session_.End(program);
        session_.End(host);
        EmptyGlossary();
    }
}

// On the simulated handheld the keys go where the focus is at once: a dialog
// given the focus from the device screen takes the very next key, though Qt
// counts the screen active a moment longer.
TEST_F(DesktopTest, OnTheHandheldTheKeysFollowTheFocusAtOnce) {
    session_.Start({HOST_PATH});
    ClientWindow screen, panel;
    ASSERT_TRUE(WaitForWindow("Tapora device", screen));
    session_.Start({VIEWER_PATH});
    ClientWindow viewer;
    ASSERT_TRUE(WaitForWindow("Tapora Viewer", viewer));
    PostToViewer(WM_COMMAND, AddEntryCommand);
    ClientWindow dialog;
    ASSERT_TRUE(WaitForWindow("Add shortcut", dialog));
    ASSERT_TRUE(WaitForWindow("Input Panel", panel, OverTheScreen([&] { return screen = Remeasured(screen); })));
    Activate(screen);
    ASSERT_TRUE(WaitForFocus(screen));
    ASSERT_TRUE(WaitForTheProgramOf(screen.id)) << "the host took the focus";
    Activate(dialog);
    ASSERT_TRUE(WaitForFocus(dialog));
    for (const char16_t* key : {u"h", u"i", u"Tab", u"x", u"Tab", u"Space"}) ClickKey(panel, key);
    EXPECT_TRUE(WaitForNoWindow("Add shortcut"));
    EXPECT_EQ(GlossaryEntries(), (std::vector<std::string>{"hi=x"}));
}
