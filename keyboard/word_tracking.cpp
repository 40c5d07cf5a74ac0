#include "keyboard/word_tracking.h"

#include "glossary/expansion_macros.h"
#include "glossary/glossary_store.h"
#include "keyboard/key_output.h"
#include "settings/parameters.h"
#include "keyboard/rendering.h"
#include "platform/text.h"
#include "platform/text_field.h"
#include "words/word_model.h"
#include "words/word_ranking.h"

namespace {

constexpr WCHAR BackspaceCharacter = 0x0008;

// The word typed since the last boundary (in lower case), whether it began
// with a capital, and the two suggestions. Process-wide for the life of the
// library; only the keyboard window's thread touches them.
WCHAR TypedWord[TypedWordUnits + 1];
int TypedLength = 0;
bool CapitalStart = false;
WCHAR AdvisoryLine[2][AdvisoryLineUnits + 1];

// Word completion's part of the same state: which lines hold a word of its
// own rather than a glossary expansion, whether the typed word lost units
// past the sixteenth, the two words typed before it, and whether a sentence
// ended since (its guesses start with a capital).
bool LineCompletes[2] = {};
bool TypedWordCut = false;
bool LetterCapital = false;  // the typed word's first letter (after any quote) was a capital
WordContext Context;
bool SentenceStart = false;

bool IsWordBoundary(WCHAR ch) {
    for (const WCHAR* b = u" .,:;!?(){}[]\r\t"; *b; ++b) {
        if (*b == ch) return true;
    }
    return false;
}

bool FocusedFieldIs(TextPurpose purpose) {
    return FocusedTextField().known && FocusedTextField().purpose == purpose;
}

bool CapsLockHeld() { return IsModifierHeld(CapsLockModifier) != 0; }

void UpperCase(WCHAR* text) {
    for (; *text; ++text) *text = ToUpperUnit(*text);
}

// Fills `line` from the current entry when its short form begins with the
// typed word; false on a mismatch.
bool SuggestCurrentEntry(int line) {
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    ReadEntry(shortForm, expansion);
    for (int i = 0; i < TypedLength; ++i) {
        if (shortForm[i] != TypedWord[i]) return false;  // also stops at a shorter short form
    }
    if (CapitalStart) expansion[0] = ToUpperUnit(expansion[0]);
    int n = 0;
    for (; expansion[n] && n < AdvisoryLineUnits; ++n) AdvisoryLine[line][n] = expansion[n];
    AdvisoryLine[line][n] = 0;
    return true;
}

void AcceptCompletion(int line);

bool IsSentenceEnd(WCHAR ch) { return ch == u'.' || ch == u'!' || ch == u'?' || ch == u'\r'; }

// Completion works where the option is on, a line is shown to hold it, and
// the field is no password's.
bool CompletionOn() { return GetWordCompletion() == 1 && GetAdvisoryLines() >= 1 && !FocusedFieldIs(TextPurpose::Password); }

// A word worth learning: it holds a letter, and nothing but letters, digits,
// apostrophes and hyphens.
bool LearnableWord(const WCHAR* word) {
    bool letter = false;
    for (; *word; ++word) {
        if (IsLetterUnit(*word)) {
            letter = true;
        } else if (!(*word >= u'0' && *word <= u'9') && *word != u'\'' && *word != u'-') {
            return false;
        }
    }
    return letter;
}

bool IsLetterOrDigit(WCHAR unit) { return IsLetterUnit(unit) || (unit >= u'0' && unit <= u'9'); }

// The word without the quotes or marks around it ("well", _very_).
std::u16string BareWord(const WCHAR* word) {
    std::u16string bare(word);
    size_t first = 0;
    while (first < bare.size() && !IsLetterOrDigit(bare[first])) ++first;
    size_t end = bare.size();
    while (end > first && !IsLetterOrDigit(bare[end - 1])) --end;
    return bare.substr(first, end - first);
}

// Where completion starts in the typed word: at its first letter, after any
// quote or mark before it; TypedLength when it holds none yet.
int CompletedFrom() {
    int lead = 0;
    while (lead < TypedLength && !IsLetterUnit(TypedWord[lead])) ++lead;
    return lead;
}

// True when `word` (lower case) is the short form of a glossary entry.
bool IsShortForm(const WCHAR* word) {
    const bool grouped = BeginGlossaryReads();
    bool same = false;
    if (FindAtOrAfter(word) != 0) {
        WCHAR shortForm[ShortFormBufferUnits];
        WCHAR expansion[ExpansionBufferUnits];
        ReadEntry(shortForm, expansion);
        int i = 0;
        while (word[i] && ToLowerUnit(shortForm[i]) == word[i]) ++i;
        same = word[i] == 0 && shortForm[i] == 0;
    }
    if (grouped) EndGlossaryReads();
    return same;
}

// Learning may go on: "Learn my words" is on, and the word goes neither to a
// password field nor out under Ctrl or Alt.
bool MayLearn() {
    return GetLearnWords() == 1 && !FocusedFieldIs(TextPurpose::Password) && !IsModifierHeld(CtrlModifier) && !IsModifierHeld(AltModifier);
}

// Counts a finished word (lower case) after its context, where learning
// may, and never a glossary short form.
void LearnFinishedWord(const WCHAR* word) {
    if (!MayLearn() || IsShortForm(word)) return;
    const std::u16string bare = BareWord(word);
    if (!LearnableWord(bare.c_str())) return;
    (void)LearnTypedWord(Context, Utf16ToUtf8(bare));  // a store that cannot be written learns nothing
}

void PushContext(const std::string& word) {
    Context.first = Context.second;
    Context.second = word;
}

// The line's text for a completion: the word with the glossary's capitals (a
// capital first letter when asked, and the pronoun I always).
void PutCompletion(int line, const std::string& word, bool capital) {
    std::u16string text = Utf8ToUtf16(word);
    if (text.empty()) return;
    if (capital || ((text.size() == 1 || text[1] == u'\'') && text[0] == u'i')) text[0] = ToUpperUnit(text[0]);
    int n = 0;
    for (; n < static_cast<int>(text.size()) && n < AdvisoryLineUnits; ++n) AdvisoryLine[line][n] = text[n];
    AdvisoryLine[line][n] = 0;
    LineCompletes[line] = true;
}

// Fills the shown lines that the glossary left empty with the likeliest
// words beginning with the typed word (after a boundary, the likeliest next
// words), leaving out the typed word and what the glossary shows.
void FillCompletions() {
    if (!CompletionOn() || TypedWordCut) return;
    PrepareWordModel(false);  // typing never waits for a build: the learnt words serve meanwhile
    std::vector<std::string> shown;
    int empty = 0;
    const int lines = static_cast<int>(GetAdvisoryLines());
    for (int line = 0; line < lines; ++line) {
        if (AdvisoryLine[line][0] == 0) {
            ++empty;
        } else {
            std::u16string text(AdvisoryLine[line]);
            for (WCHAR& unit : text) unit = ToLowerUnit(unit);
            shown.push_back(Utf16ToUtf8(text));
        }
    }
    if (empty == 0) return;
    const int lead = CompletedFrom();
    if (TypedLength > 0 && lead == TypedLength) return;  // a quote alone: nothing to finish yet
    const std::vector<std::string> words =
        RankWords(Context, Utf16ToUtf8(std::u16string(TypedWord + lead, TypedLength - lead)), empty, shown, true);
    const bool capital = TypedLength > 0 ? LetterCapital : SentenceStart;
    size_t next = 0;
    for (int line = 0; line < lines && next < words.size(); ++line) {
        if (AdvisoryLine[line][0] == 0) PutCompletion(line, words[next++], capital);
    }
}

void ClearLines() {
    AdvisoryLine[0][0] = 0;
    AdvisoryLine[1][0] = 0;
    LineCompletes[0] = LineCompletes[1] = false;
}

// A word boundary with completion on: the word typed is learnt and joins
// the context, and the lines guess the next word.
void EndWord(WCHAR boundary) {
    const std::u16string bare = BareWord(TypedWord);
    if (!bare.empty() && !TypedWordCut) {
        LearnFinishedWord(TypedWord);
        PushContext(Utf16ToUtf8(bare));
    } else if (TypedWordCut) {
        Context = WordContext{};
    }
    if (IsSentenceEnd(boundary)) {
        Context = WordContext{std::string(), SentenceStartWord};
        SentenceStart = true;
    }
    TypedLength = 0;
    TypedWord[0] = 0;
    TypedWordCut = false;
    ClearLines();
    FillCompletions();
    ShowAdvisories();
}

// Completion's context from what the field holds before the word at the
// caret: the two words before it, or a sentence start where a sentence ended
// (or the field begins) since.
void ContextFromField(const std::u16string& text, size_t end) {
    std::string words[2];
    int found = 0;
    while (found < 2) {
        bool ended = end == 0;
        while (end > 0 && (IsWordBoundary(text[end - 1]) || text[end - 1] < 0x20)) {
            ended = ended || IsSentenceEnd(text[end - 1]) || text[end - 1] == u'\n';
            --end;
        }
        if (end == 0) ended = true;
        if (ended) {
            Context = found == 0 ? WordContext{std::string(), SentenceStartWord}
                                 : WordContext{SentenceStartWord, words[0]};
            SentenceStart = found == 0 && TypedLength == 0;
            return;
        }
        size_t start = end;
        while (start > 0 && !IsWordBoundary(text[start - 1]) && text[start - 1] >= 0x20) --start;
        std::u16string word = text.substr(start, end - start);
        for (WCHAR& unit : word) unit = ToLowerUnit(unit);
        words[found++] = Utf16ToUtf8(BareWord(word.c_str()));
        end = start;
    }
    Context = WordContext{words[1], words[0]};
}

}  // namespace

