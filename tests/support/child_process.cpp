/*
 * Starts and stops helper processes by process id, and finds their programs. SpawnChild does no
 * PATH search itself, so callers can first get a full path from FindProgram.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

extern char** environ;

pid_t SpawnChild(const std::vector<std::string>& words, int keepFd) {
    // posix_spawn wants writable char pointers; argv points into these copies, which must stay
    // unchanged until the call returns.
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);  // clears close-on-exec
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

void StopChild(pid_t& child) {
    // The check matters because kill treats 0 and -1 as groups of processes. Setting the id to -1
    // afterwards makes a second call do nothing.
    if (child <= 0) return;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    child = -1;
}

std::string FindProgram(const std::string& name, const std::string& fallback) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // The fallback is tried only after every PATH folder has failed, or when PATH is unset.
    return !fallback.empty() && access(fallback.c_str(), X_OK) == 0 ? fallback : std::string();
}
