// compare: every speed goal of Tapora, each figure beside its bare baseline
// measured in the same run, printed at the end as a markdown table of ratios on
// standard output (the benchmark library's own report goes to standard error).
//
// Every pair runs its two sides by turns in one process, a block of each an
// iteration, and its ratio is that of the two sides' times over the same
// interleaved blocks, so that a burst of load on the shared machine falls on
// both. The pairs:
//  - look-up of real words: the keyboard's work after each typed character
//    (TrackCharacter; ResetWord before each word) over every prefix of the
//    words of the word list (/usr/share/dict/words, shuffled with a fixed
//    seed), over 1 k, 1 M and 10 M entries; baseline, a prepared
//    SELECT key, value FROM plain WHERE key >= ?1 ORDER BY key LIMIT 2 on a
//    two-column table with an index on the key, holding the same entries.
//    The growth pair runs both sides at both sizes by turns, each block after
//    the side's database was opened afresh, and sets 10 M / 1 k of Tapora
//    beside that of the baseline;
//  - the whole tap: a pen press and release given to Qt (QTest, through
//    QWindowSystemInterface) on the real keyboard window, with two advisory
//    lines shown over a 100 k glossary, the event loop painting the pressed
//    key and the lines' new texts, the key typed through the host's X
//    injection into the X server (its block ends with one XSync); before each
//    tap, untimed, the word is reset so that the tap fills both lines anew.
//    Baseline, one bare XTest press, release and XSync on the same server;
//  - the same whole tap with word completion on (the model built from
//    pocketsphinx-en-us beforehand): each tap is the space key after a real
//    word tapped untimed, so that it ends the word, which is learnt with its
//    context, and both lines show the model's next-word guesses; same
//    baseline;
//  - the host's typing into X of `e`, of `é` (a lent key code) and of a
//    30-character expansion of both, each as the host receives it (a key-down
//    and a key-up a character) and then synced; baseline, the XTest requests
//    a bare program needs for the same characters: for `é`, one change of the
//    keyboard map of a free key code, its press and release and XSync;
//  - the same typing into a Wayland compositor through the host's virtual
//    keyboard; baseline, a virtual keyboard of the bare protocol whose one
//    keymap (given once) holds both keys: the key requests and a round trip;
//  - import of 1 M and 10 M entries into an empty glossary, each in a fresh
//    child process; baseline, SQLite's fastest correct import of the same
//    rows in a child too: the same page cache as the store's import (24 MiB),
//    BEGIN, one prepared INSERT a line, the index built after the rows,
//    COMMIT. Each child reports its own peak memory (VmHWM), set beside the
//    baseline's; growth 10 M / 1 M of both sides;
//  - export of 100 k entries; baseline, SELECT key, value FROM plain ORDER BY
//    key written as tab-separated lines (what .mode tabs and .once write);
//  - full repaint of the keyboard window, five pictures decoded; baseline,
//    five QImageReader decodes of the files the repaint opened (inotify).
//
// Every benchmark runs Repetitions times and the table gives medians. Every
// SQLite database here, the store's and the baselines', is in WAL mode with
// synchronous=NORMAL. The X pairs run only with --xtest-display NAME, a
// display that may be typed into (scripts/bench starts an Xvfb of its own),
// the Wayland pairs only with --wayland-display PATH, a compositor's socket
// (scripts/bench starts a headless sway); without them they are skipped. Everything lives in a temporary
// folder removed at exit.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <QWidget>
#include <QWindow>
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
#include <random>
#include <string>
#include <vector>

#include "bench/entry_lines.h"
#include "bench/bare_wayland.h"
#include "bench/bare_xtest.h"
#include "bench/keyboard_host.h"
#include "bench/scratch_folder.h"
#include "device/input-panel-host/key_injection.h"
#include "device/input-panel-host/wayland_connection.h"
#include "device/input-panel-host/wayland_keyboard.h"
#include "device/input-panel-host/x11_injection.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "keyboard/panel_geometry.h"
#include "keyboard/panel_tables.h"
#include "keyboard/word_tracking.h"
#include "platform/qt_surface.h"
#include "platform/text.h"
#include "settings/parameters.h"
#include "words/word_model.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SmallGlossary = 1000;
constexpr int TapGlossary = 100000;
constexpr int LargeGlossary = 1000000;
constexpr int HugeGlossary = 10000000;
constexpr int Repetitions = 5;
const char* const WordListPath = "/usr/share/dict/words";
// The page cache of the store's import (object_store.cpp's write group), in KiB.
constexpr int ImportCacheKibibytes = 24576;

// ---- Scratch files ----

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const EntryFiles& FilesOf(int count) { return EntryFilesIn(ScratchFolder(), count); }

// ---- The words typed ----

