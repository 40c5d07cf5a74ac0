/*
 * Builds a private desktop from child processes and points this process's environment at it, so
 * programs started later inherit it. StartX comes first, since the window manager needs its
 * DISPLAY and it also clears the bus addresses that StartAccessibilityBus then sets. Servers
 * report readiness through a pipe or a window property. Each child goes into started_ and each old
 * variable into saved_, and Stop undoes both in reverse.
 */
#include "tests/support/desktop_session.h"
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

namespace {

constexpr const char* Unset = "\1";

// Reads one line that a child writes to `fd`, for up to thirty seconds (a loaded machine starts a server slowly).
std::string ReadLine(int fd) {
    std::string line;
    char buffer[256];
    pollfd wait = {fd, POLLIN, 0};
    // The timeout applies to each wait for data, and the loop goes on until a newline has arrived,
    // since a line may come in pieces.
    while (line.find('\n') == std::string::npos && poll(&wait, 1, 30000) > 0) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        line.append(buffer, static_cast<size_t>(got));
    }
    const size_t end = line.find('\n');
    // Text without a newline is dropped, so callers can take an empty result as a failed start.
    return end == std::string::npos ? std::string() : line.substr(0, end);
}

// Whether a window manager has said on the root window that it runs.
bool WindowManagerRuns() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // For an absent property the call still succeeds, but with no items, so the count has to be
    // checked as well.
    const bool runs = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                         &format, &count, &left, &data) == Success &&
                      count == 1;
    if (data) XFree(data);
    XCloseDisplay(display);
    return runs;
}

}  // namespace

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

bool DesktopSession::StartX(int width, int height, std::string& why) {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        why = "Xvfb is not installed";
        return false;
    }
    int ready[2];
    // Close-on-exec keeps both ends out of other children; SpawnChild lifts it for the write end
    // in the server alone.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        why = "no pipe";
        return false;
    }
    // With -displayfd the server picks a free display itself and writes its number to the pipe. A
    // width of 800 and height of 600 give the screen "800x600x24", the last number being the
    // colour depth.
    const pid_t server = SpawnChild({xvfb, "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen", "0",
                                std::to_string(width) + "x" + std::to_string(height) + "x24"},
                               ready[1]);
    // The parent's copy of the write end must be closed before reading, or a server that dies
    // would not show as end of file and ReadLine would sit out its timeout.
    close(ready[1]);
    const std::string number = server > 0 ? ReadLine(ready[0]) : std::string();
    close(ready[0]);
    // Recorded before the number is checked, so Stop also ends a server that never reported one.
    if (server > 0) started_.push_back(server);
    if (number.empty()) {
        why = "Xvfb did not start";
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

bool DesktopSession::StartWindowManager(std::string& why) {
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty()) {
        why = "openbox is not installed";
        return false;
    }
    // No configuration of the user's: the defaults the package ships.
    if (Start({openbox, "--config-file", "/etc/xdg/openbox/rc.xml"}) <= 0) {
        why = "openbox did not start";
        return false;
    }
    // Up to 30 seconds: a loaded machine starts it slowly.
    for (int tries = 0; tries < 1500; ++tries, usleep(20000)) {
        // Having started the process is not enough; the window manager must also have announced
        // itself on the root window.
        if (WindowManagerRuns()) return true;
    }
    why = "openbox did not take the screen";
    return false;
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
