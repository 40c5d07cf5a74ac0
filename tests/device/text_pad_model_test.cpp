// The editor text that key events build.
#include <gtest/gtest.h>

#include "keyboard/key_output.h"
#include "device/input-panel-host/text_pad_model.h"

namespace {

// Key events as the engine sends them: a down with the character, an up without.
void Type(TextPad& pad, UINT vk, UINT character, UINT modifiers = 0, bool noCharacter = false) {
    ApplyCharEvent(pad, vk, KeyStateDownFlag | modifiers | (noCharacter ? KeyShiftNoCharacterFlag : 0), character);
    ApplyCharEvent(pad, vk, KeyShiftNoCharacterFlag | modifiers, character);
}
void Cursor(TextPad& pad, UINT vk) { Type(pad, vk, 0, 0, true); }

TEST(TextPadModel, AppliesCharactersAndEditingKeys) {
    TextPad pad;
    for (char16_t c : std::u16string(u"ab")) Type(pad, 0, c);
    Type(pad, 13, u'\r');
    for (char16_t c : std::u16string(u"cdef")) Type(pad, 0, c);
    EXPECT_EQ(pad.text, u"ab\rcdef");
    EXPECT_EQ(pad.caret, 7u);

    struct Step {
        const char* label;
        UINT vk;
        size_t caret;
    };
    const Step steps[] = {
        {"up: column 4 clamps to the end of the shorter line", VK_UP, 2},
        {"up: no line above", VK_UP, 2},
        {"down keeps the column", VK_DOWN, 5},
        {"home goes to the start of the line", VK_HOME, 3},
        {"left crosses the line break", VK_LEFT, 2},
        {"end stays at the end of the line", VK_END, 2},
        {"right crosses the line break", VK_RIGHT, 3},
        {"end goes to the end of the line", VK_END, 7},
        {"down: no line below", VK_DOWN, 7},
        {"right stays at the end of the text", VK_RIGHT, 7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        Cursor
(pad, step.vk);
        EXPECT_EQ(pad.caret, step.caret) << "vk " << step.vk;
    }

    Cursor(pad, VK_HOME);
    Type(pad, 8, u'\b');  // joins the lines
    EXPECT_EQ(pad.text, u"abcdef");
    EXPECT_EQ(pad.caret, 2u);
    ApplyVirtualKey(pad, VK_DELETE, KEYEVENTF_SILENT);
    ApplyVirtualKey(pad, VK_DELETE, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
    EXPECT_EQ(pad.text, u"abdef");
    ApplyVirtualKey(pad, VK_ESCAPE, KEYEVENTF_SILENT);
    // Control codes under Ctrl and the no-character word insert nothing; a
    // space under Ctrl is still a space.
    Type(pad, 65, 1, KeyShiftAnyCtrlFlag);
    Type(pad, 49, NoCtrlCode, KeyShiftAnyCtrlFlag, true);
    Type(pad, 13, 10, KeyShiftAnyCtrlFlag);
    Type(pad, 32, 32, KeyShiftAnyCtrlFlag);
    Type(pad, 65, u'A', KeyShiftAnyShiftFlag | KeyShiftAnyAltFlag);
    EXPECT_EQ(pad.text, u"ab Adef");
    EXPECT_EQ(pad.caret, 4u);

    TextPad empty;
    Type(empty, 8, u'\b');
    ApplyVirtualKey(empty, VK_DELETE, KEYEVENTF_SILENT);
    Cursor(empty, VK_LEFT);
    Cursor(empty, VK_UP);
    EXPECT_EQ(empty.text, u"");
    EXPECT_EQ(empty.caret, 0u);
}

}  // namespace
