#include "words/word_model.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/device_paths.h"
#include "platform/word_store.h"
#include "words/word_ranking.h"

// Last: its headers define TRUE and FALSE as macros, which the platform's
// own constants would meet.
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

namespace {

// The languages with a model in Debian, English first: the fallback.
constexpr LanguageModel LanguageModels[] = {
    {"en", "pocketsphinx-en-us", "/usr/share/pocketsphinx/model/en-us/en-us.lm.bin"},
};

// How much of the package's model is kept: the most likely words, the
// successors of the most frequent histories (and of a sentence start), and
// the words after the most frequent pairs. The package's n-gram API answers
// one n-gram at a time, so the rows are found by asking for each candidate.
constexpr size_t KeptWords = 60000;
constexpr size_t BigramHistories = 600;
constexpr size_t BigramCandidates = 8000;
constexpr size_t KeptSuccessors = 600;
constexpr size_t TrigramPairs = 1000;
constexpr size_t TrigramCandidates = 2000;
constexpr size_t KeptTrigramSuccessors = 60;

// A build running in a child process: its id, the pipe's end on which it
// says why it failed, and the file it reads.
struct Builder {
    pid_t child = -1;
    int channel = -1;
    std::string file;
};

// What PrepareWordModel found, for the device root it found it in, and the
// build it started there; the typing thread only.
struct Prepared {
    std::string root;
    ModelState state = ModelState::Failed;
    Builder builder;
} Found;
bool Said = false;

bool SameLanguage(const char* locale, const char* language) {
    const size_t n = std::strlen(language);
    return std::strncmp(locale, language, n) == 0 && (locale[n] == 0 || locale[n] == '_' || locale[n] == '.' ||
                                                       locale[n] == '@');
}

bool SourceOf(const std::string& file, ModelSource& source) {
    struct stat status{};
    if (stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    source = {file, static_cast<long long>(status.st_size), static_cast<long long>(status.st_mtime)};
    return true;
}

// A word the keyboard could type and complete: letters, and apostrophes or
// hyphens inside (the model's sentence marks, abbreviations with periods and
// the like are left out).
bool CompletableWord(const char* word) {
    const size_t n = std::strlen(word);
    if (n == 0 || n > 32) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        const bool letter = (c >= 'a' && c <= 'z') || c >= 0x80;
        const bool inner = (c == '\'' || c == '-') && i > 0 && i + 1 < n;
        if (!letter && !inner) return false;
    }
    return true;
}

struct Scored {
    int32 id;
    double p;
};
bool MoreLikely(const Scored& a, const Scored& b) { return a.p > b.p || (a.p == b.p && a.id < b.id); }

void Say(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    Said = true;
}

}  // namespace

LanguageModel ChosenLanguageModel() {
    LanguageModel chosen = LanguageModels[0];
    if (const char* file = std::getenv("TAPORA_WORD_MODEL"); file && *file) {
        chosen.file = file;
        return chosen;
    }
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = std::getenv(name);
        if (locale && *locale) break;
    }
    for (const LanguageModel& model : LanguageModels) {
        ModelSource source;
        if (locale && SameLanguage(locale, model.language) && SourceOf(model.file, source)) return model;
    }
    return chosen;
}

