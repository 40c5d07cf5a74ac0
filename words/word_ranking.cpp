#include "words/word_ranking.h"

#include <algorithm>

#include "platform/word_store.h"

namespace {

// Rows read from each order and store: more than are shown, so that the
// blend can reorder them.
constexpr int CandidateRows = 12;

// The blend's weights: the longest context first, the word alone last; and
// the share of the user's words beside the model's.
constexpr double TrigramWeight = 0.5;
constexpr double BigramWeight = 0.35;
constexpr double UnigramWeight = 0.15;
constexpr double LearntShare = 0.5;

double Blend(double p3, double p2, double p1, bool pairKnown, bool historyKnown) {
    // Where a context is unknown its share goes to the shorter ones.
    if (!historyKnown) return p1;
    if (!pairKnown) return (BigramWeight * p2 + UnigramWeight * p1) / (BigramWeight + UnigramWeight);
    return TrigramWeight * p3 + BigramWeight * p2 + UnigramWeight * p1;
}

struct Ranked {
    std::string word;
    double model = 0;
    double learnt = 0;
};

}  // namespace

std::vector<std::string> RankWords(const WordContext& context, const std::string& prefix, int count,
                                   const std::vector<std::string>& excluded, bool learnt) {
    std::vector<Ranked> ranked;
    auto entry = [&](const std::string& word) -> Ranked* {
        if (word == prefix || std::find(excluded.begin(), excluded.end(), word) != excluded.end()) return nullptr;
        auto same = std::find_if(ranked.begin(), ranked.end(), [&](const Ranked& r) { return r.word == word; });
        if (same != ranked.end()) return &*same;
        ranked.push_back({word});
        return &ranked.back();
    };
    const bool historyKnown = !context.second.empty();
    const bool pairKnown = historyKnown && !context.first.empty();
    for (const ModelCandidate& c : ModelCandidates(context.first, context.second, prefix, CandidateRows)) {
        if (Ranked* r = entry(c.word)) r->model = Blend(c.p3, c.p2, c.p1, pairKnown, historyKnown);
    }
    if (learnt) {
        LearntContext totals;
        for (const LearntCandidate& c :
             LearntCandidates(context.first, context.second, prefix, CandidateRows, LearntFade, totals)) {
            Ranked* r = entry(c.word);
            if (!r) continue;
            r->learnt = Blend(c.w3 / (totals.pair + 1), c.w2 / (totals.history2 + 1), c.w1 / (totals.total + 1),
                              pairKnown, historyKnown);
        }
    }
    auto score = [](const Ranked& r) { return (1 - LearntShare) * r.model + LearntShare * r.learnt; };
    // The `count` best, the earlier first among equals: a stable sort's first
    // ones, found in one pass each (a few are shown of some thirty).
    std::vector<std::string> words;
    std::vector<bool> taken(ranked.size(), false);
    while (static_cast<int>(words.size()) < count) {
        size_t best = ranked.size();
        for (size_t i = 0; i < ranked.size(); ++i) {
            if (!taken[i] && (best == ranked.size() || score(ranked[i]) > score(ranked[best]))) best = i;
        }
        if (best == ranked.size()) break;
        taken[best] = true;
        words.push_back(ranked[best].word);
    }
    return words;
}

bool LearnTypedWord(const WordContext& context, const std::string& word) {
    return LearnWord(context.first, context.second, word, LearntFade);
}
