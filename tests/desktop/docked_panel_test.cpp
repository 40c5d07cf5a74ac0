// The desktop host's panel under a window manager: on every workspace with
// its band, its menu opening by the menu key, and the button that brings it
// back docked in a band of its own, so that no window runs under it.
#include <gtest/gtest.h>

#include <algorithm>

#include "settings/parameters.h"
#include "tests/desktop/desktop_fixture.h"

// Last: Xlib's macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr long EveryWorkspace = 0xFFFFFFFF;
constexpr const char* ButtonTitle = "Input panel button";

ScreenRect RectOf(const ClientWindow& window) {
    return ScreenRect{window.x - window.frameLeft, window.y - window.frameTop,
                      window.x + window.width + window.frameRight, window.y + window.height + window.frameBottom};
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The gap between two rectangles, 0 when they touch or overlap.
long Distance(const ScreenRect& a, const ScreenRect& b) {
    const long across = std::max({0L, b.left - a.right, a.left - b.right});
    const long down = std::max({0L, b.top - a.bottom, a.top - b.bottom});
    return std::max(across, down);
}

class DockedPanelTest : public DesktopTest {
protected:
    // Asks the window manager to maximise `client`, as its title bar's button does.
    void Maximise(const ClientWindow& client) {
        constexpr long Add = 1, FromAnApplication = 1;
        AskWindowManager(client.id, "_NET_WM_STATE",
                         {Add, static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                          static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
                          FromAnApplication});
    }

    // The pixels of `window` row by row, once its program has painted it: it
    // is no longer of one colour, and stays as it is while the program reads
    // what came before.
    std::vector<unsigned long> Picture(const ClientWindow& window) {
        std::vector<unsigned long> before, pixels;
        const bool painted = WaitUntil([&] {
            before = pixels;
            if (!WaitForTheProgramOf(window.id)) return false;
            XImage* image = XGetImage(display_, window.id, 0, 0, static_cast<unsigned>(window.width),
                                      static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
            if (image == nullptr) return false;
            pixels.clear();
            for (int y = 0; y < window.height; ++y) {
                for (int x = 0; x < window.width; ++x) pixels.push_back(XGetPixel(image, x, y));
            }
            XDestroyImage(image);
            const bool drawn =
                std::any_of(pixels.begin(), pixels.end(), [&](unsigned long pixel) { return pixel != pixels[0]; });
            return drawn && pixels == before;
        });
        EXPECT_TRUE(painted);
        return pixels;
    }
};

}  // namespace

// Another workspace hides the windows of the first, not the panel: it is on
// every one, with its band, shown again or hidden.
TEST_F(DockedPanelTest, ThePanelAndItsBandAreOnEveryWorkspace) {
    session_.Start({HOST_PATH, "--inject"});
    ClientWindow panel;
    ASSERT_TRUE(WaitForDockedPanel(panel));
    EXPECT_EQ(WorkspaceOf(panel.id), EveryWorkspace);
    session_.Start({VIEWER_PATH});
    ClientWindow viewer;
    ASSERT_TRUE(WaitForWindow("Tapora Viewer", viewer));
    ASSERT_EQ(WorkspaceOf(viewer.id), 0) << "the editor, on the first workspace only";

    ASSERT_TRUE(SwitchToWorkspace(1));
    ASSERT_TRUE(WaitUntil([&] { return !Viewable(viewer.id); })) << "the first workspace's windows are hidden";
    EXPECT_TRUE(Viewable(panel.id));
    EXPECT_EQ(WorkArea(1).bottom, panel.y) << "the band is reserved on the second workspace too";

    // Hidden and shown again there: the button, and then the panel again, on every workspace.
    ClickKey(panel, u"Hide keyboard");
    ClientWindow button;
    ASSERT_TRUE(WaitForWindow(ButtonTitle, button));
    EXPECT_EQ(WorkspaceOf(button.id), EveryWorkspace);
    Click(button, button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_TRUE(WaitForDockedPanel(panel));
    EXPECT_EQ(WorkspaceOf(panel.id), EveryWorkspace);
    ASSERT_TRUE(SwitchToWorkspace(0));
    ASSERT_TRUE(WaitUntil([&] { return Viewable(viewer.id); }));
    EXPECT_TRUE(Viewable(panel.id));
}

// Just above the menu key, wherever the side bar puts it, and inside the screen.
TEST_F(DockedPanelTest, TheMenuOpensByTheMenuKey) {
    for (const LONG sideBar : {SideBarRight, SideBarLeft}) {
        SCOPED_TRACE(sideBar);
        ReadAllOptions();
        SetSideBarPosition(sideBar);
        const pid_t host = session_.Start({HOST_PATH, "--inject"});
        ClientWindow panel, menu;
        ASSERT_TRUE(WaitForDockedPanel(panel));
        ASSERT_TRUE(OpenMenu(panel, menu));
        const KeyDescription key = PanelKey(u"Menu");
        const ScreenRect keyRect = {panel.x + key.rect.x, panel.y + key.rect.y, panel.x + key.rect.x + key.rect.width,
                                    panel.y + key.rect.y + key.rect.height};
        const ScreenRect menuRect = RectOf(menu);
        EXPECT_LE(Distance(menuRect, keyRect), 60) << "menu " << menuRect.left << "," << menuRect.top << " key "
                                                   << keyRect.left << "," << keyRect.top;
        EXPECT_LE(menuRect.bottom, keyRect.top) << "above the key, leaving it in sight";
        EXPECT_GE(menuRect.left, 0);
        EXPECT_GE(menuRect.top, 0);
        EXPECT_LE(menuRect.right, ScreenWidth);
        EXPECT_LE(menuRect.bottom, ScreenHeight);
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !Viewable(menu.id); }));
        session_.End(host);
    }
}

