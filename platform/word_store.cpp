#include "platform/word_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <utility>

#include "platform/device_paths.h"
#include "platform/sqlite_database.h"

namespace {

constexpr const char* ModelFileName = "wordmodel.sqlite3";
constexpr const char* LearntFileName = "words.sqlite3";
// The model's own layout number, in its user_version: another one is rebuilt.
constexpr int ModelLayout = 2;

// The longest prefix that the model's table of top words answers; longer
// prefixes read the range of their words, which is short by then.
constexpr int TopPrefixUnits = 3;
constexpr size_t TopsPerPrefix = 8;
constexpr size_t RangeTops = 12;

// Above every UTF-8 sequence: the end of a prefix's range.
constexpr const char* RangeEnd = "\xF4\x8F\xBF\xBF";

const char* const ModelSchema =
    "CREATE TABLE model_source(path TEXT NOT NULL, size INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " unigrams INTEGER NOT NULL, bigrams INTEGER NOT NULL, trigrams INTEGER NOT NULL);"
    "CREATE TABLE unigrams(word TEXT PRIMARY KEY, p1 REAL NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE prefix_tops(prefix TEXT PRIMARY KEY, words BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE bigram_lists(history TEXT PRIMARY KEY, successors BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE trigram_lists(history1 TEXT NOT NULL, history2 TEXT NOT NULL, successors BLOB NOT NULL,"
    " PRIMARY KEY(history1, history2)) WITHOUT ROWID;";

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
// runs, with the rows it gathers. Touched only by the typing thread.
sqlite3* Model = nullptr;
std::string ModelPath;

// A successor list as stored (one blob per history): the number of entries
// (u32), their offsets in the order of their words (u32 each), then the
// entries in the order of their likelihood, each the word's length (u8), its
// bytes and `Figures` probabilities (doubles, most specific first). One read
// at a word boundary brings the whole list; each character then narrows it
// in memory. The file is built on the machine that reads it: native order.
struct Successor {
    std::string word;
    double p[3] = {};
};
struct Build {
    sqlite3* db = nullptr;
    std::vector<std::pair<std::string, double>> unigrams;
    std::map<std::string, std::vector<Successor>> bigrams;
    std::map<std::pair<std::string, std::string>, std::vector<Successor>> trigrams;
    long long counts[3] = {};
    bool failed = false;
} Building;
std::string Problem;

// The lists of the last context looked up, kept while it stays the context:
// the blobs as SQLite holds them for their statements, which stay on their
// rows until the context changes (the model is immutable: no lock is held).
struct ContextLists {
    bool read = false;
    std::string history1, history2;
    std::string_view bigrams, trigrams;  // empty where none is stored
} Context;

// The model's look-ups, prepared once per connection.
enum ModelQuery { BigramList, TrigramList, PrefixTops, UnigramRange, ModelQueryCount };
const char* const ModelQueries[ModelQueryCount] = {
    "SELECT successors FROM bigram_lists WHERE history = ?1",
    "SELECT successors FROM trigram_lists WHERE history1 = ?1 AND history2 = ?2",
    "SELECT words FROM prefix_tops WHERE prefix = ?1",
    "SELECT word, p1 FROM unigrams WHERE word >= ?1 AND word < ?2 ORDER BY p1 DESC, word LIMIT ?3",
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

bool SyncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

std::pair<std::string, std::string> Range(const std::string& prefix) { return {prefix, prefix + RangeEnd}; }

size_t Units(std::string_view text) {
    size_t units = 0;  // characters, as SQLite's length() counts them
    for (unsigned char c : text) units += (c & 0xC0) != 0x80;
    return units;
}

// The bytes of the first `units` characters of `word`; npos when it is shorter.
size_t PrefixBytes(std::string_view word, size_t units) {
    size_t bytes = 0;
    for (size_t seen = 0; seen < units; ++seen) {
        if (bytes == word.size()) return std::string_view::npos;
        ++bytes;
        while (bytes < word.size() && (static_cast<unsigned char>(word[bytes]) & 0xC0) == 0x80) ++bytes;
    }
    return bytes;
}

void PutWord(std::string& blob, const std::string& word) {
    blob += static_cast<char>(word.size());
    blob += word;
}

void PutNumber(std::string& blob, double number) {
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    blob.append(bytes, sizeof bytes);
}

void PutCount(std::string& blob, uint32_t number) {
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    blob.append(bytes, sizeof bytes);
}

// A history's successors, in the order they came (most likely first), as
// one list blob with `figures` probabilities an entry.
std::string ListBlob(const std::vector<Successor>& successors, int figures) {
    std::vector<uint32_t> byWord(successors.size());
    std::string entries;
    for (size_t i = 0; i < successors.size(); ++i) {
        byWord[i] = static_cast<uint32_t>(4 + 4 * successors.size() + entries.size());
        PutWord(entries, successors[i].word);
        for (int f = 0; f < figures; ++f) PutNumber(entries, successors[i].p[f]);
    }
    std::vector<size_t> order(successors.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return successors[a].word < successors[b].word; });
    std::string blob;
    PutCount(blob, static_cast<uint32_t>(successors.size()));
    for (size_t i : order) PutCount(blob, byWord[i]);
    return blob + entries;
}

