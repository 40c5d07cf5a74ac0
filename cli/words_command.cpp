// tapora words list|forget WORD|clear|suggest [--learn]: the words word
// completion learnt from the user's typing, and the keyboard's own word
// tracking and completion run over a text, as a typist would type it.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/commands.h"
#include "glossary/glossary_store.h"
#include "keyboard/word_tracking.h"
#include "platform/text.h"
#include "platform/word_store.h"
#include "settings/parameters.h"
#include "words/word_model.h"

const CommandUsage WordsUsage = {
    "tapora words",
    "tapora words list\n"
    "tapora words forget WORD\n"
    "tapora words clear\n"
    "tapora words suggest [--learn]",
    R"(The words that word completion learnt from what the keyboard typed, and
the completion itself run over a text.

  list      every learnt word, a tab and how many times it was typed, most
            used first
  forget    forgets WORD (any case) and every context it was learnt in
  clear     forgets every learnt word
  suggest   reads a text on standard input (UTF-8) as a typist would type it
            and prints, before each character, the two advisory lines the
            keyboard would show at that moment with word completion on and
            two lines shown: one output line per input character (a line
            break counts as one, typed as Enter), the two lines tab-separated,
            empty where none. It runs the keyboard's own word tracking with
            the device's glossary and learnt words; --learn also learns what
            it types, as the keyboard does with "Learn my words" on

The learnt words live in the device root's words.sqlite3; the language model,
built from the package pocketsphinx-en-us at first use, in its
wordmodel.sqlite3.

Exit status: 0 done; 1 forget found no such word; 2 a bad command line, input
that is no UTF-8, or a store that cannot be read or written.)"};

namespace {

int StoreFailure(const char* action, const char* what) {
    return ReportError(WordsUsage, action, 2, "%s: %s", what, WordStoreProblem().c_str());
}

int ListWords() {
    std::vector<LearntWord> words;
    if (!ListLearntWords(words)) return StoreFailure("list", "cannot read the learnt words");
    for (const LearntWord& word : words) std::printf("%s\t%lld\n", word.word.c_str(), word.count);
    return 0;
}

int ForgetWord(const char* word) {
    // Learnt words are kept as the keyboard follows them: in lower case.
    std::u16string lower = Utf8ToUtf16(word);
    for (WCHAR& unit : lower) unit = ToLowerUnit(unit);
    const long long uses = ForgetLearntWord(Utf16ToUtf8(lower));
    if (uses < 0) return StoreFailure("forget", "cannot forget the word");
    if (uses == 0) return ReportError(WordsUsage, "forget", 1, "\"%s\" was never learnt", word);
    return 0;
}

int ClearWords() { return ClearLearntWords() ? 0 : StoreFailure("clear", "cannot clear the learnt words"); }

// The two lines as suggest prints them: tabs and line breaks inside a line
// (a glossary expansion may hold them) shown as spaces.
std::string PrintedLine(int line) {
    std::string text = Utf16ToUtf8(AdvisoryLineText(line));
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return text;
}

int Suggest(bool learn) {
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const std::u16string text = Utf8ToUtf16(input);
    if (Utf16ToUtf8(text) != input) return ReportError(WordsUsage, "suggest", 2, "standard input is no UTF-8 text");
    if (!ReadAllOptions()) return ReportError(WordsUsage, "suggest", 2, "cannot read the settings");
    HoldOption(WordCompletionOption, 1);
    HoldOption(AdvisoryLinesOption, 2);
    HoldOption(LearnWordsOption, learn ? 1 : 0);
    if (OpenGlossaryHandle() != GlossaryOpened)
        return ReportError(WordsUsage, "suggest", 2, "cannot open the glossary store");
    PrepareWordModel();  // built now when it must be, even for an empty text
    ResetWord();
    for (WCHAR unit : text) {
        std::printf("%s\t%s\n", PrintedLine(0).c_str(), PrintedLine(1).c_str());
        // The keyboard types a line break as Enter, a carriage return.
        TrackCharacter(unit == u'\n' ? u'\r' : unit);
    }
    CloseGlossary();
    return 0;
}

}  // namespace

int RunWordsCommand(int argc, char** argv) {
    if (argc < 1) return UsageError(WordsUsage, nullptr, "needs an action: list, forget, clear or suggest");
    const char* action = argv[0];
    if (std::strcmp(action, "list") == 0 && argc == 1) return ListWords();
    if (std::strcmp(action, "forget") == 0 && argc == 2) return ForgetWord(argv[1]);
    if (std::strcmp(action, "clear") == 0 && argc == 1) return ClearWords();
    if (std::strcmp(action, "suggest") == 0 && argc <= 2) {
        if (argc == 2 && std::strcmp(argv[1], "--learn") != 0)
            return UsageError(WordsUsage, "suggest", "unknown option \"%s\"", argv[1]);
        return Suggest(argc == 2);
    }
    for (const char* known : {"list", "forget", "clear", "suggest"}) {
        if (std::strcmp(action, known) == 0) return UsageError(WordsUsage, action, "wrong number of arguments");
    }
    return UsageError(WordsUsage, nullptr, "unknown action \"%s\"", action);
}
