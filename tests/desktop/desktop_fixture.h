// Tapora's programs on a desktop of the test's own: Xvfb with openbox, the
// real host and companions as processes, the mouse and keyboard of XTest, and
// what the window manager says of their windows.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/desktop_session.h"
#include "tests/support/device_fixture.h"
#include "keyboard/key_descriptions.h"

// Xlib's own header stays out: its Window would clash with the window layer's.
struct _XDisplay;

// A top-level client window as the window manager frames it.
struct ClientWindow {
    unsigned long id = 0;       // the X window
    int x = 0, y = 0;           // the client area on the screen
    int width = 0, height = 0;
    long frameLeft = 0, frameRight = 0, frameTop = 0, frameBottom = 0;  // _NET_FRAME_EXTENTS
};

class DesktopTest : public DeviceTest {
public:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;

protected:
    void SetUp() override;
    void TearDown() override;

    // The viewable client window titled `title`, once the window manager has
    // framed it; false after a few seconds without one.
    bool WaitForWindow(const std::string& title, ClientWindow& found);
    // Whether no viewable window titled `title` is left, within a few seconds.
    bool WaitForNoWindow(const std::string& title);
    // _NET_WM_ALLOWED_ACTIONS of a client, as atom names: what the window
    // manager lets the user do with it.
    std::vector<std::string> AllowedActions(unsigned long client);
    // _MOTIF_WM_HINTS of a client: what it asks of the window manager (flags,
    // functions, decorations, input mode, status); empty when it asks nothing.
    std::vector<long> MotifHints(unsigned long client);
    unsigned long ActiveWindow();
    // _NET_CLIENT_LIST_STACKING: the clients from the bottom up.
    std::vector<unsigned long> Stacking();

    // XTest: a click at a screen point, a key by its keysym name.
    void Click(int x, int y);
    void Key(const char* keysym);

    // The keys of the panel for the settings stored now, as the keyboard
    // describes them; and a click on the one named `name` of the panel at `panel`.
    std::vector<KeyDescription> PanelKeys();
    void ClickKey(const ClientWindow& panel, const std::u16string& name);

    // The glossary's entries as "short=expansion"; emptying it.
    std::vector<std::string> GlossaryEntries();
    void EmptyGlossary();

    DesktopSession session_;
    _XDisplay* display_ = nullptr;
};
