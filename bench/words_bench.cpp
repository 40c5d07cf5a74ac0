// words_bench: word completion's keystroke savings on two English texts, and
// its speed beside bare SQLite on the same model file.
//
// The savings: a typist types each text through the keyboard's own word
// tracking (two lines, completion and learning on, a space after each
// accepted word, an empty glossary, nothing learnt before) and takes a line
// whenever it shows the word being typed: one key per character typed
// (spaces and punctuation included), one per accepted line, and one more
// (a backspace) when the space an acceptance types is not the text's next
// character. Savings = 1 - keys / characters. The model is the package's
// (pocketsphinx-en-us), built into a temporary device root first.
//
// The rows, each beside its baseline of the same run: one typed character
// through the keyboard's tracking (TrackCharacter: the glossary's look-up,
// both lines filled, the word learnt at its end) against one indexed seek of
// the model's word table; the completion look-up of every prefix of both
// texts' words in their contexts, by turns with that seek on the same words;
// the model's import from the package against SQLite inserting the same rows
// into the same tables; and the memory the model costs the process (resident
// set, in the output's first lines).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "glossary/glossary_store.h"
#include "keyboard/key_output.h"
#include "keyboard/word_tracking.h"
#include "platform/text.h"
#include "platform/word_store.h"
#include "settings/parameters.h"
#include "words/word_model.h"
#include "words/word_ranking.h"

namespace {

const char* const Texts[] = {TAPORA_BENCH_TEXTS "/alice.txt", TAPORA_BENCH_TEXTS "/holmes.txt"};

void UseDevice(const std::string& root) {
    std::filesystem::create_directories(root + "/fs");
    setenv("TAPORA_DEVICE", root.c_str(), 1);
}

// The text's lines below its header, joined by spaces: prose, as typed.
std::u16string ReadText(const char* path) {
    std::ifstream in(path);
    std::string line, text;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (!text.empty()) text += ' ';
        text += line;
    }
    return Utf8ToUtf16(text);
}

bool IsBoundary(WCHAR ch) {
    for (const WCHAR* b = u" .,:;!?(){}[]\r\t"; *b; ++b) {
        if (*b == ch) return true;
    }
    return false;
}

// The host's callback: the text the keyboard typed, backspaces applied, so
// that every figure is of a text typed whole and right.
struct TypedText : IIMCallback {
    std::u16string text;
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetImInfo(IMINFO*) override { return S_OK; }
    HRESULT SendVirtualKey(BYTE, DWORD) override { return S_OK; }
    HRESULT SendCharEvents(UINT, UINT keyFlags, UINT count, UINT*, UINT* characters) override {
        if ((keyFlags & KeyStateDownFlag) == 0) return S_OK;
        for (UINT i = 0; i < count; ++i) {
            if (characters[i] == 0x0008) {
                if (!text.empty()) text.pop_back();
            } else {
                text.push_back(static_cast<WCHAR>(characters[i]));
            }
        }
        return S_OK;
    }
    HRESULT SendString(const WCHAR*, DWORD) override { return E_NOTIMPL; }
};

struct Savings {
    long long characters = 0;
    long long keys = 0;
    long long accepted = 0;
};

