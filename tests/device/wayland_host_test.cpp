// The host on a real Wayland compositor (sway, headless): typing into a Qt
// application through the virtual keyboard, from a script and from a
// pointer tapping the docked panel; and the one line a compositor without the
// panel's protocols gets.
#include <linux/input-event-codes.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-server.h>

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <thread>

#include "glossary/glossary_store.h"
#include "tests/device/host_process.h"
#include "platform/input_methods.h"
#include "settings/parameters.h"
#include "tests/device/wayland_session.h"
#include "protocols/wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

constexpr int PanelWidth = 480;
constexpr int PanelHeight = 160;  // no advisory lines
constexpr int PanelLeft = (OutputWidth - PanelWidth) / 2;
constexpr int PanelTop = OutputHeight - PanelHeight;

std::string Tap(int x, int y) { return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
std::string Slide(int x1, int y1, int x2, int y2) {
    return "slide " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
           std::to_string(y2) + "\n";
}
// Points of the default panel (side bar at the right).
constexpr int H[] = {110, 16}, E[] = {190, 80}, L[] = {230, 112}, O[] = {110, 112}, W[] = {70, 48};
constexpr int Space[] = {70, 80}, Acute[] = {380, 112}, Ctrl[] = {27, 112}, Shift[] = {396, 80};

TEST_F(WaylandSessionTest, HeadlessScriptTypesAccentsExpansionsAndModifiers) {
    OpenGlossary();
    ASSERT_NE(AddEntry(u"wo", u"w\u00F6rld\u20AC\U0001F600"), 0u);
    CloseGlossary();
    HostProcess host({"--inject", "--headless"});
    // A capital by a slide (its tap character erased), an accent key, the
    // glossary's expansion of "wo", Ctrl+L, and a capital under the Shift latch.
    host.Write(Slide(H[0], H[1], H[0], -10) + Tap(Acute[0], Acute[1]) + Tap(E[0], E[1]) + Tap(L[0], L[1]) +
               Tap(L[0], L[1]) + Tap(O[0], O[1]) + Tap(Space[0], Space[1]) + Tap(W[0], W[1]) + Tap(O[0], O[1]) +
               "command 10\n" + Tap(Ctrl[0], Ctrl[1]) + Tap(L[0], L[1]) + Tap(Shift[0], Shift[1]) + Tap(H[0], H[1]));
    EXPECT_TRUE(WaitForLine("key H shift")) << Recorded();
    EXPECT_EQ(LastText(), "H\\u{e9}llo\\u{20}w\\u{f6}rld\\u{20ac}\\u{1f600}\\u{20}H") << Recorded();
    const std::string record = Recorded();
    EXPECT_NE(record.find("\nkey \\u{c} ctrl\n"), std::string::npos) << "Ctrl+L arrives as Ctrl and the L key";
    EXPECT_NE(record.find("\nkey \\u{e9} -\n"), std::string::npos) << "an accented letter is one key, no modifier";
    EXPECT_EQ(host.Finish(), 0) << host.Trace();
}

// A pointer of the seat, moved over the whole output and pressed.
class VirtualPointer {
public:
    VirtualPointer() {
        display_ = wl_display_connect(nullptr);
        if (display_ == nullptr) return;
        wl_registry* registry = wl_display_get_registry(display_);
        wl_registry_add_listener(registry, &Listener, this);
        wl_display_roundtrip(display_);
        wl_registry_destroy(registry);
        if (manager_ && seat_) pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
        wl_display_roundtrip(display_);
    }
    ~VirtualPointer() {
        if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
        if (manager_) zwlr_virtual_pointer_manager_v1_destroy(manager_);
        if (seat_) wl_seat_destroy(seat_);
        if (display_) wl_display_disconnect(display_);
    }
    bool Ready() const { return pointer_ != nullptr; }

    void MoveTo(int x, int y) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer_, Now(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                                OutputWidth, OutputHeight);
        Frame();
    }
    void Press(bool down) {
        zwlr_virtual_pointer_v1_button(pointer_, Now(), BTN_LEFT,
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        Frame();
    }
    // A tap and a slide on the panel, in its own coordinates.
    void Tap(int x, int y) {
        MoveTo(PanelLeft + x, PanelTop + y);
        Press(true);
        Press(false);
    }
    void Slide(int x1, int y1, int x2, int y2) {
        MoveTo(PanelLeft + x1, PanelTop + y1);
        Press(true);
        MoveTo(PanelLeft + (x1 + x2) / 2, PanelTop + (y1 + y2) / 2);
        MoveTo(PanelLeft + x2, PanelTop + y2);
        Press(false);
    }

private:
    static uint32_t Now() {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    }
    // Each event is sent and handled before the next, as a hand would move.
    void Frame() {
        zwlr_virtual_pointer_v1_frame(pointer_);
        wl_display_roundtrip(display_);
        usleep(30000);
    }
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<VirtualPointer*>(data);
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->seat_ == nullptr) {
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
            self->manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener Listener = {Global, GlobalRemove};

    wl_display* display_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

TEST_F(WaylandSessionTest, DockedPanelKeepsItsBandAndTypesWhatThePointerTaps) {
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
    ASSERT_TRUE(SetCurrentInputMethod(CLSID_TaporaKeyboard));
    const std::filesystem::path images = std::filesystem::path(root_) / "fs/windows/Tapora/Image";
    std::filesystem::create_directories(images);
    for (const auto& picture : std::filesystem::directory_iterator(PICTURE_DIR)) {
        if (picture.path().extension() == ".png") std::filesystem::copy_file(picture.path(), images / picture.path().filename());
    }
    const std::string before = Recorded();
    const size_t sizeAt = before.rfind("size ");
    ASSERT_NE(sizeAt, std::string::npos);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(before.c_str() + sizeAt, "size %d %d", &width, &height), 2);

    HostProcess host({"--inject"});
    // The compositor keeps the panel's band free: the tiled application shrinks.
    EXPECT_TRUE(WaitForLine("size " + std::to_string(width) + " " + std::to_string(height - PanelHeight)))
        << Recorded();

    VirtualPointer pointer;
    ASSERT_TRUE(pointer.Ready()) << "the compositor offers no virtual pointer";
    usleep(300000);  // the host takes the seat's new pointer
    pointer.Tap(H[0], H[1]);
    pointer.Slide(E[0], E[1], E[0] + 35, E[1]);
    pointer.Tap(Acute[0], Acute[1]);
    pointer.Tap(E[0], E[1]);
    EXPECT_TRUE(WaitForLine("text hE\\u{e9}")) << Recorded() << host.Trace();

    // Hidden, the panel gives its band back; its button at the bottom right
    // corner brings it back.
    SIPINFO info = {};
    ASSERT_TRUE(AskRunningHost(false, info));
    info.fdwFlags &= ~SIPF_ON;
    ASSERT_TRUE(AskRunningHost(true, info));
    EXPECT_TRUE(WaitForLine("size " + std::to_string(width) + " " + std::to_string(height))) << Recorded();
    const size_t shownAgain = Recorded().size();
    pointer.MoveTo(OutputWidth - 20, OutputHeight - 10);
    pointer.Press(true);
    pointer.Press(false);
    for (int tries = 0; tries < 500 && Recorded().find("size", shownAgain) == std::string::npos; ++tries) usleep(20000);
    EXPECT_NE(Recorded().find("size " + std::to_string(width) + " " + std::to_string(height - PanelHeight), shownAgain),
              std::string::npos)
        << Recorded();

    // What the output shows there is the panel's picture (the pointer out of the way).
    pointer.MoveTo(0, 0);
    const std::string shot = root_ + "/output.png";
    const std::string geometry =
        std::to_string(PanelLeft) + "," + std::to_string(PanelTop) + " 480x160";
    pid_t grim = SpawnWith({"/usr/bin/grim", "-g", geometry, shot}, {});
    ASSERT_GT(grim, 0);
    int status = 0;
    waitpid(grim, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "grim failed";
    std::string out, err;
    const std::string expected = root_ + "/panel.png";
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Finish(), 0);
    ASSERT_EQ(RunCommand(HostPath() + " --headless", "paint\nscreenshot " + expected + "\n", out, err), 0) << err;
    const QImage shown = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = QImage(QString::fromStdString(expected)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), drawn.size());
    ASSERT_NE(drawn.pixel(60, 60), drawn.pixel(440, 150)) << "the panel's pictures are drawn, not a blank";
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) differing += shown.pixel(x, y) != drawn.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

