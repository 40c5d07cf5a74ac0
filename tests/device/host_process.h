// A headless input-panel host running as a process of its own, fed its script
// a line at a time, so that a test can act between the lines.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/input_panel.h"

class HostProcess {
public:
    explicit HostProcess(const std::vector<std::string>& arguments);
    ~HostProcess();

    void Write(const std::string& lines);
    // Reads the trace until it holds `text` after what earlier calls consumed;
    // false after a few seconds without it.
    bool ReadUntil(const std::string& text);
    // Ends the script and waits for the host; returns its exit status and
    // leaves the whole trace in Trace().
    int Finish();
    // Sends `signal` to the host, for a host that reads no script.
    void Signal(int signal);
    const std::string& Trace() const { return trace_; }

private:
    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string trace_;
    size_t consumed_ = 0;
};

// The built host program.
std::string HostPath();

// SHSipInfo's SPI_GETSIPINFO (set false) or SPI_SETSIPINFO (set true) to the
// host running for the device root; `info` needs no cbSize.
bool AskRunningHost(bool set, SIPINFO& info);
