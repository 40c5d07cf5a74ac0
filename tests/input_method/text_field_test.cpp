// The keyboard following the focused text field as a desktop host reports it
// (platform/text_field.h): the word before the caret, a password field that
// keeps nothing of its text, a field for digits on the numbers panel, and no
// space after an expansion in an address.
#include "glossary/glossary_store.h"
#include "platform/text_field.h"
#include "settings/parameters.h"
#include "tests/input_method/input_method_fixture.h"

namespace {

class TextFieldTest : public InputMethodTest {
protected:
    void SetUp() override {
        InputMethodTest::SetUp();
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        ASSERT_NE(AddEntry(u"xa", u"first"), 0u);
        ASSERT_NE(AddEntry(u"xb", u"second"), 0u);
        CloseGlossary();
        ReadAllOptions();
        SetAdvisoryLines(2);
    }
    void TearDown() override {
        SetFocusedTextField(TextField());
        InputMethodTest::TearDown();
    }
    static void Focus(TextPurpose purpose, const char16_t* textBeforeCaret = nullptr) {
        TextField field;
        field.known = true;
        field.purpose = purpose;
        field.surroundingKnown = textBeforeCaret != nullptr;
        if (textBeforeCaret) field.textBeforeCaret = textBeforeCaret;
        SetFocusedTextField(field);
    }
    std::u16string Lines() const { return LineText(0) + u"|" + LineText(1); }
};

}  // namespace

TEST_F(TextFieldTest, TheWordStartsFromTheWordBeforeTheCaret) {
    Start();
    const struct Case {
        const char* what;
        TextPurpose purpose;
        const char16_t* before;  // null: the field told no text
        const char16_t* lines;
    } cases[] = {
        {"the word before the caret", TextPurpose::Normal, u"hello x", u"    first|    second"},
        {"a longer word narrows the lines", TextPurpose::Normal, u"hello xb", u"    second|    "},
        {"a capital starts it", TextPurpose::Normal, u"Xa", u"    First|    "},
        {"a space before the caret ends it", TextPurpose::Normal, u"hello x ", u"    |    "},
        {"a line break ends it", TextPurpose::Normal, u"y\nx", u"    first|    second"},
        {"a character beyond 16 bits ends it", TextPurpose::Normal, u"\U0001F600x", u"    first|    second"},
        {"an address field follows its word too", TextPurpose::Address, u"mail x", u"    first|    second"},
        {"a field that tells no text starts afresh", TextPurpose::Normal, nullptr, u"    |    "},
        {"a password field keeps no word", TextPurpose::Password, u"hello x", u"    |    "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Focus(TextPurpose::Normal, u"xa");  // another word first: each case starts it anew
        Focus(c.purpose, c.before);
        EXPECT_EQ(Utf8(Lines()), Utf8(c.lines));
    }
    // Typing goes on from the field's word, and accepting takes back all of it.
    Focus(TextPurpose::Normal, u"hello x");
    callback_.events.clear();
    TapCharacter(u'b');
    EXPECT_EQ(Utf8(Lines()), "    second|    ");
    SendMessageW(Keyboard(), WM_COMMAND, LineBoxFirstId, 0);
    EXPECT_EQ(Utf8(callback_.Typed()), "b\b\bsecond ");
    Stop();
}

TEST_F(TextFieldTest, APasswordFieldShowsNoLinesAndAnAddressGetsNoSpaceAfterAnExpansion) {
    Start();
    Focus(TextPurpose::Password);
    TapCharacter(u'x');
    EXPECT_EQ(Utf8(Lines()), "    |    ") << "nothing typed into a password is followed";
    callback_.events.clear();

    const struct Case {
        TextPurpose purpose;
        const char* typed;
    } cases[] = {{TextPurpose::Normal, "x\bfirst "}, {TextPurpose::Address, "x\bfirst"}};
    for (const Case& c : cases) {
        Focus(c.purpose, u"");
        TapCharacter(u'x');
        ASSERT_EQ(Utf8(LineText(0)), "    first");
        SendMessageW(Keyboard(), WM_COMMAND, LineBoxFirstId, 0);
        EXPECT_EQ(Utf8(callback_.Typed()), c.typed);
        callback_.events.clear();
    }
    Stop();
}

TEST_F(TextFieldTest, AFieldForDigitsOpensOnTheNumbersPanel) {
    int x = 0, y = 0;
    ASSERT_TRUE(FindCharacter(u'q', x, y));
    // What a tap where the letters panel has 'q' (and the numbers panel '+') types.
    const auto typedThere = [this, x, y] {
        callback_.events.clear();
        Tap(x, y);
        return Utf8(callback_.Typed());
    };
    Start();
    EXPECT_EQ(typedThere(), "q");
    Focus(TextPurpose::Digits);
    EXPECT_EQ(typedThere(), "+") << "the numbers panel";
    Focus(TextPurpose::Digits, u"12");
    EXPECT_EQ(typedThere(), "+") << "the caret moving keeps the panel";
    SendMessageW(Keyboard(), SettingsReloadMessage, 0, 0);
    EXPECT_EQ(typedThere(), "+") << "the keyboard built afresh for new settings too";
    Focus(TextPurpose::Normal);
    EXPECT_EQ(typedThere(), "q") << "the next field opens on the letters again";
    SetFocusedTextField(TextField());
    Focus(TextPurpose::Digits);
    Stop();
    // A keyboard selected while a field for digits has the focus opens on its numbers.
    Start();
    EXPECT_EQ(typedThere(), "+");
    Stop();
}
