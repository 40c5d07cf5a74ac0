#include <gtest/gtest.h>

#include <string>

#include "tests/support/glossary_fixture.h"
#include "tests/support/key_event_recorder.h"
#include "keyboard/key_output.h"
#include "settings/parameters.h"
#include "keyboard/rendering.h"
#include "platform/text.h"
#include "keyboard/word_tracking.h"

namespace {

// The keyboard window's advisory boxes as a recorder.
struct AdvisoryBoxes : DrawingSurface {
    std::u16string shown[2];
    bool DrawPicture(const WCHAR*, int, int, int, int, int, int) override { return false; }
    void InvertRect(int, int, int, int) override {}
    void SetLineBoxText(int line, const WCHAR* text) override { shown[line] = text; }
};

class WordTrackingTest : public GlossaryTest {
protected:
    void SetUp() override {
        GlossaryTest::SetUp();
        ReadAllOptions();
        SetKeyCallback(&callback_);
        SetDrawingSurface(&boxes_);
        for (const auto& [shortForm, expansion] : Glossary) AddEntry(shortForm, expansion);
        ResetWord();
    }
    void TearDown() override {
        ReleaseAllModifiers();
        ResetWord();
        SetDrawingSurface(nullptr);
        SetKeyCallback(nullptr);
        GlossaryTest::TearDown();
    }

    // Lines as FindAdvisories left them, then as the boxes show them.
    std::u16string Lines() { return std::u16string(AdvisoryLineText(0)) + u"|" + AdvisoryLineText(1); }
    std::u16string Shown() { return boxes_.shown[0] + u"|" + boxes_.shown[1]; }

    static constexpr std::pair<const char16_t*, const char16_t*> Glossary[] = {
        {u"brb", u"be right back"}, {u"btw", u"by the way"},  {u"sig", u"first"},
        {u"sig", u"second"},        {u"sig", u"third"},       {u"addr", u"12 Main St\rSpringfield"},
        {u"abcdefghijklmnop", u"alphabet"}, {u"today", u"on <longdate>"}, {u"\u00E9t\u00E9", u"summer"},
    };