// The word list's words of lower-case letters only (the short forms' alphabet),
// in an order shuffled from a fixed seed: a user types words in no order.
const std::vector<std::string>& RealWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> kept;
        std::ifstream in(WordListPath);
        for (std::string word; std::getline(in, word);) {
            if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                kept.push_back(word);
        }
        std::shuffle(kept.begin(), kept.end(), std::mt19937(20240611));
        return kept;
    }();
    return words;
}

// Every prefix of every word, in typing order: step n is the word's
// `length`-th character, the first one of a word starting it afresh.
struct TypedPrefix {
    const std::string* word;
    int length;
};
const std::vector<TypedPrefix>& TypedPrefixes() {
    static const std::vector<TypedPrefix> prefixes = [] {
        std::vector<TypedPrefix> all;
        for (const std::string& word : RealWords()) {
            for (int length = 1; length <= static_cast<int>(word.size()); ++length) all.push_back({&word, length});
        }
        return all;
    }();
    return prefixes;
}

const TypedPrefix& PrefixAt(long long step) { return TypedPrefixes()[step % TypedPrefixes().size()]; }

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
    const std::string root = found != FilledDevices.end() ? found->second : ScratchFolder() + "/filled-" + std::to_string(count);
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
                         "CREATE TABLE IF NOT EXISTS plain(key TEXT, value TEXT);",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// SQLite's fastest correct import of a tab-separated file: the store's import
// cache, one transaction, one prepared insert, the index built after the rows.
bool PlainImport(sqlite3* db, const std::string& file) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    const std::string cache = "PRAGMA cache_size = -" + std::to_string(ImportCacheKibibytes);
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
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
    ok = ok && sqlite3_exec(db, "CREATE INDEX plain_key ON plain(key)", nullptr, nullptr, nullptr) == SQLITE_OK;
    const bool ended = sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(db, "PRAGMA cache_size = -2000", nullptr, nullptr, nullptr);  // SQLite's default again, for reading
    return ended && ok;
}

// Files of plain databases holding a number of entries, by that number.
std::map<int, std::string> PlainFiles;

// A new connection to a plain database holding the `count` entries, built the
// first time; null when it cannot be.
sqlite3* OpenPlainDatabase(int count) {
    auto found = PlainFiles.find(count);
    if (found != PlainFiles.end()) return OpenPlain(found->second);
    const std::string path = ScratchFolder() + "/plain-" + std::to_string(count) + ".sqlite3";
    sqlite3* db = OpenPlain(path);
    if (db && !PlainImport(db, FilesOf(count).plain)) {
        sqlite3_close(db);
        return nullptr;
    }
    if (db) PlainFiles[count] = path;
    return db;
}

// ---- Pairs run by turns ----

// One step of a side of a pair, the `step`-th; false when it did not do its work.
using PairStep = std::function<bool(long long step)>;
// What a side does before (untimed) or after (timed) each of its blocks.
using PairBlockEnd = std::function<void()>;

// Time a step spent on work of the benchmark's own (ExcludeFromStep), left
// out of its side's figure.
Clock::duration ExcludedTime{};

// Runs `work` inside a step without counting its time.
template <typename Work>
void ExcludeFromStep(Work work) {
    const Clock::time_point start = Clock::now();
    work();
    ExcludedTime += Clock::now() - start;
}

struct PairSide {
    PairStep step;
    PairBlockEnd before = nullptr;  // untimed
    PairBlockEnd after = nullptr;   // timed
};

// Runs the sides by turns, `block` steps of each an iteration, each block
// over the same steps; the seconds a step of each took go to the counters
// named in `names`, whose medians the table shows.
void RunSidesByTurns(benchmark::State& state, int block, const std::vector<PairSide>& sides,
                     const std::vector<const char*>& names) {
    std::vector<Clock::duration> totals(sides.size());
    long long steps = 0;
    bool worked = true;
    for (auto _ : state) {
        for (std::size_t side = 0; side < sides.size(); ++side) {
            const PairSide& s = sides[side];
            if (s.before) {
                state.PauseTiming();
                s.before();
                state.ResumeTiming();
            }
            ExcludedTime = {};
            const Clock::time_point start = Clock::now();
            for (int n = 0; n < block; ++n) worked = s.step(steps + n) && worked;
            if (s.after) s.after();
            totals[side] += Clock::now() - start - ExcludedTime;
        }
        steps += block;
    }
    if (!worked) return state.SkipWithError("a step of the pair did not do its work");
    for (std::size_t side = 0; side < sides.size(); ++side) {
        state.counters[names[side]] = Seconds(totals[side]) / static_cast<double>(steps);
    }
}

// The usual pair: Tapora's side, then the baseline's.
void RunByTurns(benchmark::State& state, int block, const PairSide& tapora, const PairSide& baseline) {
    RunSidesByTurns(state, block, {tapora, baseline}, {"tapora", "baseline"});
}

// ---- Look-up ----

// Tapora's side of the look-up: one typed character of a real word.
bool TrackPrefix(long long step) {
    const TypedPrefix& prefix = PrefixAt(step);
    if (prefix.length == 1) ResetWord();
    TrackCharacter(static_cast<WCHAR>((*prefix.word)[prefix.length - 1]));
    return true;
}

