#include "platform/process.h"

#include <cerrno>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/device_paths.h"
#include "platform/text.h"

extern char** environ;

namespace {
// Set by a process that records starts instead of making them.
ProcessStartObserver Observer = nullptr;

std::vector<std::string> SplitArguments(const WCHAR* commandLine) {
    std::vector<std::string> arguments;
    if (!commandLine) return arguments;
    std::string line = Utf16ToUtf8(commandLine);
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) arguments.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// "X.exe" names the Linux executable "X".
std::u16string WithoutExe(const WCHAR* devicePath) {
    std::u16string path = devicePath;
    const std::u16string suffix = u".exe";
    if (path.size() > suffix.size() &&
        FoldCase(path.substr(path.size() - suffix.size())) == suffix) {
        path.resize(path.size() - suffix.size());
    }
    return path;
}

// A bare name is looked for in the root folder, then in "\windows", as the
// device does; any other path is taken as it is.
bool FindProgram(const std::u16string& path, std::string& program) {
    bool bare = path.find(u'\\') == std::u16string::npos && path.find(u'/') == std::u16string::npos;
    const std::u16string folders[] = {u"\\", u"\\windows\\"};
    for (const std::u16string& folder : folders) {
        std::string candidate;
        if (ResolveDevicePath((bare ? folder + path : path).c_str(), candidate) &&
            access(candidate.c_str(), X_OK) == 0) {
            program = candidate;
            return true;
        }
        if (!bare) break;
    }
    return false;
}

// This process's environment for a program it starts, with the folder of the
// device's system library first on the library path: a program of the device
// (a companion placed in the device root) finds the layer where this process
// found it, wherever the device root lies.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> environment;
    std::string libraryPath;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("LD_LIBRARY_PATH=", 0) == 0)
            libraryPath = variable.substr(16);
        else
            environment.push_back(variable);
    }
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&CreateProcessW), &self) != 0 && self.dli_fname != nullptr) {
        const std::string library = self.dli_fname;
        const size_t slash = library.rfind('/');
        if (slash != std::string::npos)
            libraryPath = library.substr(0, slash) + (libraryPath.empty() ? "" : ":" + libraryPath);
    }
    if (!libraryPath.empty()) environment.push_back("LD_LIBRARY_PATH=" + libraryPath);
    return environment;
}

}  // namespace

void SetProcessStartObserver(ProcessStartObserver observer) { Observer = observer; }

BOOL CreateProcessW(const WCHAR* devicePath, const WCHAR* commandLine) {
    if (Observer) return Observer(devicePath, commandLine);
    if (!devicePath) return FALSE;
    std::string program;
    if (!FindProgram(WithoutExe(devicePath), program)) return FALSE;
    std::vector<std::string> arguments = SplitArguments(commandLine);
    std::vector<char*> argv;
    argv.push_back(program.data());
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChildEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // Detached and never waited for: a short-lived child starts the program and
    // exits at once, so the program is adopted by init and leaves no zombie here.
    pid_t child = fork();
    if (child < 0) return FALSE;
    if (child == 0) {
        setsid();
        pid_t grandchild;
        int status = posix_spawn(&grandchild, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
        _exit(status == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TRUE : FALSE;
}
