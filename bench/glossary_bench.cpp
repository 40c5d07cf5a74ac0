// glossary_bench: the keyboard's look-up after one typed character over
// glossaries of a thousand to a million entries, and the exchange file's
// import, open (over as many entries) and export of 100,000 entries beside the
// sqlite3 command doing the same with the same lines in a plain table.
//
// Every store lives in a temporary device root that is removed at exit.
// Entries are random lower-case short forms of 2 to 8 letters with an
// expansion of about 30 characters, drawn with a fixed seed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/scratch_folder.h"
#include "bench/bench_children.h"
#include "bench/entry_lines.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"
#include "keyboard/word_tracking.h"

namespace {

constexpr int ExchangeEntries = 100000;

const EntryFiles& FilesOf(int count) { return EntryFilesIn(ScratchFolder(), count); }

// Points the device at `root` and opens its glossary there.
void UseDevice(const std::string& root) {
    std::filesystem::create_directories(root + "/fs");
    setenv("TAPORA_DEVICE", root.c_str(), 1);
    if (OpenGlossaryHandle() != GlossaryOpened) std::abort();
}

// A device whose glossary holds `count` entries, built once per run.
void UseFilledDevice(int count) {
    std::string root = ScratchFolder() + "/filled-" + std::to_string(count);
    bool exists = std::filesystem::exists(root);
    UseDevice(root);
    if (!exists) ImportGlossary(Utf8ToUtf16(FilesOf(count).glossary).c_str());
    if (CountEntries() != count) std::abort();
}

void FindAdvisoriesAfterOneCharacter(benchmark::State& state) {
    UseFilledDevice(static_cast<int>(state.range(0)));
    int found = 0, i = 0;
    for (auto _ : state) {
        ResetWord();
        TrackCharacter(static_cast<WCHAR>(u'a' + i++ % 26));
        found += AdvisoryLineText(1)[0] != 0;
    }
    if (found != state.iterations()) state.SkipWithError("a letter found fewer than two suggestions");
    ResetWord();
    CloseGlossary();
}
BENCHMARK(FindAdvisoriesAfterOneCharacter)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void ImportGlossaryOf100000(benchmark::State& state) {
    const EntryFiles& files = FilesOf(ExchangeEntries);
    std::u16string path = Utf8ToUtf16(files.glossary);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        UseDevice(ScratchFolder() + "/import-" + std::to_string(run++));
        state.ResumeTiming();
        ImportGlossary(path.c_str());
        state.PauseTiming();
        if (CountEntries() != ExchangeEntries) state.SkipWithError("entries were lost");
        CloseGlossary();
        state.ResumeTiming();
    }
}
BENCHMARK(ImportGlossaryOf100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The editor's Open over a glossary of the same size: every old entry deleted
// and every new one added.
void OpenGlossaryOf100000OverAsMany(benchmark::State& state) {
    const EntryFiles& files = FilesOf(ExchangeEntries);
    std::u16string path = Utf8ToUtf16(files.glossary);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        UseDevice(ScratchFolder() + "/open-" + std::to_string(run++));
        ImportGlossary(path.c_str());
        state.ResumeTiming();
        ReplaceGlossary(path.c_str());
        state.PauseTiming();
        if (CountEntries() != ExchangeEntries) state.SkipWithError("entries were lost");
        CloseGlossary();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenGlossaryOf100000OverAsMany)->Iterations(3)->Unit(benchmark::kMillisecond);

void ExportGlossaryOf100000(benchmark::State& state) {
    UseFilledDevice(ExchangeEntries);
    std::u16string path = Utf8ToUtf16(ScratchFolder() + "/exported.glo");
    for (auto _ : state) ExportGlossary(path.c_str());
    CloseGlossary();
}
BENCHMARK(ExportGlossaryOf100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// `tapora glossary list` beside `tapora glossary export` of the same million
// entries, each in a process of its own, by turns; counters list_s,
// export_s and ratio (list / export).
void ListAgainstExportByTurns(benchmark::State& state) {
    UseFilledDevice(static_cast<int>(state.range(0)));
    CloseGlossary();
    const std::string exported = ScratchFolder() + "/listed.glo";
    double listed = 0, written = 0;
    for (auto _ : state) {
        const double list = TimeProgram(TAPORA_PROGRAM, {"glossary", "list"});
        const double write = TimeProgram(TAPORA_PROGRAM, {"glossary", "export", exported});
        if (list < 0 || write < 0) return state.SkipWithError("tapora failed");
        listed += list;
        written += write;
        state.SetIterationTime(list);
    }
    state.counters["list_s"] = listed / static_cast<double>(state.iterations());
    state.counters["export_s"] = written / static_cast<double>(state.iterations());
    state.counters["ratio"] = listed / written;
}
BENCHMARK(ListAgainstExportByTurns)->Arg(1000000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int Sqlite3(const std::string& database, const std::string& commands) {
    std::string command = "sqlite3 -batch '" + database + "' " + commands + " >/dev/null";
    return std::system(command.c_str());
}

// The sqlite3 command's .import of the same lines into a plain two-column table.
void Sqlite3ImportOf100000(benchmark::State& state) {
    const EntryFiles& files = FilesOf(ExchangeEntries);
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string database = ScratchFolder() + "/plain-" + std::to_string(run++) + ".sqlite3";
        if (Sqlite3(database, "'CREATE TABLE plain(short TEXT, expansion TEXT)'") != 0) state.SkipWithError("no sqlite3");
        state.ResumeTiming();
        Sqlite3(database, "'.mode tabs' '.import " + files.plain + " plain'");
    }
}
BENCHMARK(Sqlite3ImportOf100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// And its output of that table, in short-form order, as tab-separated lines.
void Sqlite3ExportOf100000(benchmark::State& state) {
    const EntryFiles& files = FilesOf(ExchangeEntries);
    std::string database = ScratchFolder() + "/plain-export.sqlite3";
    Sqlite3(database, "'CREATE TABLE plain(short TEXT, expansion TEXT)' '.mode tabs' '.import " + files.plain +
                          " plain' 'CREATE INDEX plain_short ON plain(short)'");
    std::string output = ScratchFolder() + "/exported.tsv";
    for (auto _ : state) Sqlite3(database, "'.mode tabs' '.once " + output + "' 'SELECT * FROM plain ORDER BY short'");
}
BENCHMARK(Sqlite3ExportOf100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarksThenClean(argc, argv);
}
