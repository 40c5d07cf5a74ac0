// A Wayland desktop of the test's own: sway on its headless back end (as an
// unprivileged user when the test runs as root, since sway refuses root),
// one 1024 x 768 output, and a Qt application (text_recorder) holding the
// keyboard focus. Tests skip where sway cannot start.
#pragma once
#include "tests/support/child_process.h"
#include <sys/types.h>

#include <QImage>
#include <QRect>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/device_fixture.h"

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

constexpr int OutputWidth = 1024;
constexpr int OutputHeight = 768;

// A pointer of the seat, moved over the whole output and pressed. Each event
// is handled by the compositor before the next goes.
class VirtualPointer {
public:
    VirtualPointer();
    ~VirtualPointer();
    bool Ready() const { return pointer_ != nullptr; }

    void MoveTo(int x, int y);
    void Press(bool down);
    void TapAt(int x, int y);

private:
    void Frame();

    wl_display* display_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

class WaylandSessionTest : public DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the application wrote (see text_recorder.cpp).
    std::string Recorded() const;
    // Waits until the record holds `line` as a line of its own.
    bool WaitForLine(const std::string& line) const;
    // The application's text as it last wrote it.
    std::string LastText() const;
    // The size the compositor last gave the application (its "size" lines);
    // empty before any.
    QSize RecordedSize() const;

    // Registers the built keyboard, showing no advisory lines, and puts its
    // pictures into the device root.
    void InstallKeyboard();
    // swaymsg's answer to `words` (e.g. "-t get_tree") for this session's sway.
    std::string Sway(const std::string& words) const;
    // What the output named `output` (empty: the whole desktop) shows now, by
    // grim; a null image when grim fails.
    QImage Screenshot(const std::string& output = std::string()) const;
    // Takes screenshots until `shows` holds for one, a few seconds at most;
    // the last one taken is left in `shot`.
    bool WaitForScreen(const std::function<bool(const QImage&)>& shows, QImage& shot,
                       const std::string& output = std::string()) const;

    std::string record_;

private:
    pid_t sway_ = -1;
    pid_t recorder_ = -1;
    std::string swayFolder_;
    std::string savedDisplay_;
    bool hadDisplay_ = false;
};

// Runs `words` with the session's environment and `extra` ("NAME=value")
// added; the child's id, -1 when it cannot be started.
pid_t SpawnWith(const std::vector<std::string>& words, const std::vector<std::string>& extra);
