// A desktop of its own for a test: a fresh X server (Xvfb) on a free display,
// and when asked a window manager (openbox) and a private D-Bus session bus
// with the accessibility bus on it. Everything it starts it ends by process
// id, and it gives back DISPLAY and the bus addresses as they were.
#pragma once
#include "tests/support/child_process.h"
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Polls `holds` until it is true, for up to `seconds` (a loaded machine is
// slow, so the limit is only for a condition that never comes); whether it came.
bool WaitUntil(const std::function<bool()>& holds, int seconds = 60);

class DesktopSession {
public:
    ~DesktopSession() { Stop(); }

    // Each false with the reason in `why`; `missing` then says whether a
    // program is not installed (the test skips) rather than failed to start.
    // StartX also keeps the programs off the user's session and accessibility buses.
    bool StartX(int width, int height, std::string& why, bool& missing);
    // openbox, and waits until it manages the screen and has published its
    // work area.
    bool StartWindowManager(std::string& why, bool& missing);
    // A session bus for this test and the accessibility bus of AT-SPI on it.
    bool StartAccessibilityBus(std::string& why);

    // Starts a program with the environment of now; it is ended at Stop.
    pid_t Start(const std::vector<std::string>& words);
    // Ends one program now (SIGTERM, then waits); returns its wait status.
    int End(pid_t child);
    // Ends everything started, the last first, and restores the environment.
    void Stop();

private:
    void Remember(const char* name);

    std::vector<pid_t> started_;
    std::vector<std::pair<std::string, std::string>> saved_;  // name, value ("\1" for unset)
};