// The baseline's side: the two entries at or after the prefix, their values copied.
struct PlainSeek {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    char lines[2][AdvisoryLineUnits + 1];

    bool Open(int count) {
        Close();
        db = OpenPlainDatabase(count);
        return db && sqlite3_prepare_v3(db, "SELECT key, value FROM plain WHERE key >= ?1 ORDER BY key LIMIT 2", -1,
                                        SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK;
    }
    void Close() {
        sqlite3_finalize(statement);
        sqlite3_close(db);
        statement = nullptr;
        db = nullptr;
    }
    bool Step(long long step) {
        const TypedPrefix& prefix = PrefixAt(step);
        sqlite3_bind_text(statement, 1, prefix.word->data(), prefix.length, SQLITE_STATIC);
        int rows = 0;
        while (rows < 2 && sqlite3_step(statement) == SQLITE_ROW) {
            const char* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            std::snprintf(lines[rows++], sizeof lines[0], "%s", value ? value : "");
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(lines);
        return rows > 0;
    }
};

void LookupPair(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    if (TypedPrefixes().empty()) return state.SkipWithError("no word list (wamerican's /usr/share/dict/words)");
    PlainSeek plain;
    if (!plain.Open(count)) return state.SkipWithError("no plain database");
    if (!UseFilledDevice(count)) return state.SkipWithError("no filled glossary");
    RunByTurns(state, 256, {TrackPrefix}, {[&plain](long long step) { return plain.Step(step); }});
    plain.Close();
    ResetWord();
}

// The look-up's growth: both sides over 10 M and over 1 k entries by turns,
// each block on a database opened afresh (the store reopened for the
// device, the plain database's connection made again), untimed.
void LookupGrowthPair(benchmark::State& state) {
    if (TypedPrefixes().empty()) return state.SkipWithError("no word list (wamerican's /usr/share/dict/words)");
    if (!UseFilledDevice(HugeGlossary) || !UseFilledDevice(SmallGlossary)) {
        return state.SkipWithError("no filled glossary");
    }
    PlainSeek plain;
    bool opened = true;
    const auto taporaOver = [](int count) { return PairSide{TrackPrefix, [count] { UseFilledDevice(count); }}; };
    const auto plainOver = [&plain, &opened](int count) {
        return PairSide{[&plain](long long step) { return plain.Step(step); },
                        [&plain, &opened, count] { opened = plain.Open(count) && opened; }};
    };
    RunSidesByTurns(state, 4096,
                    {taporaOver(HugeGlossary), plainOver(HugeGlossary), taporaOver(SmallGlossary),
                     plainOver(SmallGlossary)},
                    {"tapora", "baseline", "small_tapora", "small_baseline"});
    plain.Close();
    ResetWord();
    if (!opened) state.SkipWithError("no plain database");
}

// ---- Import and export ----

// The highest peak memory of each side's children, by entry count.
std::map<int, double> TaporaPeakMiB, PlainPeakMiB;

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

// Runs this program again as the child (`mode` --import-child for the store,
// --plain-import-child for the baseline) that imports `count` entries into
// the fresh `target`; its import time, and its peak memory in the map of its side.
bool ImportInChild(const char* mode, int count, const std::string& target, double& seconds) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    self[length] = 0;
    const bool plain = std::strcmp(mode, "--plain-import-child") == 0;
    int out[2];
    if (pipe(out) != 0) return false;
    const EntryFiles& files = FilesOf(count);
    std::vector<std::string> words = {self, mode, target, plain ? files.plain : files.glossary, std::to_string(count)};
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
    double& peak = (plain ? PlainPeakMiB : TaporaPeakMiB)[count];
    peak = std::max(peak, peakMiB);
    return seconds > 0 && peakMiB > 0;
}

// The store's child: imports `file` into the device at `root` and prints the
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

// The baseline's child: the same into a plain database at `path`.
int PlainImportChild(const char* path, const char* file, int count) {
    sqlite3* db = OpenPlain(path);
    if (!db) return 1;
    const Clock::time_point start = Clock::now();
    const bool imported = PlainImport(db, file);
    const double seconds = Seconds(Clock::now() - start);
    sqlite3_stmt* counting = nullptr;
    const bool counted = sqlite3_prepare_v2(db, "SELECT count(*) FROM plain", -1, &counting, nullptr) == SQLITE_OK &&
                         sqlite3_step(counting) == SQLITE_ROW && sqlite3_column_int64(counting, 0) == count;
    sqlite3_finalize(counting);
    sqlite3_close(db);
    if (!imported || !counted) return 1;
    std::printf("%.6f %ld\n", seconds, PeakResidentKibibytes());
    return 0;
}

// An import of state.range(0) entries, each side in a fresh child by turns;
// the children's own times count, not the starting of them. The last store
// and plain database made stay for the look-ups over as many entries.
void ImportPair(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    static int run = 0;
    double tapora = 0, plain = 0;
    std::string root, file;
    for (auto _ : state) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        std::filesystem::remove(file, ignored);
        std::filesystem::remove(file + "-wal", ignored);
        root = ScratchFolder() + "/import-" + std::to_string(run++);
        file = ScratchFolder() + "/plain-import-" + std::to_string(run++) + ".sqlite3";
        double taporaSeconds = 0, plainSeconds = 0;
        if (!ImportInChild("--import-child", count, root, taporaSeconds) ||
            !ImportInChild("--plain-import-child", count, file, plainSeconds)) {
            return state.SkipWithError("a child's import failed");
        }
        state.SetIterationTime(taporaSeconds + plainSeconds);
        tapora += taporaSeconds;
        plain += plainSeconds;
    }
    FilledDevices[count] = root;
    PlainFiles[count] = file;
    state.counters["tapora"] = tapora / static_cast<double>(state.iterations());
    state.counters["baseline"] = plain / static_cast<double>(state.iterations());
}

