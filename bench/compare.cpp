// compare: every speed goal of Tapora, each figure beside its bare baseline
// measured in the same run, printed at the end as a markdown table on standard
// output (the benchmark library's own report goes to standard error).
//
// The pairs:
//  - look-up: the keyboard's work after one typed character (ResetWord, then
//    TrackCharacter of the letters a to z in turn, each finding two entries)
//    over 1,000 and 1,000,000 entries; baseline, a prepared
//    SELECT key, value FROM plain WHERE key >= ?1 ORDER BY key LIMIT 2 on a
//    two-column table with an index on the key, holding the same entries;
//  - tap: pen-down and pen-up on a letter key handled by the real keyboard
//    window, whose glossary of 100,000 entries is looked up (the word is reset
//    before each tap, untimed); baseline, one XTest key press and release and
//    XSync on an X server;
//  - import of 100,000 entries into an empty glossary; baseline, what the
//    sqlite3 command's .import does, done with the same statements through the
//    same library in this process: BEGIN, one prepared INSERT per line of the
//    same tab-separated lines, COMMIT, into a table with an index on the key;
//  - export of 100,000 entries; baseline, SELECT key, value FROM plain ORDER BY
//    key written as tab-separated lines (what .mode tabs and .once write);
//  - full repaint of the keyboard window, five pictures decoded; baseline, five
//    QImageReader decodes of the files the repaint opened (seen with inotify);
//  - the host's typing of one character into X (InjectCharEvent's key-down and
//    key-up, then a sync); baseline, the bare XTest press, release and XSync.
// And the imports of 1,000,000 and of 100,000 entries, each in a child
// process: the growth of the median time, and the highest peak memory of the
// large one (each child's own VmHWM, which it reads from /proc as it ends).
//
// Every benchmark runs five times and the table gives medians. The look-ups,
// the repaint and the growths run their two sides by turns, a block of each
// at a time, so that a burst of load on the shared machine falls on both.
//
// Every SQLite database here, the store's and the baselines', is in WAL mode
// with synchronous=NORMAL. The XTest pairs run only with --xtest-display NAME,
// a display that may be typed into (scripts/bench starts an Xvfb of its own);
// without one they are reported as skipped. Everything lives in a temporary
// folder removed at exit.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/entry_lines.h"
#include "bench/bare_xtest.h"
#include "bench/keyboard_host.h"
#include "device/input-panel-host/key_injection.h"
#include "device/input-panel-host/x11_injection.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "keyboard/word_tracking.h"
#include "platform/text.h"
#include "settings/parameters.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SmallGlossary = 1000;
constexpr int ExchangeEntries = 100000;
constexpr int LargeGlossary = 1000000;
constexpr int Repetitions = 5;

// ---- Scratch files ----

