// Programs the tests start beside the product: X servers, window managers,
// buses, compositors.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Starts `words` (the program's path, then its arguments) with this
// process's environment; `keepFd`, when not -1, stays open in the child.
// -1 when it cannot be started.
pid_t SpawnChild(const std::vector<std::string>& words, int keepFd = -1);

// Ends a child started so (SIGTERM, then waits for it) and forgets it.
void StopChild(pid_t& child);

// Where PATH has the program `name`, else `fallback` when that can be run,
// else empty.
std::string FindProgram(const std::string& name, const std::string& fallback = std::string());