void ExportPair(benchmark::State& state) {
    sqlite3* db = OpenPlainDatabase(TapGlossary);
    sqlite3_stmt* s = nullptr;
    if (!db || sqlite3_prepare_v2(db, "SELECT key, value FROM plain ORDER BY key", -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return state.SkipWithError("no plain database");
    }
    if (!UseFilledDevice(TapGlossary)) return state.SkipWithError("no filled glossary");
    const std::u16string path = Utf8ToUtf16(ScratchFolder() + "/exported.glo");
    const std::string plainPath = ScratchFolder() + "/exported.tsv";
    const auto tapora = [&path](long long) { return ExportGlossary(path.c_str()); };
    const auto baseline = [s, &plainPath](long long) {
        std::FILE* out = std::fopen(plainPath.c_str(), "w");
        if (!out) return false;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::fprintf(out, "%s\t%s\n", sqlite3_column_text(s, 0), sqlite3_column_text(s, 1));
        }
        sqlite3_reset(s);
        return std::fclose(out) == 0;
    };
    RunByTurns(state, 1, {tapora}, {baseline});
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// ---- The keyboard window ----

// The display the X pairs type into, from --xtest-display; empty without one.
std::string XTestDisplayName;
bool XTestOpen = false;

// The host's callback as the desktop host has it (desktop_host.cpp): every
// event goes to the key injection; what it typed is counted.
struct InjectingCallback : IIMCallback {
    long events = 0;
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetImInfo(IMINFO*) override { return S_OK; }
    HRESULT SendVirtualKey(BYTE vk, DWORD flags) override {
        InjectVirtualKey(vk, flags);
        return ++events, S_OK;
    }
    HRESULT SendCharEvents(UINT vk, UINT, UINT count, UINT* shiftStates, UINT* characters) override {
        for (UINT i = 0; i < count; ++i) InjectCharEvent(vk, shiftStates[i], characters[i]);
        return events += count, S_OK;
    }
    HRESULT SendString(const WCHAR* text, DWORD count) override {
        InjectString(text, count);
        return ++events, S_OK;
    }
};

InjectingCallback HostCallback;
KeyboardHost Host;
std::string HostRoot;

// Counts the paints of the widgets it watches: the lines' boxes.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};
PaintCounter LinePaints;

// The keyboard selected, with two advisory lines, in the device whose
// glossary holds 100,000 entries, typing through the X injection when there
// is a display; null when it cannot be started.
KeyboardHost* StartedHost() {
    static bool started = false, tried = false;
    if (!tried) {
        tried = true;
        if (XTestOpen) {
            std::string error;
            setenv("DISPLAY", XTestDisplayName.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            if (!StartInjection(StartX11Keys, error)) std::fprintf(stderr, "compare: %s\n", error.c_str());
        }
        started = UseFilledDevice(TapGlossary);
        HostRoot = FilledDevices[TapGlossary];
        if (started) SetAdvisoryLines(2);  // in the device's registry, which the keyboard reads as it starts
        started = started && Host.Start(HostRoot, ScratchFolder() + "/run", &HostCallback);
        for (int line = 0; started && line < 2; ++line) {
            QWidget* box = WindowWidget(GetDlgItem(Host.Keyboard(), LineBoxFirstId + line));
            started = box != nullptr && box->isVisible();
            if (box) box->installEventFilter(&LinePaints);
        }
    }
    if (!started) return nullptr;
    setenv("TAPORA_DEVICE", HostRoot.c_str(), 1);  // the store follows the device root
    return &Host;
}

// What the event loop does once it has handled a user's tap and is about to
// wait for more: it tells the dispatcher's aboutToBlock (a key event of the
// host's still unwritten would go out then). QTest has had the events
// handled and painted.
void LoopGoesIdle() { emit QAbstractEventDispatcher::instance()->aboutToBlock(); }

// The text of advisory line `line` as its box shows it.
std::u16string LineText(HWND keyboard, int line) {
    WCHAR text[AdvisoryLineUnits + 1] = {};
    GetWindowTextW(GetDlgItem(keyboard, LineBoxFirstId + line), text, AdvisoryLineUnits + 1);
    return text;
}

void TapPair(benchmark::State& state) {
    if (!XTestOpen) return state.SkipWithError("no X display (--xtest-display)");
    KeyboardHost* host = StartedHost();
    if (!host) return state.SkipWithError("the keyboard could not be started");
    const HWND keyboard = host->Keyboard();
    QWidget* keyboardWidget = WindowWidget(keyboard);
    QWindow* window = keyboardWidget ? keyboardWidget->window()->windowHandle() : nullptr;
    if (!window) return state.SkipWithError("the keyboard has no window");
    const QPoint point = keyboardWidget->mapTo(keyboardWidget->window(), WidgetRectOfClient(keyboard, QRect(host->letterX, host->letterY, 1, 1)).topLeft());
    const auto tap = [&](long long) {
        // Untimed: a fresh word, so that the tap fills both lines anew.
        ExcludeFromStep([keyboard] {
            SendMessageW(keyboard, WordResetMessage, 0, 0);
            QCoreApplication::processEvents();
        });
        const long events = HostCallback.events, paints = LinePaints.paints;
        QTest::mousePress(window, Qt::LeftButton, {}, point);
        QTest::mouseRelease(window, Qt::LeftButton, {}, point);
        LoopGoesIdle();
        return HostCallback.events > events && LinePaints.paints > paints && !LineText(keyboard, 1).empty();
    };
    RunByTurns(state, 16, {tap, nullptr, SyncX11Keys}, {[](long long) { return TypeBareKey(), true; }});
    SendMessageW(keyboard, WordResetMessage, 0, 0);
}

// The centre of the first key of the letter panel that types `unit`, in the
// keyboard window's pixels; false when no key does.
bool KeyCentre(WCHAR unit, int& x, int& y) {
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < ZoneColumns(MainZone); ++column) {
            if (PanelCharacter(LetterNormal, row, column) != unit) continue;
            const PixelSpan across = ColumnSpan(ZoneFirstCell(MainZone).column + column), down = RowSpan(row);
            x = (across.first + across.last) / 2;
            y = (down.first + down.last) / 2;
            return true;
        }
    }
    return false;
}