namespace {

// The scoring is spread over a few processes forked once the model is read
// (they share its pages), each taking every few tasks and writing their
// results into the task's own place of memory shared with this process.
constexpr long MostScoringProcesses = 4;

// Memory shared with the scoring processes, unmapped when done.
struct SharedMemory {
    void* base = MAP_FAILED;
    size_t bytes = 0;
    explicit SharedMemory(size_t size) : bytes(size) {
        base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    }
    ~SharedMemory() {
        if (base != MAP_FAILED) munmap(base, bytes);
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
};

// Runs `score` for every task below `tasks`; false when a scoring process
// failed (the file it reads made the reader fault, say).
bool ScoreInProcesses(size_t tasks, const std::function<void(size_t)>& score) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const size_t processes = static_cast<size_t>(std::clamp(online, 1L, MostScoringProcesses));
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (size_t k = 0; k < processes; ++k) {
        const pid_t child = processes > 1 ? fork() : -1;
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // a build stopped midway leaves no scoring behind
            for (size_t task = k; task < tasks; task += processes) score(task);
            _exit(0);
        }
        if (child > 0) {
            children.push_back(child);
        } else {
            for (size_t task = k; task < tasks; task += processes) score(task);  // no process: here
        }
    }
    bool scored = true;
    for (pid_t child : children) {
        int status = 0;
        pid_t waited;
        while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        scored = scored && waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return scored;
}

// Reads the package's file and writes the model: what the building process
// does.
bool BuildFromPackage(const std::string& file, const ModelSource& source, std::string& problem) {
    err_set_logfp(nullptr);  // the library's own chatter would reach the user's terminal
    logmath_t* logs = logmath_init(1.0001, 0, 0);
    ngram_model_t* model = logs ? ngram_model_read(nullptr, file.c_str(), NGRAM_AUTO, logs) : nullptr;
    if (!model) {
        if (logs) logmath_free(logs);
        problem = file + " is no n-gram model";
        return false;
    }
    const int32 vocabulary = static_cast<int32>(ngram_model_get_counts(model)[0]);
    const int32 order = ngram_model_get_size(model);
    auto probability = [&](int32 score) { return logmath_exp(logs, score); };

    std::vector<Scored> words;
    std::vector<double> p1(vocabulary, 0);
    for (int32 id = 0; id < vocabulary; ++id) {
        int32 used = 0;
        p1[id] = probability(ngram_ng_score(model, id, nullptr, 0, &used));
        if (CompletableWord(ngram_word(model, id))) words.push_back({id, p1[id]});
    }
    std::sort(words.begin(), words.end(), MoreLikely);
    if (words.size() > KeptWords) words.resize(KeptWords);

    bool built = BeginModelBuild();
    for (const Scored& w : words) AddModelUnigram(ngram_word(model, w.id), w.p);

    // Histories: the most likely words, and a sentence start.
    std::vector<int32> histories;
    const int32 start = ngram_wid(model, SentenceStartWord);
    if (start != ngram_unknown_wid(model)) histories.push_back(start);
    for (size_t i = 0; i < words.size() && histories.size() < BigramHistories + 1; ++i) histories.push_back(words[i].id);
    const size_t candidates = std::min(words.size(), BigramCandidates);
    struct Pair {
        int32 first;
        int32 second;
        double joint;
    };
    std::vector<Pair> pairs;
    // Each history's likeliest successors, scored apart and taken in order.
    SharedMemory successors(histories.size() * (sizeof(size_t) + KeptSuccessors * sizeof(Scored)));
    bool scored = successors.base != MAP_FAILED;
    auto successorCount = [&](size_t h) { return static_cast<size_t*>(successors.base) + h; };
    auto successorsOf = [&](size_t h) {
        return reinterpret_cast<Scored*>(static_cast<size_t*>(successors.base) + histories.size()) + h * KeptSuccessors;
    };
    scored = scored && ScoreInProcesses(histories.size(), [&](size_t h) {
        std::vector<Scored> next;
        for (size_t i = 0; i < candidates && order >= 2; ++i) {
            int32 used = 0;
            const int32 score = ngram_bg_score(model, words[i].id, histories[h], &used);
            if (used == 2) next.push_back({words[i].id, probability(score)});
        }
        std::sort(next.begin(), next.end(), MoreLikely);
        if (next.size() > KeptSuccessors) next.resize(KeptSuccessors);
        std::copy(next.begin(), next.end(), successorsOf(h));
        *successorCount(h) = next.size();
    });
    for (size_t h = 0; scored && h < histories.size(); ++h) {
        const int32 history = histories[h];
        for (size_t rank = 0; rank < *successorCount(h); ++rank) {
            const Scored& n = successorsOf(h)[rank];
            AddModelBigram(ngram_word(model, history), ngram_word(model, n.id), n.p, p1[n.id]);
            pairs.push_back({history, n.id, (history == start ? 0.05 : p1[history]) * n.p});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.joint > b.joint; });
    if (pairs.size() > TrigramPairs) pairs.resize(TrigramPairs);
    const size_t trigramCandidates = std::min(words.size(), TrigramCandidates);
    struct Third {
        int32 id;
        double p3;
        double p2;  // 0: no bigram of the pair's second word and it
    };
    SharedMemory thirds(pairs.size() * (sizeof(size_t) + KeptTrigramSuccessors * sizeof(Third)));
    scored = scored && thirds.base != MAP_FAILED;
    auto thirdCount = [&](size_t i) { return static_cast<size_t*>(thirds.base) + i; };
    auto thirdsOf = [&](size_t i) {
        return reinterpret_cast<Third*>(static_cast<size_t*>(thirds.base) + pairs.size()) + i * KeptTrigramSuccessors;
    };
    scored = scored && ScoreInProcesses(pairs.size(), [&](size_t i) {
        const Pair& pair = pairs[i];
        std::vector<Scored> next;
        for (size_t c = 0; c < trigramCandidates && order >= 3; ++c) {
            int32 used = 0;
            const int32 score = ngram_tg_score(model, words[c].id, pair.second, pair.first, &used);
            if (used == 3) next.push_back({words[c].id, probability(score)});
        }
        std::sort(next.begin(), next.end(), MoreLikely);
        if (next.size() > KeptTrigramSuccessors) next.resize(KeptTrigramSuccessors);
        for (size_t rank = 0; rank < next.size(); ++rank) {
            int32 used = 0;
            const double bigram = probability(ngram_bg_score(model, next[rank].id, pair.second, &used));
            thirdsOf(i)[rank] = {next[rank].id, next[rank].p, used == 2 ? bigram : 0};
        }
        *thirdCount(i) = next.size();
    });
    for (size_t i = 0; scored && i < pairs.size(); ++i) {
        for (size_t rank = 0; rank < *thirdCount(i); ++rank) {
            const Third& n = thirdsOf(i)[rank];
            AddModelTrigram(ngram_word(model, pairs[i].first), ngram_word(model, pairs[i].second),
                            ngram_word(model, n.id), n.p3, n.p2, p1[n.id]);
        }
    }
    ngram_model_free(model);
    logmath_free(logs);
    if (!scored) {
        AbandonModelBuild();
        problem = file + " could not be read";
        return false;
    }
    built = built && FinishModelBuild(source);
    if (!built) {
        AbandonModelBuild();
        problem = WordStoreProblem();
    }
    return built;
}

}  // namespace

