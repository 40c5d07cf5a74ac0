#include "platform/word_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/device_paths.h"
#include "platform/sqlite_database.h"

namespace {

constexpr const char* ModelFileName = "wordmodel.sqlite3";
constexpr const char* LearntFileName = "words.sqlite3";
// The model's own layout number, in its user_version: another one is rebuilt.
constexpr int ModelLayout = 1;

// The longest prefix that the model's table of top words answers; longer
// prefixes read the range of their words, which is short by then.
constexpr int TopPrefixUnits = 3;
constexpr int TopsPerPrefix = 8;

// Above every UTF-8 sequence: the end of a prefix's range.
constexpr const char* RangeEnd = "\xF4\x8F\xBF\xBF";

const char* const ModelSchema =
    "CREATE TABLE model_source(path TEXT NOT NULL, size INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " unigrams INTEGER NOT NULL, bigrams INTEGER NOT NULL, trigrams INTEGER NOT NULL);"
    "CREATE TABLE unigrams(word TEXT PRIMARY KEY, p1 REAL NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE prefix_tops(prefix TEXT NOT NULL, rank INTEGER NOT NULL, word TEXT NOT NULL, p1 REAL NOT NULL,"
    " PRIMARY KEY(prefix, rank)) WITHOUT ROWID;"
    "CREATE TABLE bigrams(history TEXT NOT NULL, word TEXT NOT NULL, p2 REAL NOT NULL, p1 REAL NOT NULL,"
    " rank INTEGER NOT NULL, PRIMARY KEY(history, word)) WITHOUT ROWID;"
    "CREATE TABLE trigrams(history1 TEXT NOT NULL, history2 TEXT NOT NULL, word TEXT NOT NULL, p3 REAL NOT NULL,"
    " p2 REAL NOT NULL, p1 REAL NOT NULL, rank INTEGER NOT NULL, PRIMARY KEY(history1, history2, word))"
    " WITHOUT ROWID;";
// Made after the rows are in: one sort instead of a growing index.
const char* const ModelIndexes =
    "CREATE INDEX bigram_ranks ON bigrams(history, rank);"
    "CREATE INDEX trigram_ranks ON trigrams(history1, history2, rank);";

const char* const LearntSchema =
    "CREATE TABLE IF NOT EXISTS learnt_clock(only INTEGER PRIMARY KEY CHECK (only = 0),"
    " clock INTEGER NOT NULL, total REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS learnt_unigrams(word TEXT PRIMARY KEY, count INTEGER NOT NULL,"
    " weight REAL NOT NULL, stamp INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS learnt_bigrams(history TEXT NOT NULL, word TEXT NOT NULL, count INTEGER NOT NULL,"
    " weight REAL NOT NULL, stamp INTEGER NOT NULL, PRIMARY KEY(history, word)) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS learnt_trigrams(history1 TEXT NOT NULL, history2 TEXT NOT NULL,"
    " word TEXT NOT NULL, count INTEGER NOT NULL, weight REAL NOT NULL, stamp INTEGER NOT NULL,"
    " PRIMARY KEY(history1, history2, word)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS learnt_bigram_words ON learnt_bigrams(word);"
    "CREATE INDEX IF NOT EXISTS learnt_trigram_seconds ON learnt_trigrams(history2);"
    "CREATE INDEX IF NOT EXISTS learnt_trigram_words ON learnt_trigrams(word);";
const LayoutMigration LearntMigrations[] = {{0, 1, nullptr}};
const StoreLayout LearntLayout = {1, LearntSchema, 1, 1, nullptr, LearntMigrations, 1, nullptr, nullptr};

sqlite3* LearntStore() { return DeviceDatabase(LearntFileName, &LearntLayout); }

// The model's connection (read-only once built) and the file it reads, so
// that a new device root opens its own; the build's connection while one
// runs, with its statements. Touched only by the typing thread.
sqlite3* Model = nullptr;
std::string ModelPath;
struct Build {
    sqlite3* db = nullptr;
    sqlite3_stmt* unigram = nullptr;
    sqlite3_stmt* bigram = nullptr;
    sqlite3_stmt* trigram = nullptr;
    long long counts[3] = {};
    bool failed = false;
} Building;
std::string Problem;

