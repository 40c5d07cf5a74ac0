// The glossary entries the benchmarks store, import and export.
#pragma once
#include <functional>
#include <string>

// `count` entry lines "short<TAB>expansion", without header or end mark:
// random lower-case short forms of 2 to 8 letters and an expansion of about 30
// characters, from a fixed seed, so that every run measures the same data.
std::string EntryLines(int count);
// The same entries one at a time, for files too large to hold in memory.
void ForEachEntry(int count, const std::function<void(const std::string& shortForm, const std::string& expansion)>& take);

// The `count` entries as a glossary file (`.glo`) and as a plain tab-separated
// file of the same lines, for the baselines; written into `folder` once a run.
struct EntryFiles {
    std::string glossary;
    std::string plain;
};
const EntryFiles& EntryFilesIn(const std::string& folder, int count);
