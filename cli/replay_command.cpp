// tapora replay [--advisories] [SCRIPT]: runs pen strokes through the real
// keyboard library in a headless input-panel host, against the device root's
// settings, custom texts and glossary, and prints every event the keyboard
// sends to the host.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "device/host-script/host_script.h"
#include "platform/device_constants.h"

extern char** environ;

const CommandUsage ReplayUsage = {
    "tapora replay",
    "tapora replay [--advisories] [SCRIPT]",
    R"(Runs the pen strokes of SCRIPT (standard input when it is absent or -)
through the real keyboard library in a headless input-panel host, against
the device's settings, custom slide texts and glossary, and prints every
event the keyboard sends to the host. The screen is 480 x 640, the panel
docked on its 52-pixel menu bar. The whole script is checked before any of
it runs.

  --advisories   trace the texts the advisory lines are given too

SCRIPT is a Linux path, relative to the working folder; one that starts with
'\' is a device path.

Exit status: 0 the script ran; 1 the host or the keyboard could not start;
2 a bad command line, a script that cannot be read, or a bad line in it.)"};

namespace {

// The device the replay stands for: the handheld's screen, whose input panel
// sits on the 52-pixel menu bar.
const std::string ReplayScreen = std::to_string(HandheldScreenWidth) + "x" + std::to_string(HandheldScreenHeight);
const std::string ReplayPanelBottom = std::to_string(HandheldScreenHeight - 52);

// Checks the whole script before anything runs, so a bad line changes nothing.
// Returns 0, or the exit status after reporting the line.
int CheckScript(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        ScriptCommand command;
        std::string error;
        if (ParseScriptLine(line, command, error) == ScriptLineBad) {
            return ReportError(ReplayUsage, nullptr, 2, "line %d: %s", number, error.c_str());
        }
    }
    return 0;
}

// The host is installed beside this command, or built in its own folder of the build tree.
std::string FindHost() {
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", failed).parent_path();
    if (failed) return std::string();
    const std::filesystem::path candidates[] = {
        folder / "input-panel-host",
        folder / ".." / "device" / "input-panel-host" / "input-panel-host",
    };
    for (const std::filesystem::path& candidate : candidates) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal().string();
    }
    return std::string();
}

// Runs the host with the script on its standard input; its trace and errors
// go straight to ours. Returns its exit status.
int RunHost(const std::string& host, bool advisories, const std::string& script) {
    int input[2];
    if (pipe2(input, O_CLOEXEC) != 0) {
        return ReportError(ReplayUsage, nullptr, 1, "cannot start %s: %s", host.c_str(), std::strerror(errno));
    }
    std::vector<std::string> words = {host, "--headless", "--screen", ReplayScreen, "--sip-bottom", ReplayPanelBottom};
    if (advisories) words.push_back("--advisories");
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    std::fflush(stdout);
    pid_t child = 0;
    const int failed = posix_spawn(&child, host.c_str(), &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    if (failed != 0) {
        close(input[1]);
        return ReportError(ReplayUsage, nullptr, 1, "cannot start %s: %s", host.c_str(), std::strerror(failed));
    }
    // A host that stops early (a library it cannot load) reads no more.
    signal(SIGPIPE, SIG_IGN);
    for (size_t written = 0; written < script.size();) {
        const ssize_t n = write(input[1], script.data() + written, script.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    close(input[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int RunReplayCommand(int argc, char** argv) {
    bool advisories = false;
    const char* scriptPath = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--advisories") == 0) {
            advisories = true;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            return UsageError(ReplayUsage, nullptr, "unknown option \"%s\"", argv[i]);
        } else if (scriptPath == nullptr) {
            scriptPath = argv[i];
        } else {
            return UsageError(ReplayUsage, nullptr, "takes one SCRIPT");
        }
    }

    std::ostringstream script;
    if (scriptPath == nullptr || std::strcmp(scriptPath, "-") == 0) {
        script << std::cin.rdbuf();
    } else {
        std::string path;
        if (!LinuxFileArgument(scriptPath, path)) {
            return ReportError(ReplayUsage, nullptr, 2, "cannot read script \"%s\": it names no file", scriptPath);
        }
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            return ReportError(ReplayUsage, nullptr, 2, "cannot read script \"%s\": %s", scriptPath,
                               std::strerror(errno));
        }
        script << file.rdbuf();
    }
    if (const int status = CheckScript(script.str()); status != 0) return status;

    const std::string host = FindHost();
    if (host.empty()) return ReportError(ReplayUsage, nullptr, 1, "input-panel-host is not installed beside tapora");
    return RunHost(host, advisories, script.str());
}
