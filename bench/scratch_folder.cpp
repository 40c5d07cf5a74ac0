/*
 * Keeps the process's one temporary folder in a string that is empty while none is held; making
 * and removing both test it.
 */
#include "bench/scratch_folder.h"

#include <benchmark/benchmark.h>
#include <errno.h>
#include <stdlib.h>

#include <filesystem>

namespace {
// Made once per process, on the benchmark thread.
std::string Folder;
}  // namespace

const std::string& ScratchFolder() {
    if (Folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() /
                               (std::string("tapora-") + program_invocation_short_name + "-XXXXXX"))
                                  .string();
        // mkdtemp fills in the X's in place, so pattern names the real folder only after this
        // succeeds.
        if (!mkdtemp(pattern.data())) std::abort();
        Folder = pattern;
    }
    return Folder;
}

void RemoveScratchFolder() {
    if (Folder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
    // Cleared even if removal failed: a repeated call does nothing, and a later ScratchFolder()
    // makes a new folder.
    Folder.clear();
}

int RunBenchmarksThenClean(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveScratchFolder();
    return 0;
}
