#include "keyboard/word_tracking.h"

#include "glossary/expansion_macros.h"
#include "glossary/glossary_store.h"
#include "keyboard/key_output.h"
#include "settings/parameters.h"
#include "keyboard/rendering.h"
#include "platform/text.h"
#include "platform/text_field.h"

namespace {

constexpr WCHAR BackspaceCharacter = 0x0008;

// The word typed since the last boundary (in lower case), whether it began
// with a capital, and the two suggestions. Process-wide for the life of the
// library; only the keyboard window's thread touches them.
WCHAR TypedWord[TypedWordUnits + 1];
int TypedLength = 0;
bool CapitalStart = false;
WCHAR AdvisoryLine[2][AdvisoryLineUnits + 1];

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

}  // namespace

void TrackCharacter(WCHAR ch) {
    if (IsWordBoundary(ch) || FocusedFieldIs(TextPurpose::Password)) {
        ResetWord();
        return;
    }
    if (ch == BackspaceCharacter) {
        if (TypedLength > 0) TypedWord[--TypedLength] = 0;
    } else if (TypedLength < TypedWordUnits) {
        if (TypedLength == 0) CapitalStart = IsUpperUnit(ch);
        TypedWord[TypedLength++] = ToLowerUnit(ch);
        TypedWord[TypedLength] = 0;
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
    AdvisoryLine[0][0] = 0;
    AdvisoryLine[1][0] = 0;
    ShowAdvisories();
}

void RestartWordFromField() {
    const TextField& field = FocusedTextField();
    TypedLength = 0;
    TypedWord[0] = 0;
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
            TypedWord[TypedLength++] = ToLowerUnit(text[i]);
        }
        TypedWord[TypedLength] = 0;
    }
    FindAdvisories();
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
    AdvisoryLine[0][0] = 0;
    AdvisoryLine[1][0] = 0;
    if (TypedLength == 0) return;
    // One state of the glossary for the whole look-up, let go before returning.
    const bool grouped = BeginGlossaryReads();
    if (FindAtOrAfter(TypedWord) != 0 && SuggestCurrentEntry(0) && NextEntry() != 0) SuggestCurrentEntry(1);
    if (grouped) EndGlossaryReads();
}

const WCHAR* AdvisoryLineText(int line) { return line >= 0 && line < 2 ? AdvisoryLine[line] : u""; }
