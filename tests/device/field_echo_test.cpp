// The focused field's echo of the host's own typing, as both desktops keep
// it: reports of states the typing went through are echoes however late or
// often they come; any other text is news, and the typing is expected after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/input-panel-host/field_echo.h"

TEST(FieldEchoTest, OnlyStatesTheTypingWentThroughAreEchoes) {
    struct Report {
        const char* before;  // UTF-8
        bool cut;            // the tail of a longer text
        bool echo;
    };
    const struct Case {
        const char* what;
        const char* start;
        const char32_t* typed;  // u'\b' a Backspace, u'\x1b' a key whose effect only the field knows
        std::vector<Report> reports;
    } cases[] = {
        {"late, told twice, some never", "ab ", U"x\u00E9z", {{"ab x", false, true}, {"ab x", false, true},
                                                             {"ab x\u00E9z", false, true}}},
        {"Backspaces", "ab", U"c\b\b", {{"abc", false, true}, {"a", false, true}}},
        {"a state already passed", "ab", U"cd", {{"abcd", false, true}, {"abc", false, false}}},
        {"a change by other means, then a late echo", "ab", U"cd", {{"abx", false, false}, {"abc", false, false},
                                                                    {"abc", false, true}}},
        {"a key whose effect only the field knows", "ab", U"c\x1b" U"d",
         {{"abc", false, false}, {"abcd", false, false}}},
        {"the tail of a longer text", "34567", U"8", {{"5678", true, true}}},
        {"a shorter text, not its tail", "34567", U"8", {{"5678", false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFieldText(c.start);
        for (const char32_t* ch = c.typed; *ch; ++ch) {
            if (*ch == u'\b')
                ExpectTypedBackspace();
            else if (*ch == u'\x1b')
                ForgetFieldText();
            else
                ExpectTypedCharacter(*ch);
            AwaitFieldEcho();
        }
        for (const Report& report : c.reports)
            EXPECT_EQ(EchoOfOwnTyping(report.before, report.cut, false), report.echo) << report.before;
    }
    // No field: nothing typed is expected, and whatever a field tells is news.
    ForgetFieldText();
    ExpectTypedCharacter(U'a');
    AwaitFieldEcho();
    EXPECT_FALSE(FieldTextExpected());
    EXPECT_FALSE(EchoOfOwnTyping("a", false, false));
    ForgetFieldText();
}