// Types `text` as the harness's typist does; the keyboard must have typed it
// whole and right.
Savings TypeText(const std::u16string& text) {
    TypedText typed;
    SetKeyCallback(&typed);
    Savings s;
    s.characters = static_cast<long long>(text.size());
    ResetWord();
    size_t i = 0;
    size_t wordStart = 0;
    while (i < text.size()) {
        if (i == 0 || IsBoundary(text[i - 1])) wordStart = i;
        size_t wordEnd = wordStart;
        while (wordEnd < text.size() && !IsBoundary(text[wordEnd])) ++wordEnd;
        // The word as a line would show it: after any quote before it.
        size_t letters = wordStart;
        while (letters < wordEnd && !IsLetterUnit(text[letters])) ++letters;
        const std::u16string word = text.substr(letters, wordEnd - letters);
        int taken = -1;
        if (!word.empty() && i >= letters && i < wordEnd) {
            for (int line = 0; line < 2 && taken < 0; ++line) {
                if (word == AdvisoryLineText(line)) taken = line;
            }
        }
        const bool spaceNext = wordEnd < text.size() && text[wordEnd] == u' ';
        const long long typedOtherwise = static_cast<long long>(wordEnd - i) + (spaceNext ? 1 : 0);
        const long long cost = 1 + (spaceNext ? 0 : 1);
        if (taken >= 0 && cost < typedOtherwise) {
            AcceptAdvisory(taken);
            s.keys += cost;
            ++s.accepted;
            if (!spaceNext) {  // the space the line typed, taken back
                SendCharacter(0x0008);
                TrackCharacter(0x0008);
            }
            i = wordEnd + (spaceNext ? 1 : 0);
            continue;
        }
        // A character key types at pen-down, then the word tracking follows it.
        SendCharacter(text[i]);
        TrackCharacter(text[i]);
        ++s.keys;
        ++i;
    }
    SetKeyCallback(nullptr);
    if (typed.text != text) {
        size_t same = 0;
        while (same < text.size() && same < typed.text.size() && text[same] == typed.text[same]) ++same;
        std::fprintf(stderr, "words_bench: the keyboard typed another text from character %zu on: \"%s\"\n", same,
                     Utf16ToUtf8(typed.text.substr(same, 40)).c_str());
        std::exit(1);
    }
    return s;
}

void PrepareSettings() {
    ReadAllOptions();
    HoldOption(WordCompletionOption, 1);
    HoldOption(AdvisoryLinesOption, 2);
    HoldOption(LearnWordsOption, 1);
    HoldOption(SpaceAfterExpansionOption, 1);
}

long long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    }
    return 0;
}

// The device the look-up rows type into: the model built, nothing learnt.
// The package's reader runs in a child process of the build, so this
// process's resident set holds what reading the model costs and nothing of it.
const std::string& ModelDevice() {
    static std::string root = [] {
        std::string r = ScratchFolder() + "/model";
        UseDevice(r);
        std::string problem;
        if (!BuildWordModel(ChosenLanguageModel().file, problem)) {
            std::fprintf(stderr, "words_bench: cannot build the model: %s\n", problem.c_str());
            std::exit(1);
        }
        return r;
    }();
    UseDevice(root);
    return root;
}

const char* const Sentence = "the quick brown fox jumps over the lazy dog and then it goes home to sleep ";

void CompletionLookup(benchmark::State& state) {
    UseDevice(ModelDevice());
    PrepareSettings();
    if (OpenGlossaryHandle() != GlossaryOpened) std::abort();
    const std::u16string text = Utf8ToUtf16(Sentence);
    size_t i = 0;
    for (auto _ : state) {
        TrackCharacter(text[i]);
        i = (i + 1) % text.size();
    }
    CloseGlossary();
}
BENCHMARK(CompletionLookup);

// Every look-up the keyboard makes while typing `text`: at each word's start
// (the next-word guess) and after each of its characters, the word's prefix
// after the two words before it, a sentence start after its end.
struct LookupStep {
    WordContext context;
    std::string prefix;
    std::string word;  // the whole word, for the bare seek beside it
};
void AddLookupSteps(const std::u16string& text, std::vector<LookupStep>& steps) {
    WordContext context{std::string(), SentenceStartWord};
    size_t i = 0;
    while (i < text.size()) {
        if (IsBoundary(text[i])) {
            if (text[i] == u'.' || text[i] == u'!' || text[i] == u'?') context = {std::string(), SentenceStartWord};
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !IsBoundary(text[end])) ++end;
        std::u16string word;
        for (size_t k = i; k < end; ++k) {
            if (IsLetterUnit(text[k]) || text[k] == u'\'' || text[k] == u'-') word.push_back(ToLowerUnit(text[k]));
        }
        const std::string utf8 = Utf16ToUtf8(word);
        if (!utf8.empty()) {
            for (size_t n = 0; n <= word.size(); ++n) steps.push_back({context, Utf16ToUtf8(word.substr(0, n)), utf8});
            context = {context.second, utf8};
        }
        i = end;
    }
}