void TrackCharacter(WCHAR ch) {
    if (FocusedFieldIs(TextPurpose::Password)) {
        ResetWord();
        return;
    }
    if (IsWordBoundary(ch)) {
        if (CompletionOn()) {
            EndWord(ch);
        } else {
            ResetWord();
        }
        return;
    }
    if (ch == BackspaceCharacter) {
        if (TypedLength > 0) TypedWord[--TypedLength] = 0;
    } else if (TypedLength < TypedWordUnits) {
        if (TypedLength == 0) CapitalStart = IsUpperUnit(ch);
        if (CompletedFrom() == TypedLength) LetterCapital = IsUpperUnit(ch);
        TypedWord[TypedLength++] = ToLowerUnit(ch);
        TypedWord[TypedLength] = 0;
        SentenceStart = false;
    } else {
        TypedWordCut = true;
    }
    FindAdvisories();
    ShowAdvisories();
}

void TrackText(const WCHAR* text) {
    for (; *text; ++text) TrackCharacter(*text);
}

void ResetWord() {
    TypedLength = 0;
    TypedWord[0] = 0;
    TypedWordCut = false;
    ClearLines();
    // The caret may be anywhere now: no context to guess from.
    Context = WordContext{};
    SentenceStart = false;
    ShowAdvisories();
}