std::string Scratch() {
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tapora-compare-").string() + "XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const EntryFiles& FilesOf(int count) { return EntryFilesIn(Scratch(), count); }

// ---- The product's side ----

// Points the device at `root` and opens its glossary there.
bool UseDevice(const std::string& root) {
    std::filesystem::create_directories(root + "/fs");
    setenv("TAPORA_DEVICE", root.c_str(), 1);
    return OpenGlossaryHandle() == GlossaryOpened;
}

// Device roots whose glossary holds a number of entries, by that number.
std::map<int, std::string> FilledDevices;

// Points the device at a root whose glossary holds `count` entries, importing
// them the first time.
bool UseFilledDevice(int count) {
    auto found = FilledDevices.find(count);
    const std::string root = found != FilledDevices.end() ? found->second : Scratch() + "/filled-" + std::to_string(count);
    if (!UseDevice(root)) return false;
    if (found == FilledDevices.end()) {
        if (ImportGlossary(Utf8ToUtf16(FilesOf(count).glossary).c_str()) != ImportResult::Imported) return false;
        FilledDevices[count] = root;
    }
    return CountEntries() == count;
}

// ---- The baselines' database ----

sqlite3* OpenPlain(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                         "CREATE TABLE IF NOT EXISTS plain(key TEXT, value TEXT);"
                         "CREATE INDEX IF NOT EXISTS plain_key ON plain(key);",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The .import of a tab-separated file: one transaction, one prepared insert.
bool PlainImport(sqlite3* db, const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO plain VALUES(?1, ?2)", -1, &insert, nullptr) == SQLITE_OK;
    char* line = nullptr;
    size_t capacity = 0;
    for (ssize_t length; ok && (length = getline(&line, &capacity, in)) > 0;) {
        if (line[length - 1] == '\n') line[--length] = 0;
        char* tab = std::strchr(line, '\t');
        if (!tab) continue;
        *tab = 0;
        sqlite3_bind_text(insert, 1, line, static_cast<int>(tab - line), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, tab + 1, static_cast<int>(line + length - tab - 1), SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    std::free(line);
    std::fclose(in);
    sqlite3_finalize(insert);
    return sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
}

// A plain database holding the `count` entries, built once per run.
sqlite3* PlainDatabase(int count) {
    static std::map<int, sqlite3*> made;
    auto found = made.find(count);
    if (found != made.end()) return found->second;
    sqlite3* db = OpenPlain(Scratch() + "/plain-" + std::to_string(count) + ".sqlite3");
    if (db && !PlainImport(db, FilesOf(count).plain)) {
        sqlite3_close(db);
        db = nullptr;
    }
    return made[count] = db;
}

// ---- Pairs run by turns ----

// One step of a side of a pair, the `step`-th; false when it did not do its work.
using PairStep = std::function<bool(long long step)>;

// What a side does, untimed, before each of its blocks; nothing by default.
using PairSetUp = std::function<void()>;

// Runs the two sides of a pair by turns, `block` steps of each an iteration,
// so that the bursts of load of a shared machine fall on both sides alike
// rather than on whichever ran then. The seconds a step of each took go to
// the counters "tapora" and "baseline", whose medians the table shows.
void RunByTurns(benchmark::State& state, int block, const PairStep& tapora, const PairStep& baseline,
                const PairSetUp& beforeTapora = nullptr, const PairSetUp& beforeBaseline = nullptr) {
    Clock::duration taporaTime{}, baselineTime{};
    long long steps = 0;
    bool worked = true;
    for (auto _ : state) {
        const auto timeBlock = [&](const PairStep& step, const PairSetUp& before, Clock::duration& total) {
            if (before) {
                state.PauseTiming();
                before();
                state.ResumeTiming();
            }
            const Clock::time_point start = Clock::now();
            for (int n = 0; n < block; ++n) worked = step(steps + n) && worked;
            total += Clock::now() - start;
        };
        timeBlock(tapora, beforeTapora, taporaTime);
        timeBlock(baseline, beforeBaseline, baselineTime);
        steps += block;
    }
    if (!worked) return state.SkipWithError("a step of the pair did not do its work");
    state.counters["tapora"] = Seconds(taporaTime) / static_cast<double>(steps);
    state.counters["baseline"] = Seconds(baselineTime) / static_cast<double>(steps);
}

// ---- Look-up ----

// Tapora's side of the look-up, a letter a to z after the other: true when
// it found two entries.
bool LookUpLetter(long long step) {
    ResetWord();
    TrackCharacter(static_cast<WCHAR>(u'a' + step % 26));
    return AdvisoryLineText(1)[0] != 0;
}

// The look-up's growth: a million entries ("tapora") against 1,000
// ("baseline"), by turns. Each block first switches the device root, which
// opens the store afresh, and looks up a to z untimed to warm it.
void LookupGrowthPair(benchmark::State& state) {
    if (!UseFilledDevice(LargeGlossary) || !UseFilledDevice(SmallGlossary)) {
        return state.SkipWithError("no filled glossary");
    }
    const auto switchTo = [](int count) {
        return [count] {
            UseFilledDevice(count);
            for (int letter = 0; letter < 26; ++letter) LookUpLetter(letter);
        };
    };
    RunByTurns(state, 256, LookUpLetter, LookUpLetter, switchTo(LargeGlossary), switchTo(SmallGlossary));
    ResetWord();
}

void LookupPair(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    sqlite3* db = PlainDatabase(count);
    sqlite3_stmt* s = nullptr;
    if (!db || sqlite3_prepare_v3(db, "SELECT key, value FROM plain WHERE key >= ?1 ORDER BY key LIMIT 2", -1,
                                  SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        return state.SkipWithError("no plain database");
    }
    if (!UseFilledDevice(count)) {
        sqlite3_finalize(s);
        return state.SkipWithError("no filled glossary");
    }
    // Each side finds the two entries at or after one letter, a to z in turn.
    char lines[2][AdvisoryLineUnits + 1];
    const auto baseline = [s, &lines](long long step) {
        const char letter = static_cast<char>('a' + step % 26);
        sqlite3_bind_text(s, 1, &letter, 1, SQLITE_STATIC);
        int rows = 0;
        while (rows < 2 && sqlite3_step(s) == SQLITE_ROW) {
            const char* value = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            std::snprintf(lines[rows++], sizeof lines[0], "%s", value ? value : "");
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(lines);
        return rows == 2;
    };
    RunByTurns(state, 32, LookUpLetter, baseline);
    sqlite3_finalize(s);
    ResetWord();
}

// ---- Import and export ----

void ImportTapora(benchmark::State& state) {
    const std::u16string path = Utf8ToUtf16(FilesOf(ExchangeEntries).glossary);
    static int run = 0;
    for (auto _ : state) {
        if (!UseDevice(Scratch() + "/import-" + std::to_string(run++))) return state.SkipWithError("no device");
        const Clock::time_point start = Clock::now();
        const bool imported = ImportGlossary(path.c_str()) == ImportResult::Imported;
        state.SetIterationTime(Seconds(Clock::now() - start));
        if (!imported || CountEntries() != ExchangeEntries) return state.SkipWithError("entries were lost");
        CloseGlossary();
    }
}

void ImportBaseline(benchmark::State& state) {
    const std::string& file = FilesOf(ExchangeEntries).plain;
    static int run = 0;
    for (auto _ : state) {
        sqlite3* db = OpenPlain(Scratch() + "/plain-import-" + std::to_string(run++) + ".sqlite3");
        if (!db) return state.SkipWithError("no plain database");
        const Clock::time_point start = Clock::now();
        const bool imported = PlainImport(db, file);
        state.SetIterationTime(Seconds(Clock::now() - start));
        sqlite3_close(db);
        if (!imported) return state.SkipWithError("the plain import failed");
    }
}

// The highest peak memory of the large import's children.
double LargeImportPeakMiB = 0;

// This process's peak resident size in KiB, from /proc: the VmHWM of its own
// image. (A spawned child's rusage would count the parent's memory too, as
// posix_spawn runs it in the parent's until the exec.)
long PeakResidentKibibytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// Runs this program again as the child that imports `count` entries into a
// fresh device root; its import time, and for a million entries its peak
// memory in LargeImportPeakMiB.
bool ImportInChild(int count, const std::string& root, double& seconds) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    self[length] = 0;
    int out[2];
    if (pipe(out) != 0) return false;
    std::vector<std::string> words = {self, "--import-child", root, FilesOf(count).glossary, std::to_string(count)};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = -1;
    const bool spawned = posix_spawn(&child, self, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; spawned && (got = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
    close(out[0]);
    if (!spawned) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    char* rest = nullptr;
    seconds = std::strtod(said.c_str(), &rest);
    const double peakMiB = std::strtol(rest, nullptr, 10) / 1024.0;
    if (count == LargeGlossary) LargeImportPeakMiB = std::max(LargeImportPeakMiB, peakMiB);
    return seconds > 0 && peakMiB > 0;
}

// The child's side: imports `file` into the device at `root` and prints the
// seconds it took and its peak resident size in KiB. Exit status 1 when the
// glossary does not end up with `count` entries.
int ImportChild(const char* root, const char* file, int count) {
    if (!UseDevice(root)) return 1;
    const std::u16string path = Utf8ToUtf16(file);
    const Clock::time_point start = Clock::now();
    const bool imported = ImportGlossary(path.c_str()) == ImportResult::Imported;
    const double seconds = Seconds(Clock::now() - start);
    if (!imported || CountEntries() != count) return 1;
    std::printf("%.6f %ld\n", seconds, PeakResidentKibibytes());
    return 0;
}

// The import's growth: a million entries ("tapora") against 100,000
// ("baseline"), each in a fresh process, by turns. The children's own times
// count, not the starting of them.
void ImportGrowthPair(benchmark::State& state) {
    static int run = 0;
    double large = 0, small = 0;
    std::string root;
    for (auto _ : state) {
        root = Scratch() + "/import-child-" + std::to_string(run++);
        const std::string other = Scratch() + "/import-child-" + std::to_string(run++);
        double seconds = 0, smallSeconds = 0;
        if (!ImportInChild(LargeGlossary, root, seconds) || !ImportInChild(ExchangeEntries, other, smallSeconds)) {
            return state.SkipWithError("the child's import failed");
        }
        state.SetIterationTime(seconds + smallSeconds);
        large += seconds;
        small += smallSeconds;
    }
    FilledDevices[LargeGlossary] = root;  // the look-ups over a million use it
    state.counters["tapora"] = large / static_cast<double>(state.iterations());
    state.counters["baseline"] = small / static_cast<double>(state.iterations());
}

void ExportTapora(benchmark::State& state) {
    if (!UseFilledDevice(ExchangeEntries)) return state.SkipWithError("no filled glossary");
    const std::u16string path = Utf8ToUtf16(Scratch() + "/exported.glo");
    for (auto _ : state) {
        if (!ExportGlossary(path.c_str())) return state.SkipWithError("the export failed");
    }
}

void ExportBaseline(benchmark::State& state) {
    sqlite3* db = PlainDatabase(ExchangeEntries);
    sqlite3_stmt* s = nullptr;
    if (!db || sqlite3_prepare_v2(db, "SELECT key, value FROM plain ORDER BY key", -1, &s, nullptr) != SQLITE_OK)
        return state.SkipWithError("no plain database");
    const std::string path = Scratch() + "/exported.tsv";
    for (auto _ : state) {
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (!out) return state.SkipWithError("no file to write");
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::fprintf(out, "%s\t%s\n", sqlite3_column_text(s, 0), sqlite3_column_text(s, 1));
        }
        sqlite3_reset(s);
        std::fclose(out);
    }
    sqlite3_finalize(s);
}

// ---- The keyboard window ----

// The host's sink: counts what arrives.
struct CountingCallback : IIMCallback {
    long events = 0;
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetImInfo(IMINFO*) override { return S_OK; }
    HRESULT SendVirtualKey(BYTE, DWORD) override { return ++events, S_OK; }
    HRESULT SendCharEvents(UINT, UINT, UINT count, UINT*, UINT*) override { return events += count, S_OK; }
    HRESULT SendString(const WCHAR*, DWORD) override { return ++events, S_OK; }
};

CountingCallback HostCallback;
KeyboardHost Host;
std::string HostRoot;

// The keyboard selected in the device whose glossary holds 100,000 entries;
// null when it cannot be started.
KeyboardHost* StartedHost() {
    static bool started = false, tried = false;
    if (!tried) {
        tried = true;
        started = UseFilledDevice(ExchangeEntries) &&
                  Host.Start(FilledDevices[ExchangeEntries], Scratch() + "/run", &HostCallback);
        HostRoot = FilledDevices[ExchangeEntries];
    }
    if (!started) return nullptr;
    setenv("TAPORA_DEVICE", HostRoot.c_str(), 1);  // the store follows the device root
    return &Host;
}

void TapTapora(benchmark::State& state) {
    KeyboardHost* host = StartedHost();
    if (!host) return state.SkipWithError("the keyboard could not be started");
    const HWND keyboard = host->Keyboard();
    const LPARAM letter = PointParameter(host->letterX, host->letterY);
    const long before = HostCallback.events;
    for (auto _ : state) {
        SendMessageW(keyboard, WordResetMessage, 0, 0);
        QCoreApplication::processEvents();
        const Clock::time_point start = Clock::now();
        SendMessageW(keyboard, WM_LBUTTONDOWN, MK_LBUTTON, letter);
        SendMessageW(keyboard, WM_LBUTTONUP, 0, letter);
        state.SetIterationTime(Seconds(Clock::now() - start));
    }
    if (HostCallback.events == before) state.SkipWithError("the taps typed nothing");
}

// The picture files a full repaint opens, in order, watched with inotify.
std::vector<std::string> PicturesOfRepaint(HWND keyboard) {
    std::vector<std::string> files;
    const std::string folder = HostRoot + "/fs/windows/Tapora/Image";
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_OPEN) < 0) return files;
    InvalidateRect(keyboard, nullptr, FALSE);
    UpdateWindow(keyboard);
    alignas(inotify_event) char buffer[8192];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0) files.push_back(folder + "/" + event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    return files;
}

void RepaintPair(benchmark::State& state) {
    KeyboardHost* host = StartedHost();
    if (!host) return state.SkipWithError("the keyboard could not be started");
    const HWND keyboard = host->Keyboard();
    const std::vector<std::string> files = PicturesOfRepaint(keyboard);
    if (files.size() != 5) return state.SkipWithError("a repaint did not open five pictures");
    std::vector<QString> paths;
    for (const std::string& file : files) paths.push_back(QString::fromStdString(file));
    const auto tapora = [keyboard](long long) {
        InvalidateRect(keyboard, nullptr, FALSE);
        UpdateWindow(keyboard);
        return true;
    };
    const auto baseline = [&paths](long long) {
        for (const QString& path : paths) {
            QImageReader reader(path);
            const QImage picture = reader.read();
            if (picture.isNull()) return false;
            benchmark::DoNotOptimize(picture.constBits());
        }
        return true;
    };
    RunByTurns(state, 4, tapora, baseline);
}

// ---- Typing into X ----

// The display the XTest pairs type into, from --xtest-display; empty without one.
std::string XTestDisplayName;
bool XTestOpen = false;

void XTestBaseline(benchmark::State& state) {
    for (auto _ : state) TypeBareKey();
}

void TypingTapora(benchmark::State& state) {
    std::string error;
    setenv("DISPLAY", XTestDisplayName.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    if (!StartInjection(StartX11Keys, error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        InjectCharEvent('E', KeyStateDownFlag, u'e');
        InjectCharEvent('E', KeyShiftNoCharacterFlag, u'e');
        SyncX11Keys();
    }
    StopInjection();
}

// ---- The table ----

// Median seconds per iteration of each benchmark, by its registered name.
struct Figure {
    double seconds = 0;
    std::string error;
};
std::map<std::string, Figure> Figures;

// A pair run by turns gives both its figures in counters.
void KeepPair(const benchmark::BenchmarkReporter::Run& run, Figure& tapora, Figure& baseline) {
    const auto taporaSeconds = run.counters.find("tapora");
    const auto baselineSeconds = run.counters.find("baseline");
    if (run.error_occurred) {
        tapora.error = baseline.error = run.error_message;
    } else if (taporaSeconds != run.counters.end() && baselineSeconds != run.counters.end()) {
        tapora.seconds = taporaSeconds->second.value;
        baseline.seconds = baselineSeconds->second.value;
    }
}

// The library's console report, on standard error, and the medians kept.
class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter() : ConsoleReporter(isatty(STDERR_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool single = runs.size() == 1 && run.run_type == Run::RT_Iteration;
            if (!single && !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") &&
                !run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            const std::string pair = "/pair";
            if (name.size() > pair.size() && name.compare(name.size() - pair.size(), pair.size(), pair) == 0) {
                const std::string measure = name.substr(0, name.size() - pair.size());
                KeepPair(run, Figures[measure + "/tapora-by-turns"], Figures[measure + "/baseline"]);
                continue;
            }
            Figure& figure = Figures[name];
            if (run.error_occurred) {
                figure.error = run.error_message;
            } else if (run.iterations > 0) {
                figure.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
    }
};

std::string Time(double seconds) {
    char text[32];
    if (seconds < 1e-6) {
        std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
    } else if (seconds < 1e-3) {
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    } else if (seconds < 1) {
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    }
    return text;
}

struct Row {
    const char* measure;
    const char* tapora;    // benchmark names
    const char* baseline;  // a benchmark, or another Tapora figure for a growth row
    double goal;           // the highest ratio that meets it
    bool needsDisplay;
};

const Row Rows[] = {
    {"advisory look-up per typed character, 1 k entries", "lookup_1k/tapora-by-turns", "lookup_1k/baseline", 1.5,
     false},
    {"advisory look-up per typed character, 1 M entries", "lookup_1m/tapora-by-turns", "lookup_1m/baseline", 1.5,
     false},
    {"look-up growth: 1 M entries against 1 k", "lookup_growth/tapora-by-turns", "lookup_growth/baseline", 1.2, false},
    {"whole tap (pen-down and pen-up handled), 100 k glossary", "tap/tapora", "xtest/baseline", 0.35, true},
    {"import of 100 k entries", "import_100k/tapora", "import_100k/baseline", 2, false},
    {"import growth: 1 M entries against 100 k, each in a fresh process", "import_growth/tapora-by-turns",
     "import_growth/baseline", 11, false},
    {"export of 100 k entries", "export_100k/tapora", "export_100k/baseline", 2, false},
    {"full repaint of the panel (five pictures decoded)", "repaint/tapora-by-turns", "repaint/baseline", 1.15, false},
    {"the host's XTest typing of one character", "typing/tapora", "xtest/baseline", 1.5, true},
};

const char* const BaselineNotes =
    "Baselines, measured in the same run: look-up, a prepared `SELECT key, value FROM plain WHERE key >= ?1 ORDER BY "
    "key LIMIT 2` on a two-column table with an index on the key, same entries; tap and typing, one XTest key press "
    "+ release + XSync on the X server; import, the statements of `sqlite3 .import` (BEGIN, one prepared INSERT a "
    "line, COMMIT) through the same SQLite library into a table with an index on the key; export, `SELECT key, value "
    "FROM plain ORDER BY key` written as tab-separated lines; repaint, five QImageReader decodes of the files the "
    "repaint opened. Every database is in WAL mode with synchronous=NORMAL. Look-ups, repaint and the growth rows run "
    "their two sides by turns; growth rows divide two Tapora figures.";

void PrintTable() {
    std::printf("| Measure | Tapora | Baseline in the same run | Ratio | Goal | Met |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const Row& row : Rows) {
        const auto tapora = Figures.find(row.tapora);
        const auto baseline = Figures.find(row.baseline);
        std::string taporaText = "not run", baselineText = "not run", ratio = "", met = "";
        if (row.needsDisplay && !XTestOpen && std::string(row.baseline) == "xtest/baseline") {
            baselineText = "skipped: no X display (--xtest-display)";
        }
        if (tapora != Figures.end()) taporaText = tapora->second.error.empty() ? Time(tapora->second.seconds) : tapora->second.error;
        if (baseline != Figures.end()) {
            baselineText = baseline->second.error.empty() ? Time(baseline->second.seconds) : baseline->second.error;
        }
        if (tapora != Figures.end() && baseline != Figures.end() && tapora->second.error.empty() &&
            baseline->second.error.empty() && baseline->second.seconds > 0) {
            const double value = tapora->second.seconds / baseline->second.seconds;
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", value);
            ratio = text;
            met = value <= row.goal ? "yes" : "no";
        }
        std::printf("| %s | %s | %s | %s | at most %g | %s |\n", row.measure, taporaText.c_str(), baselineText.c_str(),
                    ratio.c_str(), row.goal, met.c_str());
    }
    constexpr double MemoryGoalMiB = 64;
    const auto large = Figures.find("import_growth/tapora-by-turns");
    if (large != Figures.end() && large->second.error.empty()) {
        std::printf("| peak memory of a 1 M import (the child's peak RSS) | %.1f MiB | | | at most %g MiB | %s |\n",
                    LargeImportPeakMiB, MemoryGoalMiB, LargeImportPeakMiB <= MemoryGoalMiB ? "yes" : "no");
    } else {
        std::printf("| peak memory of a 1 M import (the child's peak RSS) | not run | | | at most %g MiB | |\n",
                    MemoryGoalMiB);
    }
    std::printf("\n%s\n", BaselineNotes);
}

using BenchmarkFunction = void (*)(benchmark::State&);

benchmark::internal::Benchmark* Register(const char* name, BenchmarkFunction function) {
    return benchmark::RegisterBenchmark(name, function)
        ->Repetitions(Repetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
    // The children's imports come first: the look-ups over a million entries use a device of theirs.
    Register("import_growth/pair", ImportGrowthPair)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    Register("lookup_growth/pair", LookupGrowthPair);
    Register("lookup_1k/pair", LookupPair)->Arg(SmallGlossary);
    Register("lookup_1m/pair", LookupPair)->Arg(LargeGlossary);
    Register("import_100k/tapora", ImportTapora)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    Register("import_100k/baseline", ImportBaseline)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    Register("export_100k/tapora", ExportTapora)->Iterations(1)->Unit(benchmark::kMillisecond);
    Register("export_100k/baseline", ExportBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);
    Register("tap/tapora", TapTapora)->UseManualTime();
    Register("repaint/pair", RepaintPair);
    if (XTestOpen) {
        Register("xtest/baseline", XTestBaseline);
        Register("typing/tapora", TypingTapora);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--import-child") == 0) return ImportChild(argv[2], argv[3], std::atoi(argv[4]));

    // --xtest-display NAME is ours; the rest is the benchmark library's.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xtest-display") == 0 && i + 1 < argc) {
            XTestDisplayName = argv[++i];
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    XTestOpen = !XTestDisplayName.empty() && OpenBareXTest(XTestDisplayName.c_str());
    if (!XTestDisplayName.empty() && !XTestOpen) {
        std::fprintf(stderr, "compare: no XTest on display %s\n", XTestDisplayName.c_str());
    }

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(count, arguments.data());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    RegisterAll();
    TableReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable();
    Host.Stop();
    benchmark::Shutdown();
    CloseBareXTest();
    std::error_code ignored;
    std::filesystem::remove_all(Scratch(), ignored);
    return 0;
}
