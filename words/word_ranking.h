// Ranking the words that may finish the word being typed, or follow the last
// one: the language model's trigram, bigram and word probabilities blended,
// backing off to the shorter contexts, beside the same three orders of the
// user's own words, whose weights fade as newer words are learnt. Words are
// UTF-8, in lower case.
#pragma once
#include <string>
#include <vector>

// The history word that stands for the start of a sentence.
constexpr const char* SentenceStartWord = "<s>";

// The two words before the one being typed, oldest first; empty where
// unknown, SentenceStartWord after a sentence's end.
struct WordContext {
    std::string first;
    std::string second;
};

// Up to `count` words beginning with `prefix` (any word, after a boundary,
// for an empty prefix), most likely first, never `prefix` itself nor a word
// of `excluded`. `learnt` false leaves the user's words out.
std::vector<std::string> RankWords(const WordContext& context, const std::string& prefix, int count,
                                   const std::vector<std::string>& excluded, bool learnt);

// Counts `word` after `context` among the user's words; false when the
// store cannot be written.
[[nodiscard]] bool LearnTypedWord(const WordContext& context, const std::string& word);

// How much of its weight a learnt use keeps with each word learnt after it.
constexpr double LearntFade = 0.999;