// The model's look-ups, prepared once per connection.
enum ModelQuery { TrigramRange, TrigramNext, BigramRange, BigramNext, PrefixTops, UnigramRange, ModelQueryCount };
const char* const ModelQueries[ModelQueryCount] = {
    "SELECT word, p3, p2, p1 FROM trigrams WHERE history1 = ?1 AND history2 = ?2 AND word >= ?3 AND word < ?4"
    " ORDER BY p3 DESC LIMIT ?5",
    "SELECT word, p3, p2, p1 FROM trigrams WHERE history1 = ?1 AND history2 = ?2 ORDER BY rank LIMIT ?5",
    "SELECT word, 0, p2, p1 FROM bigrams WHERE history = ?2 AND word >= ?3 AND word < ?4 ORDER BY p2 DESC LIMIT ?5",
    "SELECT word, 0, p2, p1 FROM bigrams WHERE history = ?2 ORDER BY rank LIMIT ?5",
    "SELECT word, 0, 0, p1 FROM prefix_tops WHERE prefix = ?3 ORDER BY rank LIMIT ?5",
    "SELECT word, 0, 0, p1 FROM unigrams WHERE word >= ?3 AND word < ?4 ORDER BY p1 DESC LIMIT ?5",
};
sqlite3_stmt* ModelStatements[ModelQueryCount] = {};

std::string ModelFile() { return DeviceRoot() + "/" + ModelFileName; }
// Each process builds in a file of its own, named by its process id, so
// that two first uses at once never write the same file.
constexpr const char* BuildSuffix = ".new-";
std::string BuildFile() { return ModelFile() + BuildSuffix + std::to_string(getpid()); }

}  // namespace

void RemoveLeftoverModelBuilds() {
    const std::string prefix = std::string(ModelFileName) + BuildSuffix;
    DIR* folder = opendir(DeviceRoot().c_str());
    if (!folder) return;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind(prefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::remove((DeviceRoot() + "/" + name).c_str());
    }
    closedir(folder);
}

