// The benchmark run's own files: one folder below the temporary folder,
// named for the program, made at the first call and removed at the end.
#pragma once
#include <string>

// The folder ("tapora-PROGRAM-XXXXXX" in the temporary folder); the run ends
// when it cannot be made.
const std::string& ScratchFolder();

// Removes the folder and what it holds, when it was made.
void RemoveScratchFolder();

// A benchmark program's main: runs the benchmarks the command line chooses,
// then removes the folder. Its exit status.
int RunBenchmarksThenClean(int argc, char** argv);