// The completion look-up per character, by turns with one bare indexed seek
// of the model's word table (opened as the keyboard opens the model: read-only,
// immutable), blocks of each in turn so that a shared machine's bursts fall
// on both alike. The learnt store holds both texts' words, learnt first.
void CompletionLookupPair(benchmark::State& state) {
    UseDevice(ModelDevice());
    if (!ClearLearntWords()) std::abort();
    std::vector<LookupStep> steps;
    for (const char* path : Texts) AddLookupSteps(ReadText(path), steps);
    for (const LookupStep& step : steps) {
        if (step.prefix == step.word && !LearnTypedWord(step.context, step.word)) std::abort();
    }
    const std::string uri = "file:" + ModelDevice() + "/wordmodel.sqlite3?immutable=1";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* seek = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT p1 FROM unigrams WHERE word = ?1", -1, &seek, nullptr) != SQLITE_OK) std::abort();
    using Clock = std::chrono::steady_clock;
    constexpr size_t Block = 64;
    Clock::duration lookups{}, seeks{};
    size_t at = 0, found = 0;
    long long done = 0;
    double sum = 0;
    for (auto _ : state) {
        const size_t first = at;
        Clock::time_point start = Clock::now();
        for (size_t n = 0; n < Block; ++n) {
            const LookupStep& step = steps[(first + n) % steps.size()];
            found += RankWords(step.context, step.prefix, 2, {}, true).size();
        }
        lookups += Clock::now() - start;
        start = Clock::now();
        for (size_t n = 0; n < Block; ++n) {
            const LookupStep& step = steps[(first + n) % steps.size()];
            sqlite3_bind_text(seek, 1, step.word.c_str(), static_cast<int>(step.word.size()), SQLITE_STATIC);
            if (sqlite3_step(seek) == SQLITE_ROW) sum += sqlite3_column_double(seek, 0);
            sqlite3_reset(seek);
        }
        seeks += Clock::now() - start;
        at = (first + Block) % steps.size();
        done += Block;
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(seek);
    sqlite3_close(db);
    state.counters["lookup_us"] = std::chrono::duration<double, std::micro>(lookups).count() / static_cast<double>(done);
    state.counters["seek_us"] = std::chrono::duration<double, std::micro>(seeks).count() / static_cast<double>(done);
    state.counters["ratio"] = std::chrono::duration<double>(lookups).count() / std::chrono::duration<double>(seeks).count();
}
BENCHMARK(CompletionLookupPair)->MinTime(2.0);

void BareModelSeek(benchmark::State& state) {
    // Opened as the keyboard opens it: read-only and immutable, no locks.
    const std::string uri = "file:" + ModelDevice() + "/wordmodel.sqlite3?immutable=1";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) std::abort();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT p1 FROM unigrams WHERE word = ?1", -1, &s, nullptr);
    const std::vector<std::string> words = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog"};
    size_t i = 0;
    double sum = 0;
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, words[i].c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) sum += sqlite3_column_double(s, 0);
        sqlite3_reset(s);
        i = (i + 1) % words.size();
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK(BareModelSeek);

