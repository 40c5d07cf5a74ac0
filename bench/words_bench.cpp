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
// both lines filled, the word learnt at its end) and the completion look-up
// alone, each against one indexed seek of the model's word table; the model's import from the package
// against SQLite inserting the same rows into the same tables; and the
// memory the model costs the process (resident set, in the output's last
// lines).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

std::string BenchFolder() {
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tapora-words-").string() + std::string(6, 'X');
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}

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
        std::string r = BenchFolder() + "/model";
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

// The completion look-up alone: both lines' words for each prefix of the
// sentence's words after the two before, from the model and the learnt words.
void CompletionRanking(benchmark::State& state) {
    UseDevice(ModelDevice());
    struct Step {
        WordContext context;
        std::string prefix;
    };
    std::vector<Step> steps;
    std::istringstream words(Sentence);
    std::string word;
    WordContext context;
    while (words >> word) {
        for (size_t n = 0; n <= word.size(); ++n) steps.push_back({context, word.substr(0, n)});
        context = {context.second, word};
    }
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += RankWords(steps[i].context, steps[i].prefix, 2, {}, true).size();
        i = (i + 1) % steps.size();
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(CompletionRanking);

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
        UseDevice(BenchFolder() + "/import-" + std::to_string(run++));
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
        const std::string target = BenchFolder() + "/bare-" + std::to_string(run++) + ".sqlite3";
        sqlite3* db = nullptr;
        sqlite3_open(target.c_str(), &db);
        std::string attach = "ATTACH '" + source + "' AS built";
        sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
        // Held in memory first, so that only the writing is timed.
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TEMP TABLE u AS SELECT * FROM built.unigrams;"
                     "CREATE TEMP TABLE b AS SELECT * FROM built.bigrams;"
                     "CREATE TEMP TABLE t AS SELECT * FROM built.trigrams;"
                     "CREATE TABLE unigrams(word TEXT PRIMARY KEY, p1 REAL NOT NULL) WITHOUT ROWID;"
                     "CREATE TABLE bigrams(history TEXT NOT NULL, word TEXT NOT NULL, p2 REAL NOT NULL,"
                     " p1 REAL NOT NULL, rank INTEGER NOT NULL, PRIMARY KEY(history, word)) WITHOUT ROWID;"
                     "CREATE TABLE trigrams(history1 TEXT NOT NULL, history2 TEXT NOT NULL, word TEXT NOT NULL,"
                     " p3 REAL NOT NULL, p2 REAL NOT NULL, p1 REAL NOT NULL, rank INTEGER NOT NULL,"
                     " PRIMARY KEY(history1, history2, word)) WITHOUT ROWID;",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db,
                     "BEGIN; INSERT INTO unigrams SELECT * FROM u; INSERT INTO bigrams SELECT * FROM b;"
                     " INSERT INTO trigrams SELECT * FROM t; COMMIT",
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
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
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
    ratio("CompletionRanking", "BareModelSeek");
    ratio("ModelImport/iterations:1", "BareSqliteImport/iterations:1");
    std::filesystem::remove_all(BenchFolder());
    return 0;
}