void RestartWordFromField() {
    const TextField& field = FocusedTextField();
    TypedLength = 0;
    TypedWord[0] = 0;
    TypedWordCut = false;
    Context = WordContext{};
    SentenceStart = false;
    if (field.known && field.surroundingKnown && field.purpose != TextPurpose::Password) {
        // The word before the caret: back to a boundary, a control character or
        // a character beyond 16 bits (which the word's Backspaces could not take back).
        const std::u16string& text = field.textBeforeCaret;
        size_t start = text.size();
        while (start > 0 && !IsWordBoundary(text[start - 1]) && text[start - 1] >= 0x20 &&
               (text[start - 1] < 0xD800 || text[start - 1] >= 0xE000))
            --start;
        for (size_t i = start; i < text.size() && TypedLength < TypedWordUnits; ++i) {
            if (TypedLength == 0) CapitalStart = IsUpperUnit(text[i]);
            if (CompletedFrom() == TypedLength) LetterCapital = IsUpperUnit(text[i]);
            TypedWord[TypedLength++] = ToLowerUnit(text[i]);
        }
        TypedWord[TypedLength] = 0;
        TypedWordCut = text.size() - start > static_cast<size_t>(TypedWordUnits);
        ContextFromField(text, start);
    }
    FindAdvisories();
    // At a word's start the lines guess the next word, as after a boundary typed here.
    if (TypedLength == 0) FillCompletions();
    ShowAdvisories();
}