// The real words of at most 12 letters, well within the 16 units of a word
// that the keyboard follows (a longer one is cut and never learnt).
const std::vector<std::string>& WordsToEnd() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> kept;
        for (const std::string& word : RealWords()) {
            if (word.size() <= 12) kept.push_back(word);
        }
        return kept;
    }();
    return words;
}

// Taps the word's letters on the keyboard window and lets the event loop
// write them out; false when a letter has no key.
bool TapWord(HWND keyboard, const std::string& word) {
    for (char letter : word) {
        int x = 0, y = 0;
        if (!KeyCentre(static_cast<WCHAR>(letter), x, y)) return false;
        SendMessageW(keyboard, WM_LBUTTONDOWN, MK_LBUTTON, PointParameter(x, y));
        SendMessageW(keyboard, WM_LBUTTONUP, 0, PointParameter(x, y));
    }
    QCoreApplication::processEvents();
    LoopGoesIdle();
    SyncX11Keys();
    return true;
}

// Word completion on or off in the device's registry, and the keyboard told to read it again.
void UseWordCompletion(HWND keyboard, bool on) {
    SetWordCompletion(on ? 1 : 0);
    SendMessageW(keyboard, SettingsReloadMessage, 0, 0);
    QCoreApplication::processEvents();
}

void TapWordsPair(benchmark::State& state) {
    if (!XTestOpen) return state.SkipWithError("no X display (--xtest-display)");
    KeyboardHost* host = StartedHost();
    if (!host) return state.SkipWithError("the keyboard could not be started");
    if (PrepareWordModel(true) != ModelState::Ready) return state.SkipWithError("no word model (pocketsphinx-en-us)");
    const HWND keyboard = host->Keyboard();
    QWidget* keyboardWidget = WindowWidget(keyboard);
    QWindow* window = keyboardWidget ? keyboardWidget->window()->windowHandle() : nullptr;
    int spaceX = 0, spaceY = 0;
    if (!window || !KeyCentre(u' ', spaceX, spaceY)) return state.SkipWithError("the keyboard has no space key");
    const QPoint point = keyboardWidget->mapTo(keyboardWidget->window(), WidgetRectOfClient(keyboard, QRect(spaceX, spaceY, 1, 1)).topLeft());
    UseWordCompletion(keyboard, true);
    SendMessageW(keyboard, WordResetMessage, 0, 0);
    const std::vector<std::string>& words = WordsToEnd();
    const auto space = [&](long long step) {
        // Untimed: the word that the space ends, typed and written out.
        bool typed = false;
        ExcludeFromStep([&] { typed = TapWord(keyboard, words[step % words.size()]); });
        const long events = HostCallback.events, paints = LinePaints.paints;
        QTest::mousePress(window, Qt::LeftButton, {}, point);
        QTest::mouseRelease(window, Qt::LeftButton, {}, point);
        LoopGoesIdle();
        // Both lines were emptied by the word's end and filled with next-word guesses.
        return typed && HostCallback.events > events && LinePaints.paints > paints && !LineText(keyboard, 0).empty() &&
               !LineText(keyboard, 1).empty();
    };
    // The model opened and the first word learnt before any timing.
    const bool warm = space(words.size() - 1);
    if (warm) RunByTurns(state, 16, {space, nullptr, SyncX11Keys}, {[](long long) { return TypeBareKey(), true; }});
    SyncX11Keys();
    SendMessageW(keyboard, WordResetMessage, 0, 0);
    UseWordCompletion(keyboard, false);
    if (!warm) state.SkipWithError("the space tap showed no next-word guesses");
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
    RunByTurns(state, 4, {tapora}, {baseline});
}

