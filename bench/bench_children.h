// Runs this benchmark program again as a child that measures one thing in a
// process of its own, so that its time and peak memory are its own: the
// child prints its figures on one line, which the parent reads.
#pragma once
#include <string>
#include <vector>

// This process's peak resident size in KiB, from /proc: the VmHWM of its own
// image. (A spawned child's rusage would count the parent's memory too, as
// posix_spawn runs it in the parent's until the exec.)
long PeakResidentKibibytes();

// Runs this program with `arguments` (after its own path) and gives what it
// printed on standard output; false when it could not start or did not exit 0.
bool RunSelf(const std::vector<std::string>& arguments, std::string& output);

// Runs `program` with `arguments`, its standard output to /dev/null; the wall
// time it took in seconds, or a negative number when it failed.
double TimeProgram(const std::string& program, const std::vector<std::string>& arguments);
