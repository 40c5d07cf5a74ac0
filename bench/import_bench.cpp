// import_bench: the glossary import of 100,000, a million and ten million
// entries, from a glossary file (.glo) and from a CSV file, beside SQLite's
// own fastest correct import of the same rows from the same file: one
// transaction, the same page cache (24 MiB) and journal mode, the rows into a
// plain two-column table and its index on the short form built after them.
// Each side runs in a fresh child process, by turns (one of each an
// iteration), which reports its time and its own peak memory; the store's
// size is set beside the plain table's.
//
// Counters: ratio (our time / SQLite's), tapora_s and sqlite_s, peak_MiB and
// sqlite_peak_MiB, size_ratio (our store's bytes / the plain table's). The
// files are written once a run into a temporary folder, removed at exit.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/scratch_folder.h"
#include "bench/bench_children.h"
#include "bench/entry_lines.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "platform/text.h"

namespace {

// The file of `count` entries as a glossary file ("glo") or CSV ("csv"), written once.
std::string EntryFile(int count, const std::string& format) {
    const std::string path = ScratchFolder() + "/entries-" + std::to_string(count) + "." + format;
    if (std::filesystem::exists(path)) return path;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    const bool csv = format == "csv";
    if (!csv) std::fputs("[Glossary TaporaGlossary]\n\n[Phrases]\n\n", file);
    ForEachEntry(count, [file, csv](const std::string& shortForm, const std::string& expansion) {
        std::fprintf(file, "%s%c%s\n", shortForm.c_str(), csv ? ',' : '\t', expansion.c_str());
    });
    if (!csv) std::fputs("\n[end]\n", file);
    if (std::fclose(file) != 0) std::abort();
    return path;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The child's side of ours: imports `file` into a fresh device root and
// prints seconds, peak KiB and the store's bytes.
int ImportChild(const std::string& root, const std::string& file, int count) {
    std::filesystem::create_directories(root + "/fs");
    setenv("TAPORA_DEVICE", root.c_str(), 1);
    if (OpenGlossaryHandle() != GlossaryOpened) return 1;
    const auto start = std::chrono::steady_clock::now();
    const bool imported = ImportGlossary(Utf8ToUtf16(file).c_str()) == ImportResult::Imported;
    const double seconds = Since(start);
    if (!imported || CountEntries() != count) return 1;
    CloseGlossary();
    std::printf("%.6f %ld\n", seconds, PeakResidentKibibytes());
    return 0;
}

// The child's side of SQLite's: the rows of `file` (a glossary file's lines
// of a tab, or CSV records of a comma) into a fresh database.
int BaselineChild(const std::string& database, const std::string& file) {
    const auto start = std::chrono::steady_clock::now();
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    const char separator = file.size() > 4 && file.compare(file.size() - 4, 4, ".csv") == 0 ? ',' : '\t';
    bool ok = in && sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-24576;"
                               "CREATE TABLE plain(key TEXT NOT NULL, value TEXT NOT NULL); BEGIN",
                           nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO plain VALUES(?1, ?2)", -1, &insert, nullptr) == SQLITE_OK;
    char* line = nullptr;
    size_t capacity = 0;
    for (ssize_t length; ok && (length = getline(&line, &capacity, in)) > 0;) {
        if (line[length - 1] == '\n') line[--length] = 0;
        const char* split = static_cast<const char*>(std::memchr(line, separator, static_cast<size_t>(length)));
        if (!split) continue;
        sqlite3_bind_text(insert, 1, line, static_cast<int>(split - line), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, split + 1, static_cast<int>(line + length - split - 1), SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    std::free(line);
    if (in) std::fclose(in);
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "CREATE INDEX plain_key ON plain(key); COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    const double seconds = Since(start);
    if (!ok) return 1;
    std::printf("%.6f %ld\n", seconds, PeakResidentKibibytes());
    return 0;
}

// The bytes of a database file once its write-ahead log is folded in.
double CheckpointedBytes(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::error_code ignored;
    return static_cast<double>(std::filesystem::file_size(path, ignored));
}

bool Figures(const std::string& said, double& seconds, double& peakMiB) {
    char* rest = nullptr;
    seconds = std::strtod(said.c_str(), &rest);
    peakMiB = std::strtol(rest, nullptr, 10) / 1024.0;
    return seconds > 0 && peakMiB > 0;
}

void ImportByTurns(benchmark::State& state, const std::string& format) {
    const int count = static_cast<int>(state.range(0));
    const std::string file = EntryFile(count, format);
    double ours = 0, theirs = 0, peak = 0, theirPeak = 0, ratioOfSizes = 0;
    int run = 0;
    for (auto _ : state) {
        const std::string root = ScratchFolder() + "/device-" + std::to_string(run);
        const std::string plain = ScratchFolder() + "/plain-" + std::to_string(run++) + ".sqlite3";
        std::string said;
        double seconds = 0, peakMiB = 0;
        if (!RunSelf({"--import-child", root, file, std::to_string(count)}, said) || !Figures(said, seconds, peakMiB))
            return state.SkipWithError("the import failed");
        ours += seconds;
        peak = std::max(peak, peakMiB);
        if (!RunSelf({"--baseline-child", plain, file}, said) || !Figures(said, seconds, peakMiB))
            return state.SkipWithError("SQLite's import failed");
        theirs += seconds;
        theirPeak = std::max(theirPeak, peakMiB);
        ratioOfSizes = CheckpointedBytes(root + "/objectstore.sqlite3") / CheckpointedBytes(plain);
        state.SetIterationTime(seconds);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        std::filesystem::remove(plain, ignored);
        std::filesystem::remove(plain + "-wal", ignored);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tapora_s"] = ours / n;
    state.counters["sqlite_s"] = theirs / n;
    state.counters["ratio"] = ours / theirs;
    state.counters["peak_MiB"] = peak;
    state.counters["sqlite_peak_MiB"] = theirPeak;
    state.counters["size_ratio"] = ratioOfSizes;
}

void ImportGlossaryFileByTurns(benchmark::State& state) { ImportByTurns(state, "glo"); }
void ImportCsvFileByTurns(benchmark::State& state) { ImportByTurns(state, "csv"); }
BENCHMARK(ImportGlossaryFileByTurns)->Arg(100000)->Arg(1000000)->Arg(10000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(ImportCsvFileByTurns)->Arg(100000)->Arg(1000000)->Arg(10000000)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--import-child") == 0) return ImportChild(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "--baseline-child") == 0) return BaselineChild(argv[2], argv[3]);
    return RunBenchmarksThenClean(argc, argv);
}