void ShowAdvisories() {
    for (int line = 0; line < 2; ++line) {
        WCHAR shown[AdvisoryLineUnits + 1];
        int n = 0;
        for (; AdvisoryLine[line][n]; ++n) shown[n] = AdvisoryLine[line][n];
        shown[n] = 0;
        if (CapsLockHeld()) UpperCase(shown);
        SetAdvisoryLineText(line, shown);
    }
}

void AcceptAdvisory(int line) {
    if (line < 0 || line > 1 || AdvisoryLine[line][0] == 0) {
        ResetWord();
        return;
    }
    if (LineCompletes[line]) {
        AcceptCompletion(line);
        return;
    }
    WCHAR composed[TypedWordUnits + AdvisoryLineUnits + 1];
    int n = 0;
    for (int i = 0; i < TypedLength; ++i) composed[n++] = BackspaceCharacter;
    for (const WCHAR* p = AdvisoryLine[line]; *p; ++p) composed[n++] = *p;
    composed[n] = 0;
    if (CapsLockHeld()) UpperCase(composed);
    SendText(ExpandMacros(composed));
    if (GetSpaceAfterExpansion() == 1 && !FocusedFieldIs(TextPurpose::Address)) SendCharacter(u' ');
    ResetWord();
}

void FindAdvisories() {
    ClearLines();
    if (TypedLength == 0) return;
    // One state of the glossary for the whole look-up, let go before returning.
    const bool grouped = BeginGlossaryReads();
    if (FindAtOrAfter(TypedWord) != 0 && SuggestCurrentEntry(0) && NextEntry() != 0) SuggestCurrentEntry(1);
    if (grouped) EndGlossaryReads();
    FillCompletions();
}

namespace {

// Accepts a line of completion: the typed characters stay as typed, only the
// rest of the word goes out, then a space when the settings ask for one; the
// word is learnt, and the lines guess the next one.
void AcceptCompletion(int line) {
    const WCHAR* word = AdvisoryLine[line];
    int length = 0;
    while (word[length]) ++length;
    const int typed = TypedLength - CompletedFrom();
    const int kept = typed < length ? typed : length;
    std::u16string rest(word + kept, word + length);
    if (CapsLockHeld()) UpperCase(rest.data());
    SendText(rest.c_str());
    if (GetSpaceAfterExpansion() == 1 && !FocusedFieldIs(TextPurpose::Address)) SendCharacter(u' ');
    std::u16string lower(word, word + length);
    for (WCHAR& unit : lower) unit = ToLowerUnit(unit);
    TypedLength = 0;
    TypedWord[0] = 0;
    TypedWordCut = false;
    CapitalStart = false;
    SentenceStart = false;
    if (MayLearn() && LearnableWord(lower.c_str())) (void)LearnTypedWord(Context, Utf16ToUtf8(lower));
    PushContext(Utf16ToUtf8(lower));
    ClearLines();
    FillCompletions();
    ShowAdvisories();
}

}  // namespace

const WCHAR* AdvisoryLineText(int line) { return line >= 0 && line < 2 ? AdvisoryLine[line] : u""; }
