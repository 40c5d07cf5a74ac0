#include "device/input-panel-host/host_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char* const HostUsage =
    "usage: input-panel-host [--library PATH] [--screen WxH] [--sip-bottom B] "
    "[--headless [--script FILE] [--advisories]] [--inject]";

namespace {

// Screens and panels are measured in 16-bit window coordinates.
constexpr long LargestCoordinate = 32767;

bool ParseSize(const char* text, long low, long high, int& value) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (errno != 0 || *end != 0 || parsed < low || parsed > high) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseScreen(const char* text, int& width, int& height) {
    const char* cross = text ? std::strchr(text, 'x') : nullptr;
    if (cross == nullptr) return false;
    const std::string widthText(text, cross);
    return ParseSize(widthText.c_str(), 1, LargestCoordinate, width) &&
           ParseSize(cross + 1, 2, LargestCoordinate, height);
}

}  // namespace

bool ParseHostOptions(int argc, char** argv, int menuBarHeight, HostOptions& options, std::string& error) {
    bool scriptGiven = false, advisoriesGiven = false, screenGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--help") {
            options.help = true;
        } else if (option == "--headless") {
            options.headless = true;
        } else if (option == "--inject") {
            options.inject = true;
        } else if (option == "--advisories") {
            options.advisories = advisoriesGiven = true;
        } else if (option == "--library" || option == "--script" || option == "--screen" ||
                   option == "--sip-bottom") {
            if (value == nullptr) {
                error = option + " needs a value";
                return false;
            }
            ++i;
            screenGiven = screenGiven || option == "--screen" || option == "--sip-bottom";
            if (option == "--library") {
                options.library = value;
            } else if (option == "--script") {
                options.script = value;
                scriptGiven = true;
            } else if (option == "--screen") {
                if (!ParseScreen(value, options.screenWidth, options.screenHeight)) {
                    error = "--screen takes WIDTHxHEIGHT in pixels, e.g. 480x640, not \"" + std::string(value) + "\"";
                    return false;
                }
            } else if (!ParseSize(value, 0, LargestCoordinate, options.sipBottom)) {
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
    if (screenGiven && options.inject && !options.headless) {
        error = "--inject docks the panel at the bottom of the X screen: --screen and --sip-bottom do not apply";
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
