// The exact callback calls and flag words of key output.
#include <gtest/gtest.h>

#include "tests/keyboard/engine_fixture.h"
#include "keyboard/key_output.h"

namespace {

// Calls the output functions directly, with no keyboard, panels or pen involved, and records what
// reaches the host callback.
class KeyOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The callback has to be set before the latches are released, because without one a
        // release changes nothing. The releases are themselves recorded, so the record is cleared
        // last.
        SetKeyCallback(&callback_);
        ReleaseAllModifiers();
        callback_.events.clear();
    }
    void TearDown() override {
        // Released while the callback is still attached, for the same reason as in SetUp. The
        // callback is then detached, since the recorder is a member and dies with the fixture.
        ReleaseAllModifiers();
        SetKeyCallback(nullptr);
    }
    KeyEventRecorder callback_;
};

// Every character must give exactly two events, down and up, with the same key and word. The rows
// cover how latches change the flags and how Ctrl turns a character into a control code.
TEST_F(KeyOutputTest, CharacterEventsCarryTheLatches) {
    struct Case {
        const char* label;
        WCHAR ch;
        // Latched in this order before the character is sent.
        std::vector<Modifier> held;
        // The virtual key, or 0 for a character that has none and travels as its character alone.
        UINT vk;
        // Shift adds 0x20000000, Ctrl 0x40000000 and Alt 0x10000000 to both events, so all three
        // make 0x70000080 on the way down. Caps Lock adds nothing. A down event that yields no
        // character also has 0x00010000, as for a digit 1 under Ctrl.
        UINT down;
        UINT up;
        // The character, or its control code under Ctrl: Z is 90, less 64 gives 26. A character
        // without a control code has 0xFFFFFFFF and not 0, because 0 is a real code, the NUL of
        // Ctrl with 2.
        UINT word;
    };
    const Case cases[] = {
        {"a plain letter is its key and its character", u'a', {}, 65, 0x00000080, 0x00010000, 0x61},
        {"a letter under Ctrl is its control code", u'a', {CtrlModifier}, 65, 0x40000080, 0x40010000, 1},
        {"a capital under Ctrl is the same control code", u'Z', {CtrlModifier}, 90, 0x40000080, 0x40010000, 26},
        {"a digit under Ctrl has no control code", u'1', {CtrlModifier}, 49, 0x40010080, 0x40010000, 0xFFFFFFFF},
        {"Ctrl with 2 is NUL", u'2', {CtrlModifier}, 50, 0x40000080, 0x40010000, 0},
        {"Ctrl with @ is NUL on the 2 key", u'@', {CtrlModifier}, 50, 0x40000080, 0x40010000, 0},
        {"Ctrl with a brace is Escape", u'{', {CtrlModifier}, 219, 0x40000080, 0x40010000, 27},
        {"Ctrl with a bar is code 28", u'|', {CtrlModifier}, 220, 0x40000080, 0x40010000, 28},
        {"Ctrl with a bracket is code 29", u']', {CtrlModifier}, 221, 0x40000080, 0x40010000, 29},
        {"Ctrl with 6 is code 30", u'6', {CtrlModifier}, 54, 0x40000080, 0x40010000, 30},
        {"Ctrl with a minus is code 31", u'-', {CtrlModifier}, 189, 0x40000080, 0x40010000, 31},
        {"a space under Ctrl stays a space", u' ', {CtrlModifier}, 32, 0x40000080, 0x40010000, 32},
        {"Enter under Ctrl is a line feed", u'\r', {CtrlModifier}, 13, 0x40000080, 0x40010000, 10},
        {"Backspace under Ctrl has no control code", u'\b', {CtrlModifier}, 8, 0x40010080, 0x40010000, 0xFFFFFFFF},
        {"a letter without a key has no control code", u'\u00E9', {CtrlModifier}, 0, 0x40010080, 0x40010000,
         0xFFFFFFFF},
        {"Shift sets its flag", u'A', {ShiftModifier}, 65, 0x20000080, 0x20010000, 0x41},
        {"Alt sets its flag and keeps the character", u'a', {AltModifier}, 65, 0x10000080, 0x10010000, 0x61},
        {"all three latches set their flags and Ctrl gives the code", u'x',
         {ShiftModifier, CtrlModifier, AltModifier}, 88, 0x70000080, 0x70010000, 24},
        {"Caps Lock sets no flag", u'a', {CapsLockModifier}, 65, 0x00000080, 0x00010000, 0x61},
        {"a letter without a key goes as its character alone", u'\u00E9', {}, 0, 0x80, 0x00010000, 0xE9},
        {"the grave accent has no key", u'`', {}, 0, 0x80, 0x00010000, 0x60},
        {"the tilde has no key", u'~', {}, 0, 0x80, 0x00010000, 0x7E},
        {"a line feed has no key", u'\n', {}, 0, 0x80, 0x00010000, 0x0A},
        {"a shifted symbol takes its digit's key", u')', {}, 48, 0x80, 0x00010000, 0x29},
        {"a quote takes the quote key", u'"', {}, 222, 0x80, 0x00010000, 0x22},
        {"a colon takes the semicolon key", u':', {}, 186, 0x80, 0x00010000, 0x3A},
        {"a question mark takes the slash key", u'?', {}, 191, 0x80, 0x00010000, 0x3F},
        {"a backslash takes its key", u'\\', {}, 220, 0x80, 0x00010000, 0x5C},
        {"a tab takes the Tab key", u'\t', {}, 9, 0x80, 0x00010000, 0x09},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (Modifier m : c.held) PressModifier(m);
        // Pressing the latches was recorded too. Only the events of the character may remain, or
        // the indexes below would point at the wrong ones.
        callback_.events.clear();
        SendCharacter(c.ch);
        // Stops the test here if the count is wrong, since the next lines index both events.
        ASSERT_EQ(callback_.events.size(), 2u);
        const auto& down = callback_.events[0];
        const auto& up = callback_.events[1];
        EXPECT_TRUE(down.character && up.character);
        EXPECT_EQ(down.vk, c.vk) << "U+" << std::hex << unsigned(c.ch);
        EXPECT_EQ(up.vk, c.vk);
        EXPECT_EQ(down.flags, c.down) << "U+" << std::hex << unsigned(c.ch);
        EXPECT_EQ(up.flags, c.up) << "U+" << std::hex << unsigned(c.ch);
        EXPECT_EQ(down.word, c.word) << "U+" << std::hex << unsigned(c.ch);
        EXPECT_EQ(up.word, c.word);
        // Sending a character does not end a latch at this level, as the count of two events
        // shows. Without this line the latches of one row would colour the next.
        ReleaseAllModifiers();
    }
}

