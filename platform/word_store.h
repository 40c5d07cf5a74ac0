// The word stores of the device root: the language model that word completion
// reads (built once from a language package, "wordmodel.sqlite3"), and the
// words the user typed ("words.sqlite3"). Words are kept in UTF-8, in lower
// case as the keyboard follows them. Process-wide connections, touched only
// by the thread that types (the keyboard window's, or the tapora command's).
#pragma once
#include <string>
#include <vector>

// The model as stored: every row is read by one indexed seek or range, never
// parsed. `p1` is a word's probability alone, `p2` after one word of history,
// `p3` after two; each row keeps the lower orders' figures of its word, so
// ranking a candidate needs no second look-up.
struct ModelCandidate {
    std::string word;
    double p3 = 0;  // 0: no trigram stored
    double p2 = 0;  // 0: no bigram stored
    double p1 = 0;
};

// What the store knows of the package file a model was built from; a model
// built from another file (or another release of it) is built again.
struct ModelSource {
    std::string path;
    long long size = 0;
    long long modified = 0;  // seconds since the epoch
};

// Building: rows are added to a new file beside the model, which takes the
// model's name only when FinishModelBuild has written it whole, so a kill
// midway leaves the old model (or none), never a part.
[[nodiscard]] bool BeginModelBuild();
void AddModelUnigram(const std::string& word, double p1);
// A history's successors are added most likely first: the order of its list.
void AddModelBigram(const std::string& history, const std::string& word, double p2, double p1);
void AddModelTrigram(const std::string& history1, const std::string& history2, const std::string& word, double p3,
                     double p2, double p1);
// Commits the rows and the source, syncs and renames the file into place.
// False (and the new file removed) when any row or step failed.
[[nodiscard]] bool FinishModelBuild(const ModelSource& source);
// Drops a build begun and not finished.
void AbandonModelBuild();
// Removes the files that builds stopped midway left (their processes are gone).
void RemoveLeftoverModelBuilds();

// Opens the model for reading. 1: the model is whole and was built from
// `source`; 0: there is none, or it was built from another file; -1: the file
// is there but damaged (truncated, overwritten, not a database). Either way a
// model that is not 1 is closed, and BuildWordModel may replace it.
int OpenWordModel(const ModelSource& source);
// Closes the model and removes its file: a damaged one is rebuilt from scratch.
void RemoveWordModel();
void CloseWordModel();

// The model's candidates that begin with `prefix` (all, for an empty prefix),
// after `history1 history2` (either empty when unknown; "<s>" at a sentence
// start): up to `limit` from each order (12 at most of the words alone), most
// likely first. Empty when no model is open. The context's successor lists
// are read once while it stays the context; each prefix then reads one row.
std::vector<ModelCandidate> ModelCandidates(const std::string& history1, const std::string& history2,
                                            const std::string& prefix, int limit);

// The learnt words, with their two-word context. Weights fade with every word
// learnt after them (recency), counts never do.
struct LearntCandidate {
    std::string word;
    double w3 = 0;      // weight after history1 history2
    double w2 = 0;      // weight after history2
    double w1 = 0;      // weight of the word alone
};
struct LearntContext {
    double history2 = 0;  // weight of history2 as a word alone
    double pair = 0;      // weight of the pair history1 history2
    double total = 0;     // every word's weight together
};
// `fade` is the factor a weight loses with each word learnt after it.
[[nodiscard]] bool LearnWord(const std::string& history1, const std::string& history2, const std::string& word,
                             double fade);
std::vector<LearntCandidate> LearntCandidates(const std::string& history1, const std::string& history2,
                                              const std::string& prefix, int limit, double fade,
                                              LearntContext& context);

struct LearntWord {
    std::string word;
    long long count = 0;
    long long lastUse = 0;  // how many words were learnt before its last use
};
// Every learnt word, most used first; false when the store cannot be read.
[[nodiscard]] bool ListLearntWords(std::vector<LearntWord>& words);
// Forgets `word` and every context it is part of. -1 when the store cannot be
// written, else the number of the word's uses forgotten (0: never learnt).
long long ForgetLearntWord(const std::string& word);
[[nodiscard]] bool ClearLearntWords();

// Why the last step on either store failed, for a message.
std::string WordStoreProblem();
