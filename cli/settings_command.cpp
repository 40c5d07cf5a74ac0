// tapora settings: the settings record as the keyboard reads it.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "platform/registry.h"
#include "settings/parameters.h"
#include "platform/text.h"

const CommandUsage SettingsUsage = {
    "tapora settings",
    "tapora settings",
    R"(Prints every option of the settings block as the keyboard takes it after
its checks, one NAME=VALUE a line, then the slide actions of the sixteen
directions, NorthShort to SouthWestLong. An option that is not stored has its
default.

Exit status: 0 done; 2 a bad command line, or a registry that cannot be read
(nothing is printed then).)"};


int RunSettingsCommand(int argc, char**) {
    if (argc != 0) return UsageError(SettingsUsage, nullptr, "takes no arguments");
    if (!ReadAllOptions()) {
        const std::string problem = RegistryProblem();
        return ReportError(SettingsUsage, nullptr, 2, "cannot read the settings%s%s", problem.empty() ? "" : ": ",
                           problem.c_str());
    }
    for (int i = 0; i < OptionCount; ++i) {
        std::printf("%s=%u\n", Utf16ToUtf8(OptionRows[i].valueName).c_str(), GetOption(i));
    }
    for (int code = 0; code < SlideCodeCount; ++code) {
        std::printf("%s=%u\n", Utf16ToUtf8(SlideDirections[code].valueName).c_str(), GetSlideAction(code));
    }
    return 0;
}