// Cursor keys have the no-character flag 0x00010000 even on the way down, unlike letters, although
// the arrows still carry a word from 24 to 27.
TEST_F(KeyOutputTest, CursorKeys) {
    struct Case {
        const char* label;
        CursorKey key;
        UINT vk;
        UINT word;
    };
    const Case cases[] = {
        {"Home carries no character", HomeCursorKey, 36, 0},
        {"End carries no character", EndCursorKey, 35, 0},
        {"Left carries the left arrow's code", LeftCursorKey, 37, 27},
        {"Right carries the right arrow's code", RightCursorKey, 39, 26},
        {"Down carries the down arrow's code", DownCursorKey, 40, 25},
        {"Up carries the up arrow's code", UpCursorKey, 38, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

        callback_.events.clear();
        SendCursorKey(c.key);
        ASSERT_EQ(callback_.events.size(), 2u);
        EXPECT_EQ(callback_.events[0].vk, c.vk);
        EXPECT_EQ(callback_.events[0].flags, 0x00010080u);
        EXPECT_EQ(callback_.events[1].flags, 0x00010000u);
        EXPECT_EQ(callback_.events[0].word, c.word);
        EXPECT_EQ(callback_.events[1].word, c.word);
    }
    // The latches from here on add up: Shift alone gives 0x20010080, and with Ctrl pressed as well
    // the flags become 0x60010080.
    PressModifier(ShiftModifier);
    callback_.events.clear();
    SendCursorKey(LeftCursorKey);
    EXPECT_EQ(callback_.events[0].flags, 0x20010080u);
    EXPECT_EQ(callback_.events[1].flags, 0x20010000u);
    // No Ctrl code for cursor keys.
    PressModifier(CtrlModifier);
    callback_.events.clear();
    SendCursorKey(RightCursorKey);
    EXPECT_EQ(callback_.events[0].flags, 0x60010080u);
    // Still the right arrow's own word: Ctrl changes the flags and leaves the word alone.
    EXPECT_EQ(callback_.events[0].word, 26u);
}

// Covers whole texts, bare key taps and the latches, each starting from an empty record.
TEST_F(KeyOutputTest, TextsTapsAndModifiers) {
    SendText(u"");
    EXPECT_TRUE(callback_.events.empty());
    SendText(u"ab");
    EXPECT_EQ(callback_.Words(), "a b");
    // Two characters make four events, a down and an up for each, while Words names each character
    // once.
    EXPECT_EQ(callback_.events.size(), 4u);
    callback_.events.clear();

    // 46 is the virtual key of Delete. A bare tap uses other flags than characters do, and its up
    // event differs from its down event by the bit of value 2.
    SendKeyTap(46);
    ASSERT_EQ(callback_.events.size(), 2u);
    EXPECT_EQ(callback_.events[0].vk, 46u);
    EXPECT_EQ(callback_.events[0].flags, 4u);
    EXPECT_EQ(callback_.events[1].flags, 6u);
    callback_.events.clear();

    PressModifier(AltModifier);
    EXPECT_EQ(IsModifierHeld(AltModifier), 1);
    PressModifier(CapsLockModifier);
    ReleaseAllModifiers();
    // Only Alt and Caps Lock were held, yet all four releases are sent, in a fixed order that does
    // not follow the order of pressing.
    EXPECT_EQ(callback_.Words(), "+Alt +Caps -Shift -Ctrl -Alt -Caps");
    EXPECT_EQ(IsModifierHeld(AltModifier), 0);
    EXPECT_EQ(IsModifierHeld(CapsLockModifier), 0);
}

// A latch changes only together with the event that reports it. With no callback to tell, pressing
// Ctrl does not latch it and releasing Shift does not free it, so the latches keep matching what
// the host last heard.
TEST_F(KeyOutputTest, WithoutACallbackNothingIsSentAndLatchesStay) {
    PressModifier(ShiftModifier);
    SetKeyCallback(nullptr);
    PressModifier(CtrlModifier);
    ReleaseModifier(ShiftModifier);
    ReleaseAllModifiers();
    SendCharacter(u'a');
    SendCursorKey(LeftCursorKey);
    SendKeyTap(27);
    EXPECT_EQ(IsModifierHeld(CtrlModifier), 0);
    EXPECT_EQ(IsModifierHeld(ShiftModifier), 1);
    // Attaching a callback replays nothing that was asked for in between, so the record holds just
    // the first press. It also lets TearDown release the Shift that is still held.
    SetKeyCallback(&callback_);
    EXPECT_EQ(callback_.Words(), "+Shift");
}

TEST(HidePanel, AsksTheSystemToHideTheInputPanel) {
    // Static because a lambda without captures can reach it no other way, and cleared because it
    // outlives the test.
    static std::vector<DWORD> shown;
    shown.clear();
    SetSipShowHandler([](DWORD flags) -> BOOL {
        shown.push_back(flags);
        return TRUE;
    });
    HidePanel();
    // The handler is global, so it is removed before the check and does not stay on for later
    // tests.
    SetSipShowHandler(nullptr);
    EXPECT_EQ(shown, std::vector<DWORD>{SIPF_OFF});
}

}  // namespace
