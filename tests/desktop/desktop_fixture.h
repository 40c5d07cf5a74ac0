// Tapora's programs on a desktop of the test's own: Xvfb with openbox, the
// real host and companions as processes, the mouse and keyboard of XTest, and
// what the window manager says of their windows. Every wait is for a
// condition the X server or the window manager shows, never for a time.
#pragma once
#include <sys/types.h>

#include <functional>
#include <initializer_list>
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

// A rectangle of the screen as left, top, right and bottom, the last two exclusive.
struct ScreenRect {
    long left = 0, top = 0, right = 0, bottom = 0;
};

class DesktopTest : public DeviceTest {
public:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;
    // The desktop host's panel, centred at the bottom of the screen.
    static constexpr int PanelWidth = 480;

protected:
    void SetUp() override;
    void TearDown() override;

    // The viewable client window titled `title` once the window manager has
    // taken it (WM_STATE) and, when given, `placed` holds for it; false when
    // that never comes.
    bool WaitForWindow(const std::string& title, ClientWindow& found,
                       const std::function<bool(const ClientWindow&)>& placed = nullptr);
    // `window` where it lies now: the window manager may move a window after
    // it first shows it.
    ClientWindow Remeasured(const ClientWindow& window);
    // Whether no viewable window titled `title` is left.
    bool WaitForNoWindow(const std::string& title);
    // Until the window manager has given `window` the focus: what XTest types then goes to it.
    bool WaitForFocus(const ClientWindow& window);
    // The desktop host's panel docked at the bottom of the screen, its band
    // reserved: the work area of the current workspace ends above it.
    bool WaitForDockedPanel(ClientWindow& panel);

    // _NET_WM_ALLOWED_ACTIONS of a client, as atom names: what the window
    // manager lets the user do with it.
    std::vector<std::string> AllowedActions(unsigned long client);
    // _MOTIF_WM_HINTS of a client: what it asks of the window manager (flags,
    // functions, decorations, input mode, status); empty when it asks nothing.
    std::vector<long> MotifHints(unsigned long client);
    unsigned long ActiveWindow();
    // _NET_CLIENT_LIST_STACKING: the clients from the bottom up.
    std::vector<unsigned long> Stacking();
    // _NET_WM_DESKTOP of a client; -1 when it has none.
    long WorkspaceOf(unsigned long client);
    // The work area of workspace `workspace` (_NET_WORKAREA); empty while none is set.
    ScreenRect WorkArea(int workspace = 0);
    // A client message of type `message` about `window`, with `data`, to the
    // window manager (to the root window, where it listens).
    void AskWindowManager(unsigned long window, const char* message, std::initializer_list<long> data);
    // Asks the window manager to give `window` the focus, as a pager does.
    void Activate(const ClientWindow& window);
    // Asks the window manager for workspace `workspace`, as a pager does, and
    // waits until it is the current one.
    bool SwitchToWorkspace(int workspace);
    // Whether the window is mapped and shown on the screen now.
    bool Viewable(unsigned long window);

    // XTest: a click at a screen point on the window `on`, returning once its
    // program has read it; a key by its keysym name, on the server when it
    // returns (the program with the focus takes it in its own time).
    void Click(const ClientWindow& on, int x, int y);
    void Key(const char* keysym);
    // Until the program of `client` has read every event that came before
    // (it answers a _NET_WM_PING then); false when it never answers.
    bool WaitForTheProgramOf(unsigned long client);
    // Until the window manager has handled every event that came before.
    bool WaitForTheWindowManager();

    // The keys of the panel for the settings stored now, as the keyboard
    // describes them; the one named `name` (a failure when there is none); a
    // click on it on the panel at `panel`.
    std::vector<KeyDescription> PanelKeys();
    KeyDescription PanelKey(const std::u16string& name);
    void ClickKey(const ClientWindow& panel, const std::u16string& name);
    // A click on the panel's menu key, and the menu it opens: its window,
    // once its program holds the keyboard, so that keys go to it.
    bool OpenMenu(const ClientWindow& panel, ClientWindow& menu);

    // The glossary's entries as "short=expansion"; emptying it.
    std::vector<std::string> GlossaryEntries();
    void EmptyGlossary();

    DesktopSession session_;
    _XDisplay* display_ = nullptr;

private:
    unsigned long witness_ = 0;  // the window the window manager's answers come on
};