// ---- Typing into X ----

// What the typing pairs type, by the benchmark's argument.
const std::u32string TypedTexts[] = {
    U"e",
    U"\u00E9",
    U"e\u00E9e\u00E9\u00E9ee\u00E9\u00E9e\u00E9ee\u00E9e\u00E9\u00E9ee\u00E9e\u00E9\u00E9e\u00E9ee\u00E9e\u00E9",  // 30 of both
};

// The host's typing of `text` as the keyboard sends it (a key-down and a
// key-up a character, each on its own), then a sync, against the bare
// XTest requests for the same characters.
void TypingPair(benchmark::State& state) {
    if (!XTestOpen) return state.SkipWithError("no X display (--xtest-display)");
    const std::u32string& text = TypedTexts[state.range(0)];
    std::string error;
    setenv("DISPLAY", XTestDisplayName.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    if (!StartInjection(StartX11Keys, error)) return state.SkipWithError(error.c_str());
    const auto tapora = [&text](long long) {
        for (const char32_t ch : text) {
            InjectCharEvent(0, KeyStateDownFlag, ch);
            InjectCharEvent(0, KeyShiftNoCharacterFlag, ch);
        }
        SyncX11Keys();
        return true;
    };
    const auto baseline = [&text](long long) { return TypeBareText(text); };
    RunByTurns(state, 16, {tapora}, {baseline});
    StopInjection();
}

// ---- Typing into Wayland ----

// The compositor the Wayland pairs type into, from --wayland-display (a
// socket's path); empty without one.
std::string WaylandSocket;
bool WaylandOpen = false;

// The host's typing through its virtual keyboard, against the bare protocol
// requests for the same keys on a keymap given once; each then a round trip.
void WaylandTypingPair(benchmark::State& state) {
    if (!WaylandOpen) return state.SkipWithError("no Wayland compositor (--wayland-display)");
    const std::u32string& text = TypedTexts[state.range(0)];
    std::string error;
    setenv("WAYLAND_DISPLAY", WaylandSocket.c_str(), 1);
    if (!StartInjection(StartWaylandKeys, error)) return state.SkipWithError(error.c_str());
    const auto tapora = [&text](long long) {
        for (const char32_t ch : text) {
            InjectCharEvent(0, KeyStateDownFlag, ch);
            InjectCharEvent(0, KeyShiftNoCharacterFlag, ch);
        }
        return RoundTripWayland();
    };
    const auto baseline = [&text](long long) { return TypeBareWaylandText(text); };
    RunByTurns(state, 16, {tapora}, {baseline});
    StopInjection();
    unsetenv("WAYLAND_DISPLAY");
}

// ---- The table ----

// Median seconds per step of each side, by "measure/side".
struct Figure {
    double seconds = 0;
    std::string error;
};
std::map<std::string, Figure> Figures;

// Every counter of a pair is a side's figure: "tapora" and "baseline" of the
// measure, "small_..." those of the measure's small size.
void KeepPair(const std::string& measure, const benchmark::BenchmarkReporter::Run& run) {
    for (const std::string side : {"tapora", "baseline", "small_tapora", "small_baseline"}) {
        const bool small = side.rfind("small_", 0) == 0;
        const auto found = run.counters.find(side);
        if (small && found == run.counters.end()) continue;
        Figure& figure = Figures[small ? measure + "_small/" + side.substr(6) : measure + "/" + side];
        if (run.error_occurred) {
            figure.error = run.error_message;
        } else if (found != run.counters.end()) {
            figure.seconds = found->second.value;
        }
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
            // "name/pair" or "name/pair/argument": the measure is the name.
            const std::string& name = run.run_name.function_name;
            KeepPair(name.substr(0, name.find('/')), run);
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

// A side's figure, or why there is none; `value` set when there is one.
std::string Shown(const std::string& name, double& value) {
    const auto found = Figures.find(name);
    if (found == Figures.end()) return "not run";
    if (!found->second.error.empty()) return found->second.error;
    value = found->second.seconds;
    return value > 0 ? Time(value) : "not run";
}

void PrintRow(const char* measure, const std::string& tapora, const std::string& baseline, double ratio, double goal) {
    char ratioText[32] = "", goalText[32];
    if (ratio > 0) std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
    std::snprintf(goalText, sizeof goalText, "at most %g", goal);
    std::printf("| %s | %s | %s | %s | %s | %s |\n", measure, tapora.c_str(), baseline.c_str(), ratioText, goalText,
                ratio > 0 ? (ratio <= goal ? "yes" : "no") : "");
}

// Tapora's figure over the baseline's, measured by turns.
struct RatioRow {
    const char* measure;
    const char* pair;
    double goal;
};
const RatioRow RatioRows[] = {
    {"look-up of real words per typed character, 1 k entries", "lookup_1k", 1.5},
    {"look-up of real words per typed character, 1 M entries", "lookup_1m", 1.5},
    {"look-up of real words per typed character, 10 M entries", "lookup_10m", 1.5},
    {"whole tap: pen press and release through Qt, two lines drawn, key through the X injection, 100 k glossary",
     "tap", 1.0},
    {"whole tap with word completion on: the space key ending a real word (learnt, next-word guesses drawn in both "
     "lines), 100 k glossary",
     "tap_words", 1.0},
    {"the host's typing of `e`", "typing_e", 1.5},
    {"the host's typing of `\u00E9` (a lent key code)", "typing_eacute", 1.5},
    {"the host's typing of a 30-character expansion of both", "typing_expansion", 1.5},
    {"Wayland: the host's virtual-keyboard typing of `e`", "wayland_e", 1.5},
    {"Wayland: the host's virtual-keyboard typing of `\u00E9`", "wayland_eacute", 1.5},
    {"Wayland: the host's virtual-keyboard typing of the 30-character expansion", "wayland_expansion", 1.5},
    {"import of 1 M entries", "import_1m", 1.2},
    {"import of 10 M entries", "import_10m", 1.2},
    {"export of 100 k entries", "export_100k", 2},
    {"full repaint of the panel (five pictures decoded)", "repaint", 1.15},
};

void PrintRatioRow(const RatioRow& row) {
    double tapora = 0, baseline = 0;
    const std::string taporaText = Shown(std::string(row.pair) + "/tapora", tapora);
    const std::string baselineText = Shown(std::string(row.pair) + "/baseline", baseline);
    PrintRow(row.measure, taporaText, baselineText, tapora > 0 && baseline > 0 ? tapora / baseline : 0, row.goal);
}

// A growth: Tapora's large figure over its small one, the baseline's beside it.
// `relative`: the goal is on Tapora's growth over the baseline's, not on its own.
void PrintGrowthRow(const char* measure, const std::string& large, const std::string& small, double goal,
                    bool relative) {
    double taporaLarge = 0, taporaSmall = 0, plainLarge = 0, plainSmall = 0;
    std::string tapora = Shown(large + "/tapora", taporaLarge);
    Shown(small + "/tapora", taporaSmall);
    std::string baseline = Shown(large + "/baseline", plainLarge);
    Shown(small + "/baseline", plainSmall);
    double taporaGrowth = 0, plainGrowth = 0;
    char text[64];
    if (taporaLarge > 0 && taporaSmall > 0) {
        taporaGrowth = taporaLarge / taporaSmall;
        std::snprintf(text, sizeof text, "%.2f x (%s / %s)", taporaGrowth, Time(taporaLarge).c_str(),
                      Time(taporaSmall).c_str());
        tapora = text;
    }
    if (plainLarge > 0 && plainSmall > 0) {
        plainGrowth = plainLarge / plainSmall;
        std::snprintf(text, sizeof text, "%.2f x (%s / %s)", plainGrowth, Time(plainLarge).c_str(),
                      Time(plainSmall).c_str());
        baseline = text;
    }
    const double ratio = relative ? (plainGrowth > 0 ? taporaGrowth / plainGrowth : 0) : taporaGrowth;
    PrintRow(measure, tapora, baseline, ratio, goal);
}

void PrintMemoryRow(int count, double goalMiB) {
    const auto tapora = TaporaPeakMiB.find(count), plain = PlainPeakMiB.find(count);
    if (tapora == TaporaPeakMiB.end() || plain == PlainPeakMiB.end()) {
        std::printf("| peak memory of a %d M import (each child's VmHWM) | not run | not run | | at most %g MiB | |\n",
                    count / 1000000, goalMiB);
        return;
    }
    std::printf("| peak memory of a %d M import (each child's VmHWM) | %.1f MiB | %.1f MiB | %.2f | at most %g MiB | %s |\n",
                count / 1000000, tapora->second, plain->second, tapora->second / plain->second, goalMiB,
                tapora->second <= goalMiB ? "yes" : "no");
}

const char* const BaselineNotes =
    "Every pair runs its two sides by turns in one process, a block of each an iteration; medians of five "
    "repetitions. Baselines: look-up, a prepared `SELECT key, value FROM plain WHERE key >= ?1 ORDER BY key LIMIT 2` "
    "on a two-column table with an index on the key, same entries, for every prefix of the words of "
    "/usr/share/dict/words; look-up growth, both sides over 10 M and 1 k entries by turns, each block on a database "
    "opened afresh; tap, one bare XTest key press + release + XSync on the same X server (Tapora's taps go through "
    "Qt's mouse-event path, paint the lines and type through the X injection, a block of them ending with one "
    "XSync; with word completion on, the same baseline for a tap of the space key ending a word tapped untimed); "
    "typing, the bare XTest requests the same characters need (for a character the map lacks, one change of the "
    "keyboard map of a free key code), then XSync; import, SQLite's fastest correct import of the same rows "
    "(the store's 24 MiB page cache, BEGIN, one prepared INSERT a line, the index built after the rows, COMMIT), "
    "each side in a fresh child process; export, `SELECT key, value FROM plain ORDER BY key` written as "
    "tab-separated lines; repaint, five QImageReader decodes of the files the repaint opened. Every database is in "
    "WAL mode with synchronous=NORMAL.";

void PrintTable() {
    std::printf("| Measure | Tapora | Baseline in the same run | Ratio | Goal | Met |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const RatioRow& row : RatioRows) PrintRatioRow(row);
    PrintGrowthRow("look-up growth: 10 M entries against 1 k (baseline: SQLite's own growth)", "lookup_growth",
                   "lookup_growth_small", 1.3, false);
    PrintGrowthRow("import growth: 10 M entries against 1 M, over SQLite's own growth", "import_10m", "import_1m", 1.1,
                   true);
    PrintMemoryRow(HugeGlossary, 64);
    std::printf("\n%s\n", BaselineNotes);
}

using BenchmarkFunction = void (*)(benchmark::State&);

benchmark::internal::Benchmark* Register(const char* name, BenchmarkFunction function, int repetitions = Repetitions) {
    return benchmark::RegisterBenchmark(name, function)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}

void RegisterAll() {
    // The children's imports come first: the look-ups over 1 M and 10 M entries use their stores.
    Register("import_1m/pair", ImportPair, 3)->Arg(LargeGlossary)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    Register("import_10m/pair", ImportPair, 1)->Arg(HugeGlossary)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    Register("lookup_growth/pair", LookupGrowthPair);
    Register("lookup_1k/pair", LookupPair)->Arg(SmallGlossary);
    Register("lookup_1m/pair", LookupPair)->Arg(LargeGlossary);
    Register("lookup_10m/pair", LookupPair)->Arg(HugeGlossary);
    Register("export_100k/pair", ExportPair)->Unit(benchmark::kMillisecond);
    Register("tap/pair", TapPair);
    Register("tap_words/pair", TapWordsPair);
    Register("repaint/pair", RepaintPair);
    Register("typing_e/pair", TypingPair)->Arg(0);
    Register("typing_eacute/pair", TypingPair)->Arg(1);
    Register("typing_expansion/pair", TypingPair)->Arg(2);
    Register("wayland_e/pair", WaylandTypingPair)->Arg(0);
    Register("wayland_eacute/pair", WaylandTypingPair)->Arg(1);
    Register("wayland_expansion/pair", WaylandTypingPair)->Arg(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--import-child") == 0) return ImportChild(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 5 && std::strcmp(argv[1], "--plain-import-child") == 0) {
        return PlainImportChild(argv[2], argv[3], std::atoi(argv[4]));
    }

    // --xtest-display NAME and --wayland-display PATH are ours; the rest is the benchmark library's.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xtest-display") == 0 && i + 1 < argc) {
            XTestDisplayName = argv[++i];
        } else if (std::strcmp(argv[i], "--wayland-display") == 0 && i + 1 < argc) {
            WaylandSocket = argv[++i];
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    XTestOpen = !XTestDisplayName.empty() && OpenBareXTest(XTestDisplayName.c_str());
    if (!XTestDisplayName.empty() && !XTestOpen) {
        std::fprintf(stderr, "compare: no XTest on display %s\n", XTestDisplayName.c_str());
    }

    WaylandOpen = !WaylandSocket.empty() && OpenBareWayland(WaylandSocket.c_str());
    if (!WaylandSocket.empty() && !WaylandOpen) {
        std::fprintf(stderr, "compare: no virtual keyboard on the compositor at %s\n", WaylandSocket.c_str());
    }
    unsetenv("WAYLAND_DISPLAY");  // Qt draws offscreen; only the Wayland pairs reach the compositor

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
    StopInjection();
    benchmark::Shutdown();
    CloseBareXTest();
    CloseBareWayland();
    RemoveScratchFolder();
    return 0;
}
