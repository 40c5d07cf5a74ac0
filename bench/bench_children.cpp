/*
 * Starts child programs with posix_spawn and reports on them by captured output or elapsed time.
 * Both runners build a word list with the program first, share one spawning helper and count a run
 * as good only if the child exits normally with status 0. The peak-memory reader looks at the
 * calling process instead, so a child has to call it itself.
 */
#include "bench/bench_children.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace {

// Spawns `words` (the program first) with standard output to `outFd`; the child's id or -1.
pid_t Spawn(std::vector<std::string> words, int outFd, int closeFd) {
    std::vector<char*> argv;
    // The pointers refer to this function's own copy of the words, which outlives the spawn call.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    if (closeFd >= 0) posix_spawn_file_actions_addclose(&actions, closeFd);
    pid_t child = -1;
    const bool spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return spawned ? child : -1;
}

bool ExitedWell(pid_t child) {
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

long PeakResidentKibibytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Skips the six characters of the label; strtol passes over the blanks and stops at the
        // unit, so "VmHWM:  5120 kB" gives 5120.
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

bool RunSelf(const std::vector<std::string>& arguments, std::string& output) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    // readlink adds no terminator; the byte held back above leaves room for it.
    self[length] = 0;
    int out[2];
    if (pipe(out) != 0) return false;
    std::vector<std::string> words = {self};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const pid_t child = Spawn(words, out[1], out[0]);
    // While the parent held this write end, the read loop below would never see end of file.
    close(out[1]);
    output.clear();
    char buffer[256];
    for (ssize_t got; child > 0 && (got = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
    close(out[0]);
    // Waiting comes after the pipe is drained, so a child with much output cannot block on a full
    // pipe.
    return child > 0 && ExitedWell(child);
}

double TimeProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const int none = open("/dev/null", O_WRONLY);
    if (none < 0) return -1;
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = Spawn(words, none, -1);
    close(none);
    const bool ok = child > 0 && ExitedWell(child);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return ok ? took.count() : -1;
}