    KeyEventRecorder callback_;
    AdvisoryBoxes boxes_;
};

struct LinesCase {
    const char* label;
    const char16_t* typed;  // \b is Backspace
    const char16_t* lines;
};

const LinesCase LinesCases[] = {
    {"one letter shows the first two matches", u"b", u"be right back|by the way"},
    {"a longer word narrows the matches", u"br", u"be right back|"},
    {"a word nothing matches shows nothing", u"brx", u"|"},
    {"a capital first letter capitalises the lines", u"B", u"Be right back|By the way"},
    {"a capital first letter with more letters", u"Br", u"Be right back|"},
    {"only a capital first letter counts", u"bR", u"be right back|"},
    {"the third is never suggested", u"sig", u"first|second"},
    {"Backspace shortens the word", u"br\b", u"be right back|by the way"},
    {"Backspace back to a word that matches", u"brx\b\b", u"be right back|by the way"},
    {"Backspace with no word shows nothing", u"\b", u"|"},
    {"Backspaces before a word change nothing", u"\b\bb", u"be right back|by the way"},
    {"a full stop ends the word", u"b.", u"|"},
    {"a space ends the word", u"b ", u"|"},
    {"a tab ends the word", u"b\t", u"|"},
    {"a line break ends the word", u"b\r", u"|"},
    {"a word starts after punctuation", u"x)b", u"be right back|by the way"},
    {"the first sixteen are looked up", u"abcdefghijklmnopqrst", u"alphabet|"},
    {"Backspace drops the sixteenth, not the ignored seventeenth", u"abcdefghijklmnozx\b", u"alphabet|"},
    {"an accented capital first letter capitalises the line", u"\u00C9T", u"Summer|"},
    {"a hyphen belongs to the word", u"-b", u"|"},
};

TEST_F(WordTrackingTest, LinesFollowTheTypedWord) {
    for (const LinesCase& c : LinesCases) {
        SCOPED_TRACE(c.label);
        ResetWord();
        TrackText(c.typed);
        EXPECT_EQ(Lines(), c.lines) << Utf16ToUtf8(c.typed);
        std::u16string shown = std::u16string(c.lines);
        size_t bar = shown.find(u'|');
        EXPECT_EQ(Shown(), u"    " + shown.substr(0, bar) + u"|    " + shown.substr(bar + 1)) << Utf16ToUtf8(c.typed);
    }
}

TEST_F(WordTrackingTest, ShownLinesUseCapitalsWhileCapsLockIsHeldAndPilcrowsForBreaks) {
    TrackText(u"b");
    PressModifier(CapsLockModifier);
    ShowAdvisories();
    EXPECT_EQ(Shown(), u"    BE RIGHT BACK|    BY THE WAY");
    EXPECT_EQ(Lines(), u"be right back|by the way") << "the stored lines stay as they are";
    ReleaseModifier(CapsLockModifier);
    ResetWord();
    TrackText(u"ad");
    EXPECT_EQ(Shown(), u"    12 Main St\u00B6Springfield|    ");
    ResetWord();
    EXPECT_EQ(Shown(), u"    |    ");
}

struct AcceptCase {
    const char* label;
    const char16_t* typed;
    int line;
    bool capsLock;
    DWORD spaceAfterExpansion;
    const char16_t* sent;  // after what typing itself sent
};

const AcceptCase AcceptCases[] = {
    {"the line replaces the word as shown, a space after", u"Br", 0, false, 1, u"\b\bBe right back "},
    {"no space after when the setting says so", u"Br", 0, false, 2, u"\b\bBe right back"},
    {"the second line is accepted", u"b", 1, false, 2, u"\bby the way"},
    {"under Caps Lock the capitals are sent", u"b", 0, true, 1, u"\bBE RIGHT BACK "},
    {"an empty line only resets", u"br", 1, false, 1, u""},
    {"no match sends nothing", u"brx", 0, false, 1, u""},
    {"a stored line break is sent as a carriage return", u"add", 0, false, 2, u"\b\b\b12 Main St\rSpringfield"},
    {"a word past sixteen letters has only its sixteen erased", u"abcdefghijklmnopqrst", 0, false, 2,
     u"\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\balphabet"},
};

TEST_F(WordTrackingTest, AcceptingReplacesTheTypedWord) {
    for (const AcceptCase& c : AcceptCases) {
        SCOPED_TRACE(c.label);

        SetSpaceAfterExpansion(c.spaceAfterExpansion);
        if (c.capsLock) PressModifier(CapsLockModifier);
        TrackText(c.typed);
        callback_.events.clear();
        AcceptAdvisory(c.line);
        EXPECT_EQ(callback_.Typed(), c.sent) << Utf16ToUtf8(c.typed) << " line " << c.line;
        EXPECT_EQ(Lines(), u"|") << "acceptance leaves the word and lines empty";
        EXPECT_EQ(Shown(), u"    |    ");
        ReleaseAllModifiers();
    }
}

TEST_F(WordTrackingTest, AcceptingExpandsMacrosInEitherCase) {
    SetSpaceAfterExpansion(2);
    for (bool capsLock : {false, true}) {
        if (capsLock) PressModifier(CapsLockModifier);
        TrackText(u"tod");
        callback_.events.clear();
        AcceptAdvisory(0);
        WCHAR date[128];
        ASSERT_GT(GetDateFormatW(DATE_LONGDATE, date, 128), 0);
        EXPECT_EQ(callback_.Typed(), u"\b\b\b" + std::u16string(capsLock ? u"ON " : u"on ") + date);
        ReleaseAllModifiers();
    }
}

TEST_F(WordTrackingTest, ChangesToTheStoreShowAtTheNextCharacter) {
    TrackText(u"br");
    EXPECT_EQ(Lines(), u"be right back|");
    AddEntry(u"brt", u"bright");
    TrackCharacter(u'\b');
    TrackCharacter(u'r');
    EXPECT_EQ(Lines(), u"be right back|bright");
}

}  // namespace
