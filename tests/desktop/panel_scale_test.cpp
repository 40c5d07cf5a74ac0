// The docked panel at any scale (Qt's scale factor, "Panel size"): its band
// of the screen reserved in the X screen's own pixels, so that a maximised
// window ends just above it, and a tap on a key's picture typing that key;
// and the companions opening, and staying, above the panel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/window_manager_requests.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/window_scale.h"
#include "settings/parameters.h"

namespace {

// Whether `holds` comes true within 30 seconds, however long each look
// takes: a loaded machine starts a sanitized host slowly.
bool Eventually(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (holds()) return true;
        usleep(20000);
    }
    return holds();
}

std::string FileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first screen pixel of the panel's own pixel `pixel` and the last one,
// halfway: the middle of what the panel shows of it.
int MiddleOnScreen(WindowScale scale, int pixel) {
    return (ScaleToScreen(scale, pixel) + ScaleToScreen(scale, pixel + 1) - 1) / 2;
}

// Whether the frame of the client lies inside the screen above row `panelTop`.
bool FramedAbove(const ClientWindow& window, int panelTop) {
    return window.y - window.frameTop >= 0 && window.x - window.frameLeft >= 0 &&
           window.x + window.width + window.frameRight <= DesktopTest::ScreenWidth &&
           window.y + window.height + window.frameBottom <= panelTop;
}

class PanelScaleTest : public DesktopTest {
protected:
    // Whether the panel is docked `width` by `height` at the bottom of the
    // screen, centred, with its band reserved.
    bool PanelDocked(int width, int height, ClientWindow& panel) {
        const int left = (ScreenWidth - width) / 2;
        const std::vector<long> band = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, left, left + width - 1};
        return WaitForWindow("Input Panel", panel) && panel.width == width && panel.height == height &&
               panel.x == left && panel.y == ScreenHeight - height &&
               CardinalProperty(display_, panel.id, "_NET_WM_STRUT_PARTIAL") == band;
    }
    bool WaitForDockedPanel(int width, int height, ClientWindow& panel) {
        return Eventually([&] { return PanelDocked(width, height, panel); });
    }
};

}  // namespace

TEST_F(PanelScaleTest, AtAnyScaleTheBandIsWhatThePanelCoversAndATapTypesTheKeyItShows) {
    struct Case {
        const char* what;
        const char* qtScaleFactor;  // null: none
        DWORD panelSize;
        WindowScale scale;  // the panel's pixels on the X screen
    };
    const Case cases[] = {
        {"Qt's scale factor 2", "2", 100, {2, 1}},
        {"a panel size of 2", nullptr, 200, {2, 1}},
        {"a panel size of 1.25", nullptr, 125, {5, 4}},
        {"a panel as wide as the screen", nullptr, FitScreenWidth, {ScreenWidth, 480}},
    };
    const std::string record = root_ + "/keys";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReadAllOptions();
        SetPanelSize(static_cast<LONG>(c.panelSize));
        if (c.qtScaleFactor) setenv("QT_SCALE_FACTOR", c.qtScaleFactor, 1);
        const pid_t host = session_.Start({HOST_PATH, "--inject"});
        unsetenv("QT_SCALE_FACTOR");
        const int width = ScaleToScreen(c.scale, 480);
        const int height = ScaleToScreen(c.scale, 160);
        ClientWindow panel;
        ASSERT_TRUE(WaitForDockedPanel(width, height, panel)) << panel.width << " x " << panel.height << " at "
                                                              << panel.x << ", " << panel.y;

        // A maximised window ends on the row above the panel.
        const pid_t recorder = session_.Start({KEY_RECORDER_PATH, record});
        ASSERT_TRUE(Eventually([&] { return FileText(record) == "ready\n"; }));
        ClientWindow window;
        ASSERT_TRUE(WaitForWindow("key recorder", window));
        AskToMaximise(display_, window.id);
        EXPECT_TRUE(Eventually([&] {
            return WaitForWindow("key recorder", window) && window.y + window.height + window.frameBottom == panel.y;
        })) << "the maximised window's frame ends at " << window.y + window.height + window.frameBottom
            << ", the panel begins at " << panel.y;

        // The pen on the middle of a key's picture types that key.
        std::string expected = "ready\n";
        for (const char16_t* name : {u"z", u"x", u"Enter"}) {
            bool found = false;
            for (const KeyDescription& key : PanelKeys()) {
                if (key.name != name || found) continue;
                found = true;
                Click(panel, panel.x + MiddleOnScreen(c.scale, key.downX), panel.y + MiddleOnScreen(c.scale, key.downY));
            }
            EXPECT_TRUE(found) << Utf16ToUtf8(name);
        }
        EXPECT_TRUE(Eventually([&] { return FileText(record).find("release Return") != std::string::npos; }));
        EXPECT_EQ(FileText(record), "ready\npress z z\nrelease z\npress x x\nrelease x\npress Return \\x0d\nrelease Return\n");
        session_.End(recorder);
        session_.End(host);
    }
}

TEST_F(PanelScaleTest, CompanionsOpenAndStayAboveThePanel) {
    ReadAllOptions();
    SetAdvisoryLines(2);
    const std::string page = root_ + "/page.htm";
    std::ofstream(page) << "<html><head><title>Scaled help</title></head><body><p>Help.</p></body></html>\n";
    struct Case {
        std::vector<std::string> words;
        const char* title;
    };
    const Case cases[] = {
        {{CUSTOMIZER_PATH, "3"}, "Tapora Customizer (W)"},
        {{VIEWER_PATH}, "Tapora Viewer"},
        {{OPTIONS_PATH}, "Tapora Options"},
        {{PEGHELP_PATH, page}, "Scaled help"},
    };
    const pid_t host = session_.Start({HOST_PATH, "--inject"});
    ClientWindow panel;
    ASSERT_TRUE(WaitForDockedPanel(480, 222, panel));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const pid_t program = session_.Start(c.words);
        ClientWindow window;
        ASSERT_TRUE(WaitForWindow(c.title, window));
        // A companion's start may lower the panel, as on the handheld: back up,
        // it keeps its band, and the companion stays above it.
        SHSipPreference(nullptr, SIP_UP);
        EXPECT_TRUE(Eventually([&] {
            return PanelDocked(480, 222, panel) && WaitForWindow(c.title, window) && FramedAbove(window, panel.y);
        })) << window.width << " x " << window.height << " at " << window.x << ", " << window.y;
        session_.End(program);
    }
    session_.End(host);

    // A companion open before the panel docks moves and shrinks above it.
    const pid_t viewer = session_.Start({VIEWER_PATH});
    ClientWindow window;
    ASSERT_TRUE(WaitForWindow("Tapora Viewer", window));
    EXPECT_EQ(window.height, 640) << "the handheld's height while nothing docks";
    session_.Start({HOST_PATH, "--inject"});
    ASSERT_TRUE(WaitForDockedPanel(480, 222, panel));
    SHSipPreference(nullptr, SIP_UP);
    EXPECT_TRUE(Eventually([&] {
        return PanelDocked(480, 222, panel) && WaitForWindow("Tapora Viewer", window) &&
               FramedAbove(window, panel.y);
    })) << window.width << " x " << window.height << " at " << window.x << ", " << window.y;
    session_.End(viewer);
}
