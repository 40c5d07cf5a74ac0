// tapora replay, run as the real command.
#include <gtest/gtest.h>

#include "keyboard/custom_slides.h"
#include "tests/support/device_fixture.h"
#include "glossary/glossary_store.h"
#include "keyboard/panel_tables.h"
#include "settings/parameters.h"

namespace {

// Feeds a script of pen actions to the replay command and compares the trace it prints.
class ReplayTest : public DeviceTest {
protected:
    // The script goes in as standard input. The arguments may also name a script file, as the
    // missing file in the last test does.
    int Replay(const std::string& arguments, const std::string& script) {
        return RunCommand(TaporaCommand() + " replay " + arguments, script, out_, err_);
    }
    // The trace after start-up: from the first echoed line on.
    std::string Trace() const {
        // Replay echoes a script line after "> " before the events it causes, so the first such
        // mark ends the start-up output. Without one, the whole output is returned.
        const size_t first = out_.find("> ");
        return first == std::string::npos ? out_ : out_.substr(first);
    }
    // Where a letter's key lies with the default settings (side bar at the right).
    static std::string LetterPoint(char letter) {
        // The letters fill six columns and five rows, with columns 40 apart and rows 32 high. The
        // point lies inside the key, away from its edges: cell 8 is column 2, row 1, which gives
        // 135 + 15 = 150 and 32 + 16 = 48.
        for (int cell = 0; cell < 30; ++cell) {
            if (LetterArrangement[cell] == letter) {
                const int columnStarts[] = {55, 95, 135, 175, 215, 255};
                const int x = columnStarts[cell % 6] + 15;
                const int y = (cell / 6) * 32 + 16;
                return std::to_string(x) + " " + std::to_string(y);
            }
        }
        // Not a pair of numbers, so a script built with it would be refused instead of hitting a
        // wrong key.
        return "?";
    }
    std::string out_;
    std::string err_;
};

// Printed before the first script line. The codes 16, 17, 18 and 20 are Shift, Ctrl, Alt and Caps
// Lock, and their flags include the key-up bit, so a replay begins with these released.
const std::string StartUp =
    "SetImInfo flags=0x00000003 rect=0,429,480,588\n"
    "SendVirtualKey vk=16 flags=6\nSendVirtualKey vk=17 flags=6\n"
    "SendVirtualKey vk=18 flags=6\nSendVirtualKey vk=20 flags=6\n";

TEST_F(ReplayTest, TapAndSlideTraceEveryEvent) {
    const std::string a = LetterPoint('a');
    // The slide keeps the x of the key and ends at y 0, so it goes straight up. The comment and
    // the blank line in the script leave no echo in the trace.
    ASSERT_EQ(Replay("", "# a tap and a slide\n\ntap " + a + "\nslide " + a + " " + a.substr(0, a.find(' ')) +
                             " 0\n"),
              0)
        << err_;
    // A character is sent as a press and a release. The slide first types a small a when the pen
    // goes down, then takes it back with Backspace (8) and types the capital, so the text ends as
    // aA and not aaA.
    EXPECT_EQ(out_, StartUp + "> tap " + a + "\n"
                    "SendCharEvents vk=65 keyflags=0x00000080 count=1 shift=0x00000080 char=0x00000061\n"
                    "SendCharEvents vk=65 keyflags=0x00010000 count=1 shift=0x00010000 char=0x00000061\n"
                    "> slide " + a + " " + a.substr(0, a.find(' ')) + " 0\n"
                    "SendCharEvents vk=65 keyflags=0x00000080 count=1 shift=0x00000080 char=0x00000061\n"
                    "SendCharEvents vk=65 keyflags=0x00010000 count=1 shift=0x00010000 char=0x00000061\n"
                    "SendCharEvents vk=8 keyflags=0x00000080 count=1 shift=0x00000080 char=0x00000008\n"
                    "SendCharEvents vk=8 keyflags=0x00010000 count=1 shift=0x00010000 char=0x00000008\n"
                    "SendCharEvents vk=65 keyflags=0x00000080 count=1 shift=0x00000080 char=0x00000041\n"
                    "SendCharEvents vk=65 keyflags=0x00010000 count=1 shift=0x00010000 char=0x00000041\n"
                    "text=\"aA\" caret=2\n");
    EXPECT_EQ(err_, "");
}

TEST_F(ReplayTest, EditingKeysShapeTheText) {
    // Side bar at the right: Backspace/Delete at x 363..429 row 0, Enter row 1,
    // Ctrl on the left bar row 3, the arrow keys after "show arrows" (sidebar row 3).
    const std::string script = "tap " + LetterPoint('a') + "\ntap " + LetterPoint('b') + "\ntap " +
                               LetterPoint('c') +
                               "\ntap 390 48\n"           // Enter
                               "tap " + LetterPoint('d') +
                               "\ntap 450 112\n"          // show arrows
                               "tap 380 112\n"            // Left
                               "tap 380 112\n"            // Left
                               "tap 390 16\n"             // Backspace
                               "slide 390 16 390 50\n"    // Delete
                               "tap 410 112\n"            // Home/Up: Home
                               "tap 410 112\n"            // Up
                               "tap 410 144\n"            // End/Down: End
                               "tap 20 112\n"             // Ctrl
                               "tap " + LetterPoint('x') + "\n";
    // After Enter and d the caret is at the end. Two taps on Left put it behind the line break,
    // Backspace removes c, and Delete removes the break, leaving abd. Home and Up leave the caret
    // at the start, End moves it to 3, and x under Ctrl adds nothing to the text.
    ASSERT_EQ(Replay("", script), 0) << err_;
    // Delete (46) goes out as a virtual key, pressed and released, not as a character.
    EXPECT_NE(Trace().find("SendVirtualKey vk=46 flags=4\nSendVirtualKey vk=46 flags=6\n"), std::string::npos);
    // Under Ctrl, x is sent as control character 0x18, since it is the 24th letter, and the flags
    // gain the bit 0x40000000.
    EXPECT_NE(Trace().find("keyflags=0x40000080 count=1 shift=0x40000080 char=0x00000018\n"), std::string::npos)
        << "x under Ctrl";
    const std::string last = out_.substr(out_.rfind("text="));
    EXPECT_EQ(last, "text=\"abd\" caret=3\n");
}

TEST_F(ReplayTest, StartsHidesAndShowsAdvisories) {
    // The entry is added from the test's own process, and the glossary is closed before replay, a
    // separate process, opens it.
    OpenGlossary();
    ASSERT_NE(AddEntry(u"brb", u"be right\rback"), 0u);
    CloseGlossary();
    // The dash stands for standard input, where the script is.
    ASSERT_EQ(Replay("--advisories -",
                     "tap " + LetterPoint('b') + "\n"
                     "accept 0\n"
                     "reset\n"
                     "tap 450 48   # glossary editor\n"
                     "tap 450 16\n"),
              0)
        << err_;
    // With advisories on, both lines are first shown blank, before the usual start-up events.
    EXPECT_EQ(out_.substr(0, out_.find("> ")),
              "Advisory line=0 text=\"    \"\nAdvisory line=1 text=\"    \"\n" + StartUp);
    const std::string expected =
        "> tap " + LetterPoint('b') + "\n"
        "SendCharEvents vk=66 keyflags=0x00000080 count=1 shift=0x00000080 char=0x00000062\n"
        "SendCharEvents vk=66 keyflags=0x00010000 count=1 shift=0x00010000 char=0x00000062\n"
        "Advisory line=0 text=\"    be right\\u00B6back\"\n"
        "Advisory line=1 text=\"    \"\n"
        "> accept 0\n";
    // Only the beginning is compared: the events that accept sends are checked through the final
    // text instead.
    EXPECT_EQ(Trace().substr(0, expected.size()), expected);
    // The echo keeps the comment at the end of the script line, though the command ignores it.
    EXPECT_NE(Trace().find("> tap 450 48   # glossary editor\nStart path=\"TaporaViewer.exe\" cmdline=\"\"\n"),
              std::string::npos);
    EXPECT_NE(Trace().find("> tap 450 16\nSipShowIM flags=0\n"), std::string::npos);
    // The accepted expansion replaces the typed b and gets a space after it. Its 13 characters,
    // line break included, and the space put the caret at 14.
    EXPECT_EQ(out_.substr(out_.rfind("text=")), "text=\"be right\\rback \" caret=14\n");
}

TEST_F(ReplayTest, CustomSlideTypesItsExpandedText) {
    DWORD actions[16];
    // With all other slots set to the capital slide, a slide read in a wrong direction would type
    // a plain B, and the final text would differ.
    for (DWORD& action : actions) action = CapitalSlide;
    actions[North] = CustomTextSlide;
    SetAllSlideActions(actions);
    // The text is stored with its reference and expanded when typed: 66 is B, which gives B! in
    // the text.
    WriteCustomText(u'b', North, u"&#66;!");
    const std::string b = LetterPoint('b');
    const std::string x = b.substr(0, b.find(' '));
    const int y = std::stoi(b.substr(b.find(' ') + 1));
    // The pen ends 30 above its start, between the default slide distances of 15 and 40, and
    // passes through a point 10 up on its way.
    ASSERT_EQ(Replay("", "down " + b + "\nmove " + x + " " + std::to_string(y - 10) + "\nup " + x + " " +
                             std::to_string(y - 30) + "\n"),
              0)
        << err_;
    EXPECT_EQ(out_.substr(out_.rfind("text=")), "text=\"B!\" caret=2\n");
}

TEST_F(ReplayTest, BadScriptsStopBeforeAnythingRuns) {
    struct Case {
        const char* label;
        std::string script;
        std::string error;
    };
    // In the first case a valid tap comes before the bad line, which is the fourth because the
    // blank line and the comment are counted.
    const Case cases[] = {
        {"an unknown command is named with its line, counting blanks and comments",
         "tap 1 1\n\n# fine so far\njump 1 2\n", "tapora replay: line 4: unknown command \"jump\"\n"},
        {"a missing number is refused", "tap 100\n", "tapora replay: line 1: tap needs 2 numbers\n"},
        {"a word where a number belongs is refused", "slide 1 2 3 x\n",
         "tapora replay: line 1: \"x\" is not a number from -32768 to 32767\n"},
        {"a number beyond 16 bits is refused", "down 1 40000\n",
         "tapora replay: line 1: \"40000\" is not a number from -32768 to 32767\n"},
        {"an extra argument is refused", "move 1 2 3\n", "tapora replay: line 1: unexpected \"3\"\n"},
        {"a line other than 0 or 1 is refused", "accept 2\n", "tapora replay: line 1: accept takes line 0 or 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

        EXPECT_EQ(Replay("", c.script), 2) << c.script;
        EXPECT_EQ(err_, c.error);
        // The script is checked as a whole before it runs: even the start-up events are missing,
        // and so is the valid tap before the unknown command.
        EXPECT_EQ(out_, "");
    }
    // A script file that cannot be read and, below, an unknown option exit with the same status as
    // a bad script.
    EXPECT_EQ(Replay(root_ + "/missing.txt", ""), 2);
    EXPECT_NE(err_.find("cannot read script"), std::string::npos);
    EXPECT_EQ(Replay("--verbose", ""), 2);
}

}  // namespace
