#include "tests/device/host_process.h"

#include "platform/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {
constexpr int PatienceMs = 10000;
}

std::string HostPath() { return HOST_PATH; }

bool AskRunningHost(bool set, SIPINFO& info) {
    info.cbSize = sizeof info;
    return SHSipInfo(set ? SPI_SETSIPINFO : SPI_GETSIPINFO, 0, &info, 0) == TRUE;
}

HostProcess::HostProcess(const std::vector<std::string>& arguments) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> words = {HostPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (posix_spawn(&child_, argv[0], &actions, nullptr, argv.data(), environ) != 0) child_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    signal(SIGPIPE, SIG_IGN);
}

HostProcess::~HostProcess() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
}

void HostProcess::Write(const std::string& lines) {
    for (size_t written = 0; input_ >= 0 && written < lines.size();) {
        const ssize_t n = write(input_, lines.data() + written, lines.size() - written);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) written += static_cast<size_t>(n);
    }
}

bool HostProcess::ReadUntil(const std::string& text) {
    for (;;) {
        const size_t found = trace_.find(text, consumed_);
        if (found != std::string::npos) {
            consumed_ = found + text.size();
            return true;
        }
        pollfd ready = {output_, POLLIN, 0};
        if (poll(&ready, 1, PatienceMs) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0) return false;
        trace_.append(buffer, static_cast<size_t>(got));
    }
}

int HostProcess::Finish() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    char buffer[4096];
    for (;;) {
        pollfd ready = {output_, POLLIN, 0};
        if (poll(&ready, 1, PatienceMs) <= 0) {
            kill(child_, SIGKILL);  // a host that does not end fails the test, not the run
            break;
        }
        const ssize_t got = read(output_, buffer, sizeof buffer);
        if (got <= 0) break;
        trace_.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    if (child_ <= 0 || waitpid(child_, &status, 0) != child_) return -1;
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void HostProcess::Signal(int signal) {
    if (child_ > 0) kill(child_, signal);
}
