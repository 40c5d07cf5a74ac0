#include "device/input-panel-host/host_options.h"

#include <cstring>

const CommandUsage HostUsage = {
    "input-panel-host",
    "input-panel-host [--library PATH] [--screen WxH] [--sip-bottom B]\n"
    "input-panel-host --inject [--output NAME] [--auto-show on|off] [--trace-fields] [--library PATH]\n"
    "input-panel-host --headless [--script FILE] [--advisories] "
    "[--library PATH] [--screen WxH] [--sip-bottom B] [--inject]\n"
    "input-panel-host --help | --version",
    R"(The device's input-panel host. It loads the keyboard's library, makes its
input method current in the panel window "SipWndClass", and shows the
simulated device: a screen with a text pad and the keyboard docked at its
bottom, the mouse being the stylus.

  --library PATH    the input-method library to load; by default the one
                    registered for the keyboard, else libTaporaInput.so
                    beside this program or where the build puts it
  --screen WxH      the device screen in pixels (default 480x640)
  --sip-bottom B    the panel's bottom pixel row (default: the screen's
                    height less the menu bar)
  --inject          dock the panel at the bottom of the desktop (X11, or
                    Wayland when WAYLAND_DISPLAY is set) instead; it never
                    takes the focus and types into the application that has
                    it (on Wayland into its text field as the seat's input
                    method, where the compositor offers one, so that the
                    keyboard follows the field's word and purpose). Where
                    Tapora is not installed in the device root, the
                    keyboard that came with the program is installed first,
                    with one advisory line and a few starter glossary entries
  --output NAME     the Wayland output to dock on, as the compositor names
                    it (e.g. HDMI-A-1); by default the first
  --auto-show on|off
                    with --inject: show the panel when a text field takes
                    the focus and hide it when none has it (default: on
                    where the Wayland compositor offers an input method,
                    off on X11, where it follows the accessibility bus)
  --trace-fields    with --inject: print on standard output each text field
                    that takes the focus (its purpose, and its text before
                    the caret when something other than the keyboard's own
                    typing changes it, a password's never) and what
                    auto-show does with the panel
  --headless        no window at all: run a script and print its trace
  --script FILE     the script (standard input when it is absent or -)
  --advisories      trace the advisory lines' texts too

PATH and FILE are Linux paths, relative to the working folder; one that
starts with '\' is a device path. Numbers are decimal, or hexadecimal after
0x.

Exit status: 0 done; 1 the keyboard or the display could not be started;
2 a bad command line (an --output the compositor does not have too), a
script that cannot be read, or a bad line in it.)"};

namespace {

// Screens and panels are measured in 16-bit window coordinates.
constexpr long long LargestCoordinate = 32767;

bool ParseSize(std::string_view text, long long low, int& value) {
    long long parsed = 0;
    if (!ParseNumber(text, low, LargestCoordinate, parsed)) return false;
    value = static_cast<int>(parsed);
    return true;
}

// WIDTHxHEIGHT; the 'x' of a hexadecimal width's "0x" is not the separator.
bool ParseScreen(const char* text, int& width, int& height) {
    const std::string_view screen = text;
    const size_t widthStart = screen.starts_with("0x") || screen.starts_with("0X") ? 2 : 0;
    const size_t cross = screen.find('x', widthStart);
    if (cross == std::string_view::npos) return false;
    return ParseSize(screen.substr(0, cross), 1, width) && ParseSize(screen.substr(cross + 1), 2, height);
}

}  // namespace

bool ParseHostOptions(int argc, char** argv, int menuBarHeight, HostOptions& options, std::string& error) {
    bool scriptGiven = false, advisoriesGiven = false, screenGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Help and version are answered whatever follows them.
        if (IsHelpOption(option)) {
            options.help = true;
            return true;
        } else if (IsVersionOption(option)) {
            options.version = true;
            return true;
        } else if (option == "--headless") {
            options.headless = true;
        } else if (option == "--inject") {
            options.inject = true;
        } else if (option == "--trace-fields") {
            options.traceFields = true;
        } else if (option == "--advisories") {
            options.advisories = advisoriesGiven = true;
        } else if (option == "--library" || option == "--script" || option == "--screen" ||
                   option == "--sip-bottom" || option == "--output" || option == "--auto-show") {
            if (value == nullptr) {
                error = option + " needs a value";
                return false;
            }
            ++i;
            screenGiven = screenGiven || option == "--screen" || option == "--sip-bottom";
            scriptGiven = scriptGiven || option == "--script";
            if (option == "--script" && std::strcmp(value, "-") == 0) {
                options.script = value;
            } else if (option == "--library" || option == "--script") {
                if (!LinuxFileArgument(value, option == "--library" ? options.library : options.script)) {
                    error = option + " names no file: \"" + value + "\"";
                    return false;
                }
            } else if (option == "--output") {
                options.output = value;
                if (options.output.empty()) {
                    error = "--output needs the name of an output";
                    return false;
                }
            } else if (option == "--auto-show") {
                const std::string_view choice = value;
                if (choice != "on" && choice != "off") {
                    error = "--auto-show takes on or off, not \"" + std::string(value) + "\"";
                    return false;
                }
                options.autoShow = choice == "on" ? 1 : 0;
            } else if (option == "--screen") {
                if (!ParseScreen(value, options.screenWidth, options.screenHeight)) {
                    error = "--screen takes WIDTHxHEIGHT in pixels, e.g. 480x640, not \"" + std::string(value) + "\"";
                    return false;
                }
            } else if (!ParseSize(value, 0, options.sipBottom)) {
                error = "--sip-bottom takes a pixel row, not \"" + std::string(value) + "\"";
                return false;
            }
        } else {
            error = "unknown option \"" + option + "\"";
            return false;
        }
    }
    if ((scriptGiven || advisoriesGiven) && !options.headless) {
        error = "--script and --advisories belong to --headless";
        return false;
    }
    if (!options.output.empty() && (!options.inject || options.headless)) {
        error = "--output chooses where --inject docks the panel: it needs --inject and no --headless";
        return false;
    }
    if (options.autoShow >= 0 && (!options.inject || options.headless)) {
        error = "--auto-show follows the desktop's text fields: it needs --inject and no --headless";
        return false;
    }
    if (options.traceFields && (!options.inject || options.headless)) {
        error = "--trace-fields follows the desktop's text fields: it needs --inject and no --headless";
        return false;
    }
    if (screenGiven && options.inject && !options.headless) {
        error = "--inject docks the panel at the bottom of the desktop's screen: --screen and --sip-bottom do not apply";
        return false;
    }
    if (options.sipBottom < 0) options.sipBottom = options.screenHeight - menuBarHeight;
    if (options.sipBottom < 1 || options.sipBottom >= options.screenHeight) {
        error = "the panel bottom " + std::to_string(options.sipBottom) + " lies outside the screen's rows 1 to " +
                std::to_string(options.screenHeight - 1);
        return false;
    }
    return true;
}