namespace {

// Starts the child process that reads the package's file and writes the
// model: a damaged file that makes the reader fail (it trusts the file's
// sizes) stops the child, never the keyboard, and the reader's memory (the
// whole n-gram file) goes with it. False, with `problem`, when it cannot.
bool StartBuild(const std::string& file, Builder& builder, std::string& problem) {
    ModelSource source;
    if (!SourceOf(file, source)) {
        problem = "cannot read " + file;
        return false;
    }
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        problem = std::string("cannot build the model: ") + std::strerror(errno);
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // The reader's own reports of a file it cannot take stay out of the user's terminal.
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        std::string why;
        const bool built = BuildFromPackage(file, source, why);
        if (!built && write(channel[1], why.data(), why.size()) < 0) why.clear();
        _exit(built ? 0 : 1);
    }
    close(channel[1]);
    if (child < 0) {
        close(channel[0]);
        problem = std::string("cannot build the model: ") + std::strerror(errno);
        return false;
    }
    builder = {child, channel[0], file};
    return true;
}

// 1 when the build started by StartBuild put the model in place, -1 (with
// `problem`) when it failed, 0 while it runs and `wait` is false.
int FinishBuild(Builder& builder, bool wait, std::string& problem) {
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(builder.child, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (waited == 0) return 0;
    // The child is gone: what it said of a failure is all in the pipe.
    std::string why;
    char buffer[256];
    for (ssize_t n; (n = read(builder.channel, buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            why.append(buffer, static_cast<size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(builder.channel);
    const std::string file = builder.file;
    builder = Builder{};
    // Where the host reaps its children itself the status is lost: the child
    // said nothing of a failure, and the caller opens the model to see.
    if (waited < 0 && why.empty()) return 1;
    if (waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return 1;
    RemoveLeftoverModelBuilds();
    problem = why.empty() ? file + " could not be read" : why;
    return -1;
}

// Takes the model the finished build left, or says why there is none.
ModelState TakeBuiltModel(int finished, const LanguageModel& language, const std::string& problem) {
    ModelSource source;
    const int opened = finished == 1 && SourceOf(language.file, source) ? OpenWordModel(source) : 0;
    if (opened != 1 && !Said) Say("tapora: word completion cannot make its language model: " + problem);
    return opened == 1 ? ModelState::Ready : ModelState::Failed;
}

}  // namespace

bool BuildWordModel(const std::string& file, std::string& problem) {
    Builder builder;
    return StartBuild(file, builder, problem) && FinishBuild(builder, true, problem) == 1;
}

ModelState PrepareWordModel(bool wait) {
    const std::string root = DeviceRoot();
    if (Found.root == root && Found.state != ModelState::Building) return Found.state;
    const LanguageModel language = ChosenLanguageModel();
    std::string problem;
    if (Found.root == root) {
        // A build of this device root is running: taken when it is done.
        const int finished = FinishBuild(Found.builder, wait, problem);
        if (finished != 0) Found.state = TakeBuiltModel(finished, language, problem);
        return Found.state;
    }
    if (Found.builder.child > 0) FinishBuild(Found.builder, true, problem);  // another root's: let it end
    Found = {root, ModelState::Failed, {}};
    ModelSource source;
    if (!SourceOf(language.file, source)) {
        CloseWordModel();
        Found.state = ModelState::Missing;
        if (!Said) {
            Say(std::string("tapora: word completion offers only your own words: install the package ") +
                language.package + " for its " + language.language + " language model");
        }
        return Found.state;
    }
    const int opened = OpenWordModel(source);
    if (opened == 1) {
        Found.state = ModelState::Ready;
        return Found.state;
    }
    // Refused (damaged) or out of date: made again from the package.
    if (opened < 0) RemoveWordModel();
    if (!StartBuild(language.file, Found.builder, problem)) {
        Found.state = TakeBuiltModel(-1, language, problem);
        return Found.state;
    }
    Found.state = ModelState::Building;
    if (!wait) return Found.state;
    Found.state = TakeBuiltModel(FinishBuild(Found.builder, true, problem), language, problem);
    return Found.state;
}

void ForgetWordModelState() {
    std::string problem;
    if (Found.builder.child > 0) FinishBuild(Found.builder, true, problem);
    Found = Prepared{};
    Said = false;
    CloseWordModel();
}