bool StepOrFail(sqlite3_stmt* s) {
    const bool done = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return done;
}

// The top words of prefixes, most likely first, so that a look-up reads one
// row: for every prefix of up to TopPrefixUnits characters its words longer
// than it (TopsPerPrefix of them); for a longer prefix whose range holds more
// than RangeTops words (itself included), that many. A longer prefix with
// fewer reads its range, which is that short.
bool WritePrefixTops(sqlite3* db, const std::vector<std::pair<std::string, double>>& unigrams) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO prefix_tops VALUES (?1, ?2)", -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return false;
    }
    auto likelier = [&](size_t a, size_t b) {
        return unigrams[a].second > unigrams[b].second ||
               (unigrams[a].second == unigrams[b].second && unigrams[a].first < unigrams[b].first);
    };
    bool written = true;
    std::vector<size_t> group;
    for (size_t units = 0; written; ++units) {
        const bool short_ = units <= static_cast<size_t>(TopPrefixUnits);
        const size_t keep = short_ ? TopsPerPrefix : RangeTops;
        bool any = false;
        std::string_view key;
        auto flush = [&] {
            if (group.empty() || (!short_ && group.size() <= RangeTops)) return;
            const size_t n = std::min(keep, group.size());
            std::partial_sort(group.begin(), group.begin() + static_cast<long>(n), group.end(), likelier);
            std::string blob;
            for (size_t i = 0; i < n; ++i) {
                PutWord(blob, unigrams[group[i]].first);
                PutNumber(blob, unigrams[group[i]].second);
            }
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(s, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
            written = written && StepOrFail(s);
        };
        group.clear();
        for (size_t i = 0; i < unigrams.size(); ++i) {
            const std::string_view word = unigrams[i].first;
            const size_t bytes = PrefixBytes(word, units);
            if (bytes == std::string_view::npos || (short_ && bytes == word.size())) continue;
            any = true;
            if (group.empty() || word.substr(0, bytes) != key) {
                flush();
                group.clear();
                key = word.substr(0, bytes);
            }
            group.push_back(i);
        }
        flush();
        if (!any) break;
    }
    sqlite3_finalize(s);
    return written;
}