void ModelImport(benchmark::State& state) {
    const std::string file = ChosenLanguageModel().file;
    int run = 0;
    for (auto _ : state) {
        UseDevice(ScratchFolder() + "/import-" + std::to_string(run++));
        std::string problem;
        if (!BuildWordModel(file, problem)) std::abort();
    }
}
BENCHMARK(ModelImport)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same rows, read back from the built model, inserted by SQLite alone
// into a fresh file of the same tables in one transaction.
void BareSqliteImport(benchmark::State& state) {
    const std::string source = ModelDevice() + "/wordmodel.sqlite3";
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string target = ScratchFolder() + "/bare-" + std::to_string(run++) + ".sqlite3";
        sqlite3* db = nullptr;
        sqlite3_open(target.c_str(), &db);
        std::string attach = "ATTACH '" + source + "' AS built";
        sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
        // Held in memory first, so that only the writing is timed.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TEMP TABLE u AS SELECT * FROM built.unigrams;"
                     "CREATE TEMP TABLE p AS SELECT * FROM built.prefix_tops;"
                     "CREATE TEMP TABLE b AS SELECT * FROM built.bigram_lists;"
                     "CREATE TEMP TABLE t AS SELECT * FROM built.trigram_lists;"
                     "CREATE TABLE unigrams(word TEXT PRIMARY KEY, p1 REAL NOT NULL) WITHOUT ROWID;"
                     "CREATE TABLE prefix_tops(prefix TEXT PRIMARY KEY, words BLOB NOT NULL) WITHOUT ROWID;"
                     "CREATE TABLE bigram_lists(history TEXT PRIMARY KEY, successors BLOB NOT NULL) WITHOUT ROWID;"
                     "CREATE TABLE trigram_lists(history1 TEXT NOT NULL, history2 TEXT NOT NULL,"
                     " successors BLOB NOT NULL, PRIMARY KEY(history1, history2)) WITHOUT ROWID;",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db,
                     "BEGIN; INSERT INTO unigrams SELECT * FROM u; INSERT INTO prefix_tops SELECT * FROM p;"
                     " INSERT INTO bigram_lists SELECT * FROM b; INSERT INTO trigram_lists SELECT * FROM t; COMMIT",
                     nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        std::filesystem::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BareSqliteImport)->Iterations(1)->Unit(benchmark::kMillisecond);

// Keeps each row's time per iteration, to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    std::map<std::string, double> ratios;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (run.counters.count("ratio")) ratios[run.benchmark_name()] = run.counters.at("ratio").value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The figure with learning on, and beside it, for comparison, the model alone.
void PrintSavings() {
    for (const char* path : Texts) {
        for (const bool learning : {true, false}) {
            UseDevice(ModelDevice());
            PrepareSettings();
            HoldOption(LearnWordsOption, learning ? 1 : 0);
            if (OpenGlossaryHandle() != GlossaryOpened || !ClearLearntWords()) std::abort();
            const std::u16string text = ReadText(path);
            const Savings s = TypeText(text);
            CloseGlossary();
            std::printf("keystroke savings, %s, %s: %.1f %% (%lld keys for %lld characters, %lld words accepted)\n",
                        std::filesystem::path(path).filename().c_str(), learning ? "learning on" : "model alone",
                        100.0 * (1.0 - static_cast<double>(s.keys) / static_cast<double>(s.characters)), s.keys,
                        s.characters, s.accepted);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ModelDevice();
    const long long before = ResidentKilobytes();
    PrintSavings();
    const long long after = ResidentKilobytes();
    std::printf("resident set: %lld KiB before the model is read, %lld KiB after typing both texts with it"
                " (+%lld KiB)\n",
                before, after, after - before);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* a, const char* b) {
        if (reporter.times.count(a) && reporter.times.count(b) && reporter.times[b] > 0)
            std::printf("%s / %s = %.2f\n", a, b, reporter.times[a] / reporter.times[b]);
    };
    ratio("CompletionLookup", "BareModelSeek");
    if (reporter.ratios.count("CompletionLookupPair/min_time:2.000"))
        std::printf("completion look-up per character / bare indexed seek, by turns = %.2f\n",
                    reporter.ratios["CompletionLookupPair/min_time:2.000"]);
    ratio("ModelImport/iterations:1", "BareSqliteImport/iterations:1");
    RemoveScratchFolder();
    return 0;
}