// The menu marks the number of advisory lines shown beside its item: three
// menus alike but for one mark each, the mark for 2 lines above the one for 1,
// above the one for 0.
TEST_F(DockedPanelTest, TheMenuMarksTheAdvisoryLinesShown) {
    constexpr LONG Choices[] = {2, 1, 0};
    std::vector<std::vector<unsigned long>> pictures;
    int width = 0, height = 0;
    for (const LONG lines : Choices) {
        SCOPED_TRACE(lines);
        ReadAllOptions();
        SetAdvisoryLines(lines);
        const pid_t host = session_.Start({HOST_PATH, "--inject"});
        ClientWindow panel, menu;
        ASSERT_TRUE(WaitForDockedPanel(panel));
        ASSERT_TRUE(OpenMenu(panel, menu));
        if (!pictures.empty()) {
            ASSERT_EQ(menu.width, width);
            ASSERT_EQ(menu.height, height);
        }
        width = menu.width;
        height = menu.height;
        pictures.push_back(Picture(menu));
        Key("Escape");
        EXPECT_TRUE(WaitUntil([&] { return !Viewable(menu.id); }));
        session_.End(host);
    }
    // A pixel of one menu's mark: the other two agree there, and it differs.
    double meanRow[3] = {};
    for (size_t shown = 0; shown < 3; ++shown) {
        SCOPED_TRACE(Choices[shown]);
        const auto& own = pictures[shown];
        const auto& first = pictures[(shown + 1) % 3];
        const auto& second = pictures[(shown + 2) % 3];
        long count = 0, rows = 0;
        int rightmost = 0;
        for (size_t at = 0; at < own.size(); ++at) {
            if (first[at] != second[at] || own[at] == first[at]) continue;
            ++count;
            rows += static_cast<long>(at) / width;
            rightmost = std::max(rightmost, static_cast<int>(at % static_cast<size_t>(width)));
        }
        ASSERT_GT(count, 0) << "a mark";
        EXPECT_LT(rightmost, width / 3) << "beside the item's text";
        meanRow[shown] = static_cast<double>(rows) / static_cast<double>(count);
    }
    EXPECT_LT(meanRow[0], meanRow[1]);
    EXPECT_LT(meanRow[1], meanRow[2]);
}

// Hidden, the panel leaves its button in a band of its own at the bottom right
// corner: a maximised window ends above it, and the button brings the panel back.
TEST_F(DockedPanelTest, TheButtonKeepsABandOfItsOwn) {
    session_.Start({HOST_PATH, "--inject"});
    ClientWindow panel;
    ASSERT_TRUE(WaitForDockedPanel(panel));
    session_.Start({VIEWER_PATH});
    ClientWindow viewer;
    ASSERT_TRUE(WaitForWindow("Tapora Viewer", viewer));

    ClickKey(panel, u"Hide keyboard");
    ClientWindow button;
    ASSERT_TRUE(WaitForWindow(ButtonTitle, button, [this](const ClientWindow& shown) {
        return WorkArea().bottom == shown.y;
    })) << "the work area ends above the button";
    EXPECT_FALSE(Viewable(panel.id));
    EXPECT_EQ(button.x + button.width, ScreenWidth) << "at the right edge";
    EXPECT_EQ(button.y + button.height, ScreenHeight) << "at the bottom";
    EXPECT_LT(button.height, panel.height) << "a band smaller than the panel's";

    Maximise(viewer);
    ASSERT_TRUE(WaitForWindow("Tapora Viewer", viewer, [](const ClientWindow& shown) {
        return shown.x - shown.frameLeft == 0 && shown.x + shown.width + shown.frameRight == ScreenWidth;
    })) << "maximised";
    EXPECT_EQ(RectOf(viewer).bottom, button.y) << "the maximised editor ends above the button";
    EXPECT_FALSE(Overlap(RectOf(viewer), RectOf(button)));

    Click(button, button.x + button.width / 2, button.y + button.height / 2);
    ASSERT_TRUE(WaitForDockedPanel(panel)) << "the button brings the panel back, with its band";
    EXPECT_TRUE(WaitUntil([&] { return !Viewable(button.id); }));
}
