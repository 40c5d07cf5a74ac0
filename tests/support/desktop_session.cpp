#include "tests/support/desktop_session.h"
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace {

constexpr const char* Unset = "\1";
// How long a server or window manager may take to start on a loaded machine.
constexpr int StartSeconds = 120;

// Reads one line that a child writes to `fd`: empty once the child closes it
// (it ended) or after StartSeconds.
std::string ReadLine(int fd) {
    std::string line;
    char buffer[256];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(StartSeconds);
    while (line.find('\n') == std::string::npos) {
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait = {fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<size_t>(got));
    }
    const size_t end = line.find('\n');
    return end == std::string::npos ? std::string() : line.substr(0, end);
}

bool RootHasProperty(Display* display, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 1,
                                        False, type, &actual, &format, &count, &left, &data) == Success &&
                     count >= 1;
    if (data) XFree(data);
    return has;
}

// Whether `child` has ended; it is reaped then.
bool Ended(pid_t child) {
    int status = 0;
    return waitpid(child, &status, WNOHANG) == child;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& holds, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        usleep(10000);
    }
    return true;
}

// Must be called before the variable is changed. The same name may be saved twice, as the session
// bus address is when both StartX and StartAccessibilityBus run.
void DesktopSession::Remember(const char* name) {
    const char* value = std::getenv(name);
    saved_.push_back({name, value ? value : Unset});
}

pid_t DesktopSession::Start(const std::vector<std::string>& words) {
    const pid_t child = SpawnChild(words, -1);
    if (child > 0) started_.push_back(child);
    return child;
}

int DesktopSession::End(pid_t child) {
    // This value is returned when the process is not one that this session started.
    int status = -1;
    for (auto it = started_.begin(); it != started_.end(); ++it) {
        if (*it != child) continue;
        kill(child, SIGTERM);
        // A program that does not end within five seconds is killed.
        bool reaped = false;
        for (int tries = 0; tries < 250 && !reaped; ++tries) {
            // With WNOHANG the call returns 0 while the child still runs; 250 tries of 20 ms make
            // the five seconds.
            reaped = waitpid(child, &status, WNOHANG) == child;
            if (!reaped) usleep(20000);
        }
        if (!reaped) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        // Erasing invalidates the iterator, so the loop must be left at once.
        started_.erase(it);
        break;
    }
    return status;
}

bool DesktopSession::StartX(int width, int height, std::string& why, bool& missing) {
    const std::string xvfb = FindProgram("Xvfb");
    missing = xvfb.empty();
    if (missing) {
        why = "Xvfb is not installed";
        return false;
    }
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        why = "no pipe";
        return false;
    }
    const pid_t server = SpawnChild({xvfb, "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen", "0",
                                std::to_string(width) + "x" + std::to_string(height) + "x24"},
                               ready[1]);
    close(ready[1]);
    // Xvfb writes its display's number once it takes connections.
    const std::string number = server > 0 ? ReadLine(ready[0]) : std::string();
    close(ready[0]);
    if (server > 0) started_.push_back(server);
    if (number.empty()) {
        const bool ended = server > 0 && Ended(server);
        if (ended) started_.pop_back();  // reaped already: nothing to end
        why = ended ? "Xvfb ended at its start" : "Xvfb did not start";
        return false;
    }
    Remember("DISPLAY");
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // The programs reach none of the user's buses: no screen reader of the user's hears them.
    for (const char* bus : {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"}) {
        Remember(bus);
        unsetenv(bus);
    }
    return true;
}

bool DesktopSession::StartWindowManager(std::string& why, bool& missing) {
    const std::string openbox = FindProgram("openbox");
    missing = openbox.empty();
    if (missing) {
        why = "openbox is not installed";
        return false;
    }
    // No configuration of the user's (the defaults the package ships), and no
    // session manager to wait for.
    const pid_t manager = Start({openbox, "--config-file", "/etc/xdg/openbox/rc.xml", "--sm-disable"});
    Display* display = manager > 0 ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) {
        why = manager > 0 ? "the X server cannot be reached" : "openbox did not start";
        return false;
    }
    // It manages the screen once it says so on the root window, and places
    // windows once it has published the work area.
    bool ended = false;
    const bool runs = WaitUntil(
        [&] {
            ended = Ended(manager);
            return ended || (RootHasProperty(display, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) &&
                             RootHasProperty(display, "_NET_WORKAREA", XA_CARDINAL));
        },
        StartSeconds);
    XCloseDisplay(display);
    if (ended) {
        started_.erase(std::find(started_.begin(), started_.end(), manager));
        why = "openbox ended at its start";
        return false;
    }
    if (!runs) why = "openbox did not take the screen";
    return runs;
}

bool DesktopSession::StartAccessibilityBus(std::string& why) {
    const std::string daemon = FindProgram("dbus-daemon");
    const std::string launcher = FindProgram("at-spi-bus-launcher", "/usr/libexec/at-spi-bus-launcher");
    if (daemon.empty() || launcher.empty()) {
        why = daemon.empty() ? "dbus-daemon is not installed" : "at-spi2-core is not installed";
        return false;
    }
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        why = "no pipe";
        return false;
    }
    // With --nofork the daemon keeps the process id returned here, so End signals the right
    // process.
    const pid_t bus = SpawnChild({daemon, "--session", "--nofork", "--print-address=" + std::to_string(ready[1])}, ready[1]);
    close(ready[1]);
    const std::string address = bus > 0 ? ReadLine(ready[0]) : std::string();
    close(ready[0]);
    if (bus > 0) started_.push_back(bus);
    if (address.empty()) {
        why = "the session bus did not start";
        return false;
    }
    Remember("DBUS_SESSION_BUS_ADDRESS");
    // Set before the launcher starts, because the launcher inherits the address and so joins this
    // bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    // The launcher owns org.a11y.Bus and starts the accessibility bus, whose
    // registry starts when it is first asked for.
    if (Start({launcher, "--launch-immediately"}) <= 0) {
        why = "at-spi-bus-launcher did not start";
        return false;
    }
    return true;
}

// End removes each child from started_, which lets the loop finish. A second call, such as the
// destructor's, finds both lists empty and changes nothing.
void DesktopSession::Stop() {
    while (!started_.empty()) End(started_.back());
    // Going backwards lets the oldest value win. If the bus address was A, saved_ holds A and then
    // the unset mark; the variable is first unset and then set to A again.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second == Unset)
            unsetenv(it->first.c_str());
        else
            setenv(it->first.c_str(), it->second.c_str(), 1);
    }
    saved_.clear();
}