// A compositor that offers nothing but the core protocol.
class BareCompositor {
public:
    explicit BareCompositor(const std::string& folder) {
        display_ = wl_display_create();
        socket_ = folder + "/bare-0";
        if (display_ == nullptr || wl_display_add_socket(display_, socket_.c_str()) != 0) return;
        loop_ = std::thread([this] { wl_display_run(display_); });
    }
    ~BareCompositor() {
        if (loop_.joinable()) {
            wl_display_terminate(display_);
            loop_.join();
        }
        if (display_) wl_display_destroy(display_);
    }
    const std::string& Socket() const { return socket_; }

private:
    wl_display* display_ = nullptr;
    std::string socket_;
    std::thread loop_;
};

class BareCompositorTest : public DeviceTest {};

TEST_F(BareCompositorTest, TheMissingProtocolIsNamedOnOneLine) {
    const std::string runtime = root_ + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    BareCompositor compositor(runtime);
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
    const struct Case {
        const char* what;
        std::string arguments;
        std::string error;
    } cases[] = {
        {"the docked panel needs both", "--inject",
         "input-panel-host: the Wayland compositor lacks the layer-shell protocol (zwlr_layer_shell_v1) to dock the "
         "panel with and the virtual-keyboard protocol (zwp_virtual_keyboard_manager_v1) to type with\n"},
        {"a script only types", "--inject --headless",
         "input-panel-host: the Wayland compositor lacks the virtual-keyboard protocol "
         "(zwp_virtual_keyboard_manager_v1) to type with\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, err;
        EXPECT_EQ(RunCommand("XDG_RUNTIME_DIR=" + runtime + " WAYLAND_DISPLAY=" + compositor.Socket() + " " + HostPath() +
                                 " " + c.arguments,
                             "", out, err),
                  1);
        EXPECT_EQ(err, c.error);
    }
}

}  // namespace