// Writes the gathered rows, each table in the order of its key: the b-trees
// grow at their ends.
bool WriteModelRows() {
    sqlite3* db = Building.db;
    std::sort(Building.unigrams.begin(), Building.unigrams.end());
    sqlite3_stmt* unigram = nullptr;
    sqlite3_stmt* bigram = nullptr;
    sqlite3_stmt* trigram = nullptr;
    bool written =
        sqlite3_prepare_v2(db, "INSERT INTO unigrams VALUES (?1, ?2)", -1, &unigram, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "INSERT INTO bigram_lists VALUES (?1, ?2)", -1, &bigram, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "INSERT INTO trigram_lists VALUES (?1, ?2, ?3)", -1, &trigram, nullptr) ==
            SQLITE_OK;
    for (size_t i = 0; written && i < Building.unigrams.size(); ++i) {
        // A word given twice keeps its first figure, as the table's key would.
        if (i > 0 && Building.unigrams[i].first == Building.unigrams[i - 1].first) continue;
        Bind(unigram, 1, Building.unigrams[i].first);
        sqlite3_bind_double(unigram, 2, Building.unigrams[i].second);
        written = StepOrFail(unigram);
    }
    for (auto it = Building.bigrams.begin(); written && it != Building.bigrams.end(); ++it) {
        Bind(bigram, 1, it->first);
        const std::string blob = ListBlob(it->second, 2);
        sqlite3_bind_blob(bigram, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        written = StepOrFail(bigram);
    }
    for (auto it = Building.trigrams.begin(); written && it != Building.trigrams.end(); ++it) {
        Bind(trigram, 1, it->first.first);
        Bind(trigram, 2, it->first.second);
        const std::string blob = ListBlob(it->second, 3);
        sqlite3_bind_blob(trigram, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
        written = StepOrFail(trigram);
    }
    for (sqlite3_stmt* s : {unigram, bigram, trigram}) sqlite3_finalize(s);
    return written && WritePrefixTops(db, Building.unigrams);
}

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
    if (!ExecuteSql(Building.db, "PRAGMA page_size=65536; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN") ||
        !ExecuteSql(Building.db, ModelSchema)) {
        NoteProblem(Building.db, "cannot make the word model");
        AbandonModelBuild();
        return false;
    }
    return true;
}

void AddModelUnigram(const std::string& word, double p1) {
    if (!Building.db || word.empty() || word.size() > 255) return;
    Building.unigrams.emplace_back(word, p1);
    ++Building.counts[0];
}

void AddModelBigram(const std::string& history, const std::string& word, double p2, double p1) {
    if (!Building.db || word.empty() || word.size() > 255) return;
    Building.bigrams[history].push_back({word, {p2, p1, 0}});
    ++Building.counts[1];
}

void AddModelTrigram(const std::string& history1, const std::string& history2, const std::string& word, double p3,
                     double p2, double p1) {
    if (!Building.db || word.empty() || word.size() > 255) return;
    Building.trigrams[{history1, history2}].push_back({word, {p3, p2, p1}});
    ++Building.counts[2];
}

bool FinishModelBuild(const ModelSource& source) {
    if (!Building.db) return false;
    sqlite3_stmt* s = nullptr;
    bool written = !Building.failed && WriteModelRows() &&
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
    written = written && ExecuteSql(Building.db, "PRAGMA user_version=2; COMMIT");
    static_assert(ModelLayout == 2, "the build stamps the layout");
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
        ExecuteSql(Model, "PRAGMA mmap_size=268435456");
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
    Context = ContextLists{};
}


namespace {

uint32_t CountAt(std::string_view blob, size_t at) {
    uint32_t number = 0;
    if (at + sizeof number <= blob.size()) std::memcpy(&number, blob.data() + at, sizeof number);
    return number;
}

// The entries of a list blob; a count its blob cannot hold reads as none.
uint32_t ListSize(std::string_view blob) {
    const uint32_t count = CountAt(blob, 0);
    return 4 + 4ULL * count <= blob.size() ? count : 0;
}

// The entry at `at`: its word, its figures, and where the next one starts;
// false when the blob ends first (a damaged file reads as fewer rows).
bool EntryAt(std::string_view blob, size_t at, int figures, std::string_view& word, double* p, size_t& next) {
    if (at >= blob.size()) return false;
    const size_t length = static_cast<unsigned char>(blob[at]);
    const size_t end = at + 1 + length + sizeof(double) * static_cast<size_t>(figures);
    if (end > blob.size()) return false;
    word = blob.substr(at + 1, length);
    std::memcpy(p, blob.data() + at + 1 + length, sizeof(double) * static_cast<size_t>(figures));
    next = end;
    return true;
}

std::string_view WordAt(std::string_view blob, size_t at) {
    std::string_view word;
    double p[3];
    size_t next = 0;
    return EntryAt(blob, at, 0, word, p, next) ? word : std::string_view();
}

void AddCandidate(std::vector<ModelCandidate>& found, std::string_view word, double p3, double p2, double p1) {
    auto same = std::find_if(found.begin(), found.end(), [&](const ModelCandidate& c) { return c.word == word; });
    if (same == found.end()) {
        found.push_back({std::string(word), p3, p2, p1});
    } else {
        same->p3 = std::max(same->p3, p3);
        same->p2 = std::max(same->p2, p2);
    }
}

// Up to `limit` entries of a list beginning with `prefix`, most likely first:
// the list's first ones for an empty prefix, else the range of its words
// found in their order, taken in the order of the entries.
void ListCandidates(std::string_view blob, int figures, const std::string& prefix, int limit,
                    std::vector<ModelCandidate>& found) {
    const uint32_t count = ListSize(blob);
    std::vector<size_t> taken;
    if (prefix.empty()) {
        size_t at = 4 + 4ULL * count;
        for (uint32_t i = 0; i < count && static_cast<int>(taken.size()) < limit; ++i) {
            std::string_view word;
            double p[3];
            size_t next = 0;
            if (!EntryAt(blob, at, figures, word, p, next)) break;
            taken.push_back(at);
            at = next;
        }
    } else {
        const auto [low, high] = Range(prefix);
        auto firstAtOrAfter = [&](const std::string& key) {
            uint32_t lo = 0, hi = count;
            while (lo < hi) {
                const uint32_t mid = lo + (hi - lo) / 2;
                if (WordAt(blob, CountAt(blob, 4 + 4ULL * mid)) < key) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            return lo;
        };
        const uint32_t end = firstAtOrAfter(high);
        for (uint32_t i = firstAtOrAfter(low); i < end; ++i) taken.push_back(CountAt(blob, 4 + 4ULL * i));
        const size_t n = std::min(taken.size(), static_cast<size_t>(std::max(limit, 0)));
        std::partial_sort(taken.begin(), taken.begin() + static_cast<long>(n), taken.end());
        taken.resize(n);
    }
    for (size_t at : taken) {
        std::string_view word;
        double p[3] = {};
        size_t next = 0;
        if (!EntryAt(blob, at, figures, word, p, next) || word.empty()) continue;
        if (figures == 3) {
            AddCandidate(found, word, p[0], p[1], p[2]);
        } else {
            AddCandidate(found, word, 0, p[0], p[1]);
        }
    }
}

sqlite3_stmt* ModelStatement(ModelQuery query) {
    sqlite3_stmt*& s = ModelStatements[query];
    if (!s && sqlite3_prepare_v2(Model, ModelQueries[query], -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    return s;
}

// The one blob `query` finds for its keys, empty when none; valid until
// the query's statement is reset, which the next call does.
std::string_view ReadList(ModelQuery query, const std::string& key1, const std::string& key2) {
    sqlite3_stmt* s = ModelStatement(query);
    if (!s) return std::string_view();
    sqlite3_reset(s);
    Bind(s, 1, key1);
    if (query == TrigramList) Bind(s, 2, key2);
    if (sqlite3_step(s) != SQLITE_ROW) return std::string_view();
    const void* blob = sqlite3_column_blob(s, 0);
    return blob ? std::string_view(static_cast<const char*>(blob), static_cast<size_t>(sqlite3_column_bytes(s, 0)))
                : std::string_view();
}

// The words alone that begin with `prefix`: its row of top words where one
// is stored, else (a long prefix with few words) its range.
void UnigramCandidates(const std::string& prefix, int limit, std::vector<ModelCandidate>& found) {
    sqlite3_stmt* s = ModelStatement(PrefixTops);
    if (!s) return;
    Bind(s, 1, prefix);
    bool stored = false;
    if (sqlite3_step(s) == SQLITE_ROW) {
        stored = true;
        const void* data = sqlite3_column_blob(s, 0);
        const std::string_view blob =
            data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(s, 0)))
                 : std::string_view();
        size_t at = 0;
        std::string_view word;
        double p1 = 0;
        for (int n = 0; n < limit && EntryAt(blob, at, 1, word, &p1, at);) {
            if (word.empty()) continue;
            AddCandidate(found, word, 0, 0, p1);
            ++n;
        }
    }
    sqlite3_reset(s);
    if (stored || Units(prefix) <= static_cast<size_t>(TopPrefixUnits)) return;
    s = ModelStatement(UnigramRange);
    if (!s) return;
    const auto [low, high] = Range(prefix);
    Bind(s, 1, low);
    Bind(s, 2, high);
    sqlite3_bind_int(s, 3, limit);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const char* word = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (word) AddCandidate(found, word, 0, 0, sqlite3_column_double(s, 1));
    }
    sqlite3_reset(s);
}

}  // namespace

std::vector<ModelCandidate> ModelCandidates(const std::string& history1, const std::string& history2,
                                            const std::string& prefix, int limit) {
    std::vector<ModelCandidate> found;
    if (!Model || ModelPath != ModelFile()) return found;
    // The context's lists, read once while it stays the context.
    if (!Context.read || Context.history1 != history1 || Context.history2 != history2) {
        Context.read = true;
        Context.history1 = history1;
        Context.history2 = history2;
        Context.bigrams = history2.empty() ? std::string_view() : ReadList(BigramList, history2, std::string());
        Context.trigrams =
            history1.empty() || history2.empty() ? std::string_view() : ReadList(TrigramList, history1, history2);
    }
    ListCandidates(Context.trigrams, 3, prefix, limit, found);
    ListCandidates(Context.bigrams, 2, prefix, limit, found);
    UnigramCandidates(prefix, std::min(limit, static_cast<int>(RangeTops)), found);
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
              long long clock, double fade, double& counted) {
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
    counted = weight + 1;
    return StepStatement(s) == SQLITE_DONE;
}

void NoteLearntProblem() {
    Problem = DatabaseProblem(LearntFileName);
    if (Problem.empty()) Problem = std::string("cannot use ") + LearntFileName;
}

// The learnt words as last read, so that a look-up reads no store while the
// word being typed grows: every word alone, and the rows of the context. Read
// again when the context changes or a word starts and the store's data
// version says another connection (`tapora words forget` in another process,
// say) changed it; this connection's own learning updates them in place.
struct LearntRow {
    std::string word;
    double weight = 0;
    long long stamp = 0;
    double logWeight = 0;  // log(weight): rows rank by it and their stamps, without a power each
};
bool WordBefore(const LearntRow& row, const std::string& word) { return row.word < word; }

// How many words' following rows are kept at most.
constexpr size_t KeptHistories = 256;

struct LearntRows {
    sqlite3* db = nullptr;
    std::string path;
    bool read = false;
    long long version = 0;
    long long clock = 0;
    double total = 0;
    std::vector<LearntRow> unigrams;  // in the order of their words, as are the context's rows
    bool contextRead = false;
    std::string history1, history2;
    // The rows after each word a context had lately, so that frequent words
    // are read once; `bigrams` is history2's.
    std::map<std::string, std::vector<LearntRow>> afterWord;
    const std::vector<LearntRow>* bigrams = nullptr;  // null: no history2
    std::vector<LearntRow> trigrams;  // after history1 history2
    LearntRow pair;                   // the bigram history1 history2
    std::string lastPrefix;           // the prefix of the last look-up, within the context
} Learnt;

bool ReadLearntRows(sqlite3* db, const char* sql, const std::vector<std::string>& keys,
                    std::vector<LearntRow>& rows) {
    rows.clear();
    sqlite3_stmt* s = CachedStatement(db, sql);
    if (!s) return false;
    StatementReset reset{s};
    for (size_t i = 0; i < keys.size(); ++i) Bind(s, static_cast<int>(i) + 1, keys[i]);
    int stepped = 0;
    while ((stepped = StepStatement(s)) == SQLITE_ROW)
        rows.push_back({ColumnText(s, 0), sqlite3_column_double(s, 1), sqlite3_column_int64(s, 2),
                        std::log(sqlite3_column_double(s, 1))});
    return stepped == SQLITE_DONE;
}

// Brings Learnt up to date for the context, in one read transaction; false
// (and nothing kept) when the store cannot be read.
bool RefreshLearnt(sqlite3* db, const std::string& history1, const std::string& history2) {
    ReadTransaction snapshot(db);
    long long version = 0;
    {
        sqlite3_stmt* s = CachedStatement(db, "PRAGMA data_version");
        if (!s) return Learnt.read = false;
        StatementReset reset{s};
        if (StepStatement(s) != SQLITE_ROW) return Learnt.read = false;
        version = sqlite3_column_int64(s, 0);
    }
    const char* path = sqlite3_db_filename(db, "main");
    if (!Learnt.read || Learnt.db != db || Learnt.version != version || Learnt.path != (path ? path : "")) {
        Learnt = LearntRows{};
        if (!ReadClock(db, Learnt.clock, Learnt.total) ||
            !ReadLearntRows(db, "SELECT word, weight, stamp FROM learnt_unigrams ORDER BY word", {},
                            Learnt.unigrams))
            return Learnt.read = false;
        Learnt.db = db;
        Learnt.path = path ? path : "";
        Learnt.version = version;
        Learnt.read = true;
    }
    if (Learnt.contextRead && Learnt.history1 == history1 && Learnt.history2 == history2) return true;
    Learnt.contextRead = false;
    Learnt.bigrams = nullptr;
    Learnt.trigrams.clear();
    Learnt.pair = LearntRow{};
    std::vector<LearntRow> pair;
    bool read = true;
    if (!history2.empty()) {
        auto kept = Learnt.afterWord.find(history2);
        if (kept == Learnt.afterWord.end()) {
            if (Learnt.afterWord.size() >= KeptHistories) Learnt.afterWord.clear();
            std::vector<LearntRow> rows;
            read = ReadLearntRows(db, "SELECT word, weight, stamp FROM learnt_bigrams WHERE history = ?1 ORDER BY word",
                                  {history2}, rows);
            kept = Learnt.afterWord.emplace(history2, std::move(rows)).first;
        }
        Learnt.bigrams = &kept->second;
    }
    read = read &&
        (history1.empty() || history2.empty() ||
         (ReadLearntRows(db,
                         "SELECT word, weight, stamp FROM learnt_trigrams WHERE history1 = ?1 AND history2 = ?2"
                         " ORDER BY word",
                         {history1, history2}, Learnt.trigrams) &&
          ReadLearntRows(db, "SELECT word, weight, stamp FROM learnt_bigrams WHERE history = ?1 AND word = ?2",
                         {history1, history2}, pair)));
    if (!read) {
        Learnt = LearntRows{};
        return false;
    }
    if (!pair.empty()) Learnt.pair = pair[0];
    Learnt.history1 = history1;
    Learnt.history2 = history2;
    Learnt.contextRead = true;
    return true;
}

// This connection learnt `word` at `clock`: the kept rows take its new weights.
void KeepLearnt(const std::string& history1, const std::string& history2, const std::string& word,
                long long clock, double total, const double weights[3]) {
    auto put = [&](std::vector<LearntRow>& rows, double weight) {
        auto at = std::lower_bound(rows.begin(), rows.end(), word, WordBefore);
        if (at != rows.end() && at->word == word) {
            at->weight = weight;
            at->stamp = clock;
            at->logWeight = std::log(weight);
        } else {
            rows.insert(at, {word, weight, clock, std::log(weight)});
        }
    };
    put(Learnt.unigrams, weights[0]);
    if (!history2.empty()) {
        const auto kept = Learnt.afterWord.find(history2);
        if (kept != Learnt.afterWord.end()) put(kept->second, weights[1]);
    }
    if (Learnt.contextRead && !history1.empty() && Learnt.history1 == history1 && Learnt.history2 == history2)
        put(Learnt.trigrams, weights[2]);
    if (Learnt.contextRead && !history2.empty() && history2 == Learnt.history1 && word == Learnt.history2)
        Learnt.pair = {word, weights[1], clock, std::log(weights[1])};
    Learnt.clock = clock;
    Learnt.total = total;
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
    double weights[3] = {};
    bool counted = transaction.Started() && ReadClock(db, clock, total);
    const long long before = clock;
    ++clock;
    counted = counted &&
              CountUse(db, "SELECT weight, stamp FROM learnt_unigrams WHERE word = ?1",
                       "INSERT INTO learnt_unigrams VALUES (?1, 1, ?2, ?3) ON CONFLICT(word) DO UPDATE SET"
                       " count = count + 1, weight = ?2, stamp = ?3",
                       {word}, clock, fade, weights[0]);
    if (counted && !history2.empty()) {
        counted = CountUse(db, "SELECT weight, stamp FROM learnt_bigrams WHERE history = ?1 AND word = ?2",
                           "INSERT INTO learnt_bigrams VALUES (?1, ?2, 1, ?3, ?4) ON CONFLICT(history, word) DO UPDATE"
                           " SET count = count + 1, weight = ?3, stamp = ?4",
                           {history2, word}, clock, fade, weights[1]);
    }
    if (counted && !history1.empty() && !history2.empty()) {
        counted = CountUse(db,
                           "SELECT weight, stamp FROM learnt_trigrams WHERE history1 = ?1 AND history2 = ?2 AND"
                           " word = ?3",
                           "INSERT INTO learnt_trigrams VALUES (?1, ?2, ?3, 1, ?4, ?5) ON CONFLICT(history1, history2,"
                           " word) DO UPDATE SET count = count + 1, weight = ?4, stamp = ?5",
                           {history1, history2, word}, clock, fade, weights[2]);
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
        Learnt.read = false;  // whatever was written or not, read it again
        NoteLearntProblem();
        return false;
    }
    // The kept rows follow, when they were this store's as it was just before.
    if (Learnt.read && Learnt.db == db && Learnt.clock == before) {
        KeepLearnt(history1, history2, word, clock, total * fade + 1, weights);
    } else {
        Learnt.read = false;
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
    // The store is looked at again when a word starts (or the context
    // changes), never while the word being typed grows.
    const bool sameWord = Learnt.read && Learnt.contextRead && Learnt.db == db && Learnt.history1 == history1 &&
                          Learnt.history2 == history2 && prefix.size() > Learnt.lastPrefix.size() &&
                          prefix.compare(0, Learnt.lastPrefix.size(), Learnt.lastPrefix) == 0;
    if (!sameWord && !RefreshLearnt(db, history1, history2)) return found;
    Learnt.lastPrefix = prefix;
    const long long clock = Learnt.clock;
    if (clock == 0) return found;
    context.total = Learnt.total;
    const double logFade = std::log(fade);
    const auto [low, high] = Range(prefix);
    // Each order's rows that begin with the prefix; a word alone only where
    // a prefix narrows them (after a boundary the context alone guesses).
    struct Order {
        const std::vector<LearntRow>* rows;
        double LearntCandidate::*weight;
    };
    std::vector<Order> orders;
    if (!history1.empty() && !history2.empty()) orders.push_back({&Learnt.trigrams, &LearntCandidate::w3});
    static const std::vector<LearntRow> NoRows;
    const std::vector<LearntRow>& bigrams = Learnt.bigrams ? *Learnt.bigrams : NoRows;
    if (!history2.empty()) orders.push_back({&bigrams, &LearntCandidate::w2});
    if (!prefix.empty()) orders.push_back({&Learnt.unigrams, &LearntCandidate::w1});
    std::vector<double LearntCandidate::*> complete;
    for (const Order& order : orders) {
        const auto first = std::lower_bound(order.rows->begin(), order.rows->end(), low, WordBefore);
        const auto end = std::lower_bound(first, order.rows->end(), high, WordBefore);
        // The likeliest `limit` of the range, by their faded weights' order
        // (log weight less stamp times log fade, the same for every row).
        const size_t inRange = static_cast<size_t>(end - first);
        std::vector<std::pair<double, const LearntRow*>> ranked;
        ranked.reserve(inRange);
        for (auto row = first; row != end; ++row) ranked.push_back({row->logWeight - logFade * row->stamp, &*row});
        const size_t kept = std::min(inRange, static_cast<size_t>(std::max(limit, 0)));
        std::partial_sort(ranked.begin(), ranked.begin() + static_cast<long>(kept), ranked.end(),
                          [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<LearntCandidate> rows(kept);
        for (size_t k = 0; k < kept; ++k) {
            rows[k].word = ranked[k].second->word;
            rows[k].*order.weight = Faded(ranked[k].second->weight, ranked[k].second->stamp, clock, fade);
        }
        // An order that gave fewer rows than the limit gave every one it has.
        if (inRange < static_cast<size_t>(limit)) complete.push_back(order.weight);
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
    auto weightOf = [&](const std::vector<LearntRow>& rows, const std::string& word) {
        const auto row = std::lower_bound(rows.begin(), rows.end(), word, WordBefore);
        return row != rows.end() && row->word == word ? Faded(row->weight, row->stamp, clock, fade) : 0.0;
    };
    auto known = [&](double LearntCandidate::*weight) {
        return std::find(complete.begin(), complete.end(), weight) != complete.end();
    };
    for (LearntCandidate& c : found) {
        if (c.w1 == 0 && !known(&LearntCandidate::w1)) c.w1 = weightOf(Learnt.unigrams, c.word);
        if (c.w2 == 0 && !history2.empty() && !known(&LearntCandidate::w2)) c.w2 = weightOf(bigrams, c.word);
    }
    if (!history2.empty()) context.history2 = weightOf(Learnt.unigrams, history2);
    if (!history1.empty() && !history2.empty() && !Learnt.pair.word.empty())
        context.pair = Faded(Learnt.pair.weight, Learnt.pair.stamp, clock, fade);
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
    Learnt.read = false;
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
    Learnt.read = false;
    if (!cleared) NoteLearntProblem();
    return cleared;
}

std::string WordStoreProblem() { return Problem; }