namespace {

void Bind(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

void NoteProblem(sqlite3* db, const std::string& what) {
    Problem = what + (db ? std::string(": ") + sqlite3_errmsg(db) : std::string());
}

void FinishStatements() {
    for (sqlite3_stmt* s : {Building.unigram, Building.bigram, Building.trigram}) sqlite3_finalize(s);
    Building.unigram = Building.bigram = Building.trigram = nullptr;
}

void StepRow(sqlite3_stmt* s, int kind) {
    if (Building.failed) return;
    if (sqlite3_step(s) != SQLITE_DONE) {
        NoteProblem(Building.db, "cannot write the word model");
        Building.failed = true;
    }
    sqlite3_reset(s);
    ++Building.counts[kind];
}

bool SyncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// The top words of every prefix up to TopPrefixUnits units, from the
// unigrams, most likely first: one range read per prefix at look-up time.
bool FillPrefixTops(sqlite3* db) {
    return ExecuteSql(db,
                      "WITH RECURSIVE lengths(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM lengths WHERE n < 3),"
                      " prefixed AS (SELECT substr(word, 1, n) AS prefix, word, p1 FROM unigrams, lengths"
                      "  WHERE length(word) > n),"
                      " ranked AS (SELECT prefix, word, p1,"
                      "  row_number() OVER (PARTITION BY prefix ORDER BY p1 DESC, word) - 1 AS rank FROM prefixed)"
                      " INSERT INTO prefix_tops SELECT prefix, rank, word, p1 FROM ranked WHERE rank < 8");
}
static_assert(TopPrefixUnits == 3 && TopsPerPrefix == 8, "FillPrefixTops writes both numbers");

std::pair<std::string, std::string> Range(const std::string& prefix) { return {prefix, prefix + RangeEnd}; }

}  // namespace

bool BeginModelBuild() {
    AbandonModelBuild();
    if (!EnsureDeviceRoot()) {
        Problem = "cannot make the device root " + DeviceRoot();
        return false;
    }
    RemoveLeftoverModelBuilds();
    const std::string path = BuildFile();
    std::remove(path.c_str());
    if (sqlite3_open_v2(path.c_str(), &Building.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        NoteProblem(Building.db, "cannot make " + path);
        AbandonModelBuild();
        return false;
    }
    // A file nobody reads until it is renamed: no journal, no syncs until the end.
    if (!ExecuteSql(Building.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN") ||
        !ExecuteSql(Building.db, ModelSchema) ||
        sqlite3_prepare_v2(Building.db, "INSERT INTO unigrams VALUES (?1, ?2)", -1, &Building.unigram, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(Building.db, "INSERT INTO bigrams VALUES (?1, ?2, ?3, ?4, ?5)", -1, &Building.bigram,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(Building.db, "INSERT INTO trigrams VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1,
                           &Building.trigram, nullptr) != SQLITE_OK) {
        NoteProblem(Building.db, "cannot make the word model");
        AbandonModelBuild();
        return false;
    }
    return true;
}

void AddModelUnigram(const std::string& word, double p1) {
    if (!Building.unigram) return;
    Bind(Building.unigram, 1, word);
    sqlite3_bind_double(Building.unigram, 2, p1);
    StepRow(Building.unigram, 0);
}

void AddModelBigram(const std::string& history, const std::string& word, double p2, double p1, int rank) {
    if (!Building.bigram) return;
    Bind(Building.bigram, 1, history);
    Bind(Building.bigram, 2, word);
    sqlite3_bind_double(Building.bigram, 3, p2);
    sqlite3_bind_double(Building.bigram, 4, p1);
    sqlite3_bind_int(Building.bigram, 5, rank);
    StepRow(Building.bigram, 1);
}

void AddModelTrigram(const std::string& history1, const std::string& history2, const std::string& word, double p3,
                     double p2, double p1, int rank) {
    if (!Building.trigram) return;
    Bind(Building.trigram, 1, history1);
    Bind(Building.trigram, 2, history2);
    Bind(Building.trigram, 3, word);
    sqlite3_bind_double(Building.trigram, 4, p3);
    sqlite3_bind_double(Building.trigram, 5, p2);
    sqlite3_bind_double(Building.trigram, 6, p1);
    sqlite3_bind_int(Building.trigram, 7, rank);
    StepRow(Building.trigram, 2);
}

bool FinishModelBuild(const ModelSource& source) {
    if (!Building.db) return false;
    FinishStatements();
    sqlite3_stmt* s = nullptr;
    bool written = !Building.failed && FillPrefixTops(Building.db) && ExecuteSql(Building.db, ModelIndexes) &&
                   sqlite3_prepare_v2(Building.db, "INSERT INTO model_source VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1,
                                      &s, nullptr) == SQLITE_OK;
    if (written) {
        Bind(s, 1, source.path);
        sqlite3_bind_int64(s, 2, source.size);
        sqlite3_bind_int64(s, 3, source.modified);
        for (int i = 0; i < 3; ++i) sqlite3_bind_int64(s, 4 + i, Building.counts[i]);
        written = sqlite3_step(s) == SQLITE_DONE;
    }
    sqlite3_finalize(s);
    written = written && ExecuteSql(Building.db, "PRAGMA user_version=1; COMMIT");
    static_assert(ModelLayout == 1, "the build stamps the layout");
    if (!written) {
        NoteProblem(Building.db, "cannot write the word model");
        AbandonModelBuild();
        return false;
    }
    sqlite3_close(Building.db);
    Building = Build{};
    // Whole on the disk before it takes the model's name; the old one's
    // connection, if any, is closed first so that it reads the new file.
    CloseWordModel();
    const std::string built = BuildFile();
    const std::string target = ModelFile();
    if (!SyncPath(built, O_RDONLY) || std::rename(built.c_str(), target.c_str()) != 0) {
        Problem = "cannot put the word model in place as " + target;
        std::remove(built.c_str());
        return false;
    }
    SyncPath(DeviceRoot(), O_RDONLY | O_DIRECTORY);
    return true;
}

void AbandonModelBuild() {
    FinishStatements();
    if (Building.db) {
        sqlite3_close(Building.db);
        std::remove(BuildFile().c_str());
    }
    Building = Build{};
}

int OpenWordModel(const ModelSource& source) {
    const std::string path = ModelFile();
    if (Model && ModelPath != path) CloseWordModel();
    if (!Model) {
        if (access(path.c_str(), F_OK) != 0) return 0;
        // Immutable: a model file is never changed in place (a new one is
        // renamed over it), so reads need no locks and no change checks.
        std::string uri = "file:";
        for (char c : path) {
            if (c == '%' || c == '?' || c == '#') {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
                uri += escaped;
            } else {
                uri += c;
            }
        }
        uri += "?immutable=1";
        if (sqlite3_open_v2(uri.c_str(), &Model, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
            NoteProblem(Model, "cannot open " + path);
            CloseWordModel();
            return -1;
        }
        ModelPath = path;
        // Whole or refused: a truncated or overwritten file fails the check
        // (or its first read) here, before any look-up trusts it.
        int layout = 0;
        sqlite3_stmt* check = nullptr;
        bool whole = QueryNumber(Model, "PRAGMA user_version", layout) && layout == ModelLayout &&
                     sqlite3_prepare_v2(Model, "PRAGMA quick_check(1)", -1, &check, nullptr) == SQLITE_OK &&
                     sqlite3_step(check) == SQLITE_ROW && ColumnText(check, 0) == "ok";
        sqlite3_finalize(check);
        if (!whole) {
            NoteProblem(nullptr, path + " is damaged");
            CloseWordModel();
            return -1;
        }
    }
    sqlite3_stmt* s = nullptr;
    int state = -1;
    if (sqlite3_prepare_v2(Model, "SELECT path, size, modified, unigrams FROM model_source", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        state = ColumnText(s, 0) == source.path && sqlite3_column_int64(s, 1) == source.size &&
                        sqlite3_column_int64(s, 2) == source.modified && sqlite3_column_int64(s, 3) > 0
                    ? 1
                    : 0;
    }
    sqlite3_finalize(s);
    if (state != 1) CloseWordModel();
    return state;
}

void RemoveWordModel() {
    CloseWordModel();
    std::remove(ModelFile().c_str());
}

void CloseWordModel() {
    for (sqlite3_stmt*& s : ModelStatements) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    if (Model) sqlite3_close(Model);
    Model = nullptr;
    ModelPath.clear();
}

std::vector<ModelCandidate> ModelCandidates(const std::string& history1, const std::string& history2,
                                            const std::string& prefix, int limit) {
    std::vector<ModelCandidate> found;
    if (!Model || ModelPath != ModelFile()) return found;
    const auto [low, high] = Range(prefix);
    long long units = 0;  // characters, as the table of top words counts them
    for (unsigned char c : prefix) units += (c & 0xC0) != 0x80;
    std::vector<ModelQuery> queries;
    if (!history2.empty()) {
        if (!history1.empty()) queries.push_back(prefix.empty() ? TrigramNext : TrigramRange);
        queries.push_back(prefix.empty() ? BigramNext : BigramRange);
    }
    queries.push_back(units <= TopPrefixUnits ? PrefixTops : UnigramRange);
    for (ModelQuery query : queries) {
        sqlite3_stmt*& s = ModelStatements[query];
        if (!s && sqlite3_prepare_v2(Model, ModelQueries[query], -1, &s, nullptr) != SQLITE_OK) continue;
        Bind(s, 1, history1);
        Bind(s, 2, history2);
        Bind(s, 3, low);
        Bind(s, 4, high);
        sqlite3_bind_int(s, 5, limit);
        while (sqlite3_step(s) == SQLITE_ROW) {
            ModelCandidate row{ColumnText(s, 0), sqlite3_column_double(s, 1), sqlite3_column_double(s, 2),
                               sqlite3_column_double(s, 3)};
            auto same = std::find_if(found.begin(), found.end(),
                                     [&](const ModelCandidate& c) { return c.word == row.word; });
            if (same == found.end()) {
                found.push_back(row);
            } else {
                same->p3 = std::max(same->p3, row.p3);
                same->p2 = std::max(same->p2, row.p2);
            }
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    return found;
}

namespace {

// The effective weight of a learnt row: what it had at `stamp`, faded by
// every word learnt since.
double Faded(double weight, long long stamp, long long clock, double fade) {
    return weight * std::pow(fade, static_cast<double>(std::max(0LL, clock - stamp)));
}

bool ReadClock(sqlite3* db, long long& clock, double& total) {
    sqlite3_stmt* s = CachedStatement(db, "SELECT clock, total FROM learnt_clock");
    if (!s) return false;
    StatementReset reset{s};
    const int stepped = StepStatement(s);
    clock = stepped == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    total = stepped == SQLITE_ROW ? sqlite3_column_double(s, 1) : 0;
    return stepped == SQLITE_ROW || stepped == SQLITE_DONE;
}

// Adds one use to the row the key columns name, fading its weight first.
bool CountUse(sqlite3* db, const char* select, const char* upsert, const std::vector<std::string>& keys,
              long long clock, double fade) {
    double weight = 0;
    {
        sqlite3_stmt* s = CachedStatement(db, select);
        if (!s) return false;
        StatementReset reset{s};
        for (size_t i = 0; i < keys.size(); ++i) Bind(s, static_cast<int>(i) + 1, keys[i]);
        const int stepped = StepStatement(s);
        if (stepped == SQLITE_ROW) {
            weight = Faded(sqlite3_column_double(s, 0), sqlite3_column_int64(s, 1), clock, fade);
        } else if (stepped != SQLITE_DONE) {
            return false;
        }
    }
    sqlite3_stmt* s = CachedStatement(db, upsert);
    if (!s) return false;
    StatementReset reset{s};
    const int n = static_cast<int>(keys.size());
    for (int i = 0; i < n; ++i) Bind(s, i + 1, keys[i]);
    sqlite3_bind_double(s, n + 1, weight + 1);
    sqlite3_bind_int64(s, n + 2, clock);
    return StepStatement(s) == SQLITE_DONE;
}

void NoteLearntProblem() {
    Problem = DatabaseProblem(LearntFileName);
    if (Problem.empty()) Problem = std::string("cannot use ") + LearntFileName;
}

}  // namespace

bool LearnWord(const std::string& history1, const std::string& history2, const std::string& word, double fade) {
    sqlite3* db = LearntStore();
    if (!db) {
        NoteLearntProblem();
        return false;
    }
    WriteTransaction transaction(db);
    long long clock = 0;
    double total = 0;
    bool counted = transaction.Started() && ReadClock(db, clock, total);
    ++clock;
    counted = counted &&
              CountUse(db, "SELECT weight, stamp FROM learnt_unigrams WHERE word = ?1",
                       "INSERT INTO learnt_unigrams VALUES (?1, 1, ?2, ?3) ON CONFLICT(word) DO UPDATE SET"
                       " count = count + 1, weight = ?2, stamp = ?3",
                       {word}, clock, fade);
    if (counted && !history2.empty()) {
        counted = CountUse(db, "SELECT weight, stamp FROM learnt_bigrams WHERE history = ?1 AND word = ?2",
                           "INSERT INTO learnt_bigrams VALUES (?1, ?2, 1, ?3, ?4) ON CONFLICT(history, word) DO UPDATE"
                           " SET count = count + 1, weight = ?3, stamp = ?4",
                           {history2, word}, clock, fade);
    }
    if (counted && !history1.empty() && !history2.empty()) {
        counted = CountUse(db,
                           "SELECT weight, stamp FROM learnt_trigrams WHERE history1 = ?1 AND history2 = ?2 AND"
                           " word = ?3",
                           "INSERT INTO learnt_trigrams VALUES (?1, ?2, ?3, 1, ?4, ?5) ON CONFLICT(history1, history2,"
                           " word) DO UPDATE SET count = count + 1, weight = ?4, stamp = ?5",
                           {history1, history2, word}, clock, fade);
    }
    if (counted) {
        sqlite3_stmt* s = CachedStatement(db, "INSERT OR REPLACE INTO learnt_clock VALUES (0, ?1, ?2)");
        counted = s != nullptr;
        if (s) {
            StatementReset reset{s};
            sqlite3_bind_int64(s, 1, clock);
            sqlite3_bind_double(s, 2, total * fade + 1);
            counted = StepStatement(s) == SQLITE_DONE;
        }
    }
    if (!counted || !transaction.Commit()) {
        NoteLearntProblem();
        return false;
    }
    return true;
}

std::vector<LearntCandidate> LearntCandidates(const std::string& history1, const std::string& history2,
                                              const std::string& prefix, int limit, double fade,
                                              LearntContext& context) {
    std::vector<LearntCandidate> found;
    context = LearntContext{};
    sqlite3* db = LearntStore();
    if (!db) return found;
    ReadTransaction snapshot(db);
    long long clock = 0;
    double total = 0;
    if (!ReadClock(db, clock, total) || clock == 0) return found;
    context.total = total;
    const auto [low, high] = Range(prefix);
    // Each order's rows that begin with the prefix; a word alone only where
    // a prefix narrows them (after a boundary the context alone guesses).
    struct Order {
        const char* sql;
        std::vector<std::string> keys;
        double LearntCandidate::*weight;
    };
    std::vector<Order> orders;
    if (!history1.empty() && !history2.empty()) {
        orders.push_back({"SELECT word, weight, stamp FROM learnt_trigrams WHERE history1 = ?1 AND history2 = ?2"
                          " AND word >= ?3 AND word < ?4",
                          {history1, history2, low, high}, &LearntCandidate::w3});
    }
    if (!history2.empty()) {
        orders.push_back({"SELECT word, weight, stamp FROM learnt_bigrams WHERE history = ?1 AND word >= ?2 AND"
                          " word < ?3",
                          {history2, low, high}, &LearntCandidate::w2});
    }
    if (!prefix.empty()) {
        orders.push_back({"SELECT word, weight, stamp FROM learnt_unigrams WHERE word >= ?1 AND word < ?2",
                          {low, high}, &LearntCandidate::w1});
    }
    std::vector<double LearntCandidate::*> complete;
    for (const Order& order : orders) {
        sqlite3_stmt* s = CachedStatement(db, order.sql);
        if (!s) continue;
        StatementReset reset{s};
        for (size_t i = 0; i < order.keys.size(); ++i) Bind(s, static_cast<int>(i) + 1, order.keys[i]);
        std::vector<LearntCandidate> rows;
        while (StepStatement(s) == SQLITE_ROW) {
            LearntCandidate row;
            row.word = ColumnText(s, 0);
            row.*order.weight = Faded(sqlite3_column_double(s, 1), sqlite3_column_int64(s, 2), clock, fade);
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end(), [&](const LearntCandidate& a, const LearntCandidate& b) {
            return a.*order.weight > b.*order.weight;
        });
        // An order that gave fewer rows than the limit gave every one it has.
        if (rows.size() < static_cast<size_t>(limit)) complete.push_back(order.weight);
        if (rows.size() > static_cast<size_t>(limit)) rows.resize(limit);
        for (const LearntCandidate& row : rows) {
            auto same = std::find_if(found.begin(), found.end(),
                                     [&](const LearntCandidate& c) { return c.word == row.word; });
            if (same == found.end()) {
                found.push_back(row);
            } else {
                (*same).*order.weight = row.*order.weight;
            }
        }
    }
    // The lower orders' weights of every candidate, and the context's own.
    auto weightOf = [&](const char* sql, const std::vector<std::string>& keys) {
        sqlite3_stmt* s = CachedStatement(db, sql);
        if (!s) return 0.0;
        StatementReset reset{s};
        for (size_t i = 0; i < keys.size(); ++i) Bind(s, static_cast<int>(i) + 1, keys[i]);
        if (StepStatement(s) != SQLITE_ROW) return 0.0;
        return Faded(sqlite3_column_double(s, 0), sqlite3_column_int64(s, 1), clock, fade);
    };
    const char* unigramWeight = "SELECT weight, stamp FROM learnt_unigrams WHERE word = ?1";
    const char* bigramWeight = "SELECT weight, stamp FROM learnt_bigrams WHERE history = ?1 AND word = ?2";
    auto known = [&](double LearntCandidate::*weight) {
        return std::find(complete.begin(), complete.end(), weight) != complete.end();
    };
    for (LearntCandidate& c : found) {
        if (c.w1 == 0 && !known(&LearntCandidate::w1)) c.w1 = weightOf(unigramWeight, {c.word});
        if (c.w2 == 0 && !history2.empty() && !known(&LearntCandidate::w2))
            c.w2 = weightOf(bigramWeight, {history2, c.word});
    }
    if (!history2.empty()) context.history2 = weightOf(unigramWeight, {history2});
    if (!history1.empty() && !history2.empty()) context.pair = weightOf(bigramWeight, {history1, history2});
    return found;
}

bool ListLearntWords(std::vector<LearntWord>& words) {
    words.clear();
    sqlite3* db = LearntStore();
    if (!db) {
        NoteLearntProblem();
        return false;
    }
    sqlite3_stmt* s = CachedStatement(db, "SELECT word, count, stamp FROM learnt_unigrams ORDER BY count DESC, word");
    if (!s) {
        NoteLearntProblem();
        return false;
    }
    StatementReset reset{s};
    int stepped = 0;
    while ((stepped = StepStatement(s)) == SQLITE_ROW) {
        words.push_back({ColumnText(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)});
    }
    if (stepped != SQLITE_DONE) NoteLearntProblem();
    return stepped == SQLITE_DONE;
}

long long ForgetLearntWord(const std::string& word) {
    sqlite3* db = LearntStore();
    if (!db) {
        NoteLearntProblem();
        return -1;
    }
    WriteTransaction transaction(db);
    long long uses = 0;
    bool done = transaction.Started();
    if (done) {
        sqlite3_stmt* s = CachedStatement(db, "SELECT count FROM learnt_unigrams WHERE word = ?1");
        done = s != nullptr;
        if (s) {
            StatementReset reset{s};
            Bind(s, 1, word);
            const int stepped = StepStatement(s);
            if (stepped == SQLITE_ROW) uses = sqlite3_column_int64(s, 0);
            done = stepped == SQLITE_ROW || stepped == SQLITE_DONE;
        }
    }
    for (const char* sql : {"DELETE FROM learnt_unigrams WHERE word = ?1",
                            "DELETE FROM learnt_bigrams WHERE history = ?1 OR word = ?1",
                            "DELETE FROM learnt_trigrams WHERE history1 = ?1 OR history2 = ?1 OR word = ?1"}) {
        if (!done) break;
        sqlite3_stmt* s = CachedStatement(db, sql);
        done = s != nullptr;
        if (!s) break;
        StatementReset reset{s};
        Bind(s, 1, word);
        done = StepStatement(s) == SQLITE_DONE;
    }
    if (!done || !transaction.Commit()) {
        NoteLearntProblem();
        return -1;
    }
    return uses;
}

bool ClearLearntWords() {
    sqlite3* db = LearntStore();
    if (!db) {
        NoteLearntProblem();
        return false;
    }
    WriteTransaction transaction(db);
    const bool cleared = transaction.Started() &&
                         ExecuteSql(db,
                                    "DELETE FROM learnt_unigrams; DELETE FROM learnt_bigrams;"
                                    " DELETE FROM learnt_trigrams; DELETE FROM learnt_clock") &&
                         transaction.Commit();
    if (!cleared) NoteLearntProblem();
    return cleared;
}

std::string WordStoreProblem() { return Problem; }
