// A Wayland desktop of the test's own: sway on its headless back end (as an
// unprivileged user when the test runs as root, since sway refuses root),
// one 1024 x 768 output, and a Qt application (text_recorder) holding the
// keyboard focus. Tests skip where sway cannot start.
#pragma once
#include "tests/support/child_process.h"
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/device_fixture.h"

constexpr int OutputWidth = 1024;
constexpr int OutputHeight = 768;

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
