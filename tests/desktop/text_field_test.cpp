// The desktop host following a GTK application's text fields over AT-SPI on
// a private session bus, with the keys of XTest: auto-show shows the panel
// for an entry and hides it for a button, a password field is told with no
// text, a spin button asks for digits, and the caret moved by the arrow keys
// changes the text before it. The host's field trace shows what it learnt,
// and the keyboard's keys and advisory lines, as a screen reader reads them,
// what the keyboard made of it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/desktop/desktop_fixture.h"
#include "glossary/glossary_store.h"
#include "platform/registry.h"
#include "settings/parameters.h"

namespace {

// Debian's Python, which python3-gi serves.
constexpr const char* Python = "/usr/bin/python3";

std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What the host itself said on standard error (Qt and GLib may say more).
std::vector<std::string> HostLines(const std::string& path) {
    std::vector<std::string> told;
    for (const std::string& line : LinesOf(path)) {
        if (line.starts_with("input-panel-host: ")) told.push_back(line);
    }
    return told;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class TextFieldTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) return;
        std::string out, err;
        if (RunCommand(std::string(Python) +
                           " -c 'import gi; gi.require_version(\"Gtk\", \"3.0\"); from gi.repository import Gtk'",
                       "", out, err) != 0)
            GTEST_SKIP() << "python3-gi with GTK 3 (gir1.2-gtk-3.0) is not installed";
        std::string why;
        if (!session_.StartAccessibilityBus(why)) GTEST_SKIP() << why;
        trace_ = root_ + "/fields.txt";
        errors_ = root_ + "/errors.txt";
    }

    // The host with `options` (auto-show by default), its trace in trace_
    // and its errors in errors_, docked; then the application, its entry focused.
    void StartBoth(ClientWindow& panel, ClientWindow& fields, const std::string& options = "--auto-show on") {
        session_.Start({"/bin/sh", "-c", "exec \"$0\" --inject " + options + " --trace-fields >\"$1\" 2>\"$2\"",
                        HOST_PATH, trace_, errors_});
        ASSERT_TRUE(WaitForDockedPanel(panel));
        session_.Start({Python, TEXT_FIELDS_SCRIPT});
        ASSERT_TRUE(WaitForWindow("Text fields", fields));
        ASSERT_TRUE(WaitForLine("field normal \"hello world\"")) << Joined(LinesOf(trace_));
        ASSERT_TRUE(WaitForFocus(fields));
    }

    // Until the trace has `line` after the one found last.
    bool WaitForLine(const std::string& line) {
        return WaitUntil([&] {
            const std::vector<std::string> lines = LinesOf(trace_);
            for (size_t at = next_; at < lines.size(); ++at) {
                if (lines[at] != line) continue;
                next_ = at + 1;
                return true;
            }
            return false;
        });
    }

    // Stores the "Auto show" choice of a start without --auto-show.
    void StoreAutoShow(DWORD type, const BYTE* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, GeneralKeyPath, &key), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, u"Auto show", type, data, size), ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The keyboard seen through the accessibility bus (atspi_keys.py with
    // `actions`): its output lines. The host started after this tells the bus of its keys.
    std::vector<std::string> Reader(const std::string& actions) {
        std::string out, err;
        EXPECT_EQ(RunCommand(std::string(Python) + " " ATSPI_SCRIPT " input-panel-host " + actions, "", out, err), 0)
            << out << err;
        std::vector<std::string> lines;
        std::istringstream read(out);
        for (std::string line; std::getline(read, line);) lines.push_back(line);
        return lines;
    }
    void TellKeysToTheBus() { setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1); }
    void TearDown() override {
        unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        DesktopTest::TearDown();
    }

    // Glossary entries (short form, expansion) and both advisory lines shown.
    void StoreGlossary(std::initializer_list<std::pair<const char16_t*, const char16_t*>> entries) {
        ASSERT_TRUE(OpenGlossary());
        for (const auto& [shortForm, expansion] : entries) EXPECT_NE(AddEntry(shortForm, expansion), 0u);
        CloseGlossary();
        SetAdvisoryLines(2);
        SetSpaceAfterExpansion(1);
    }

    std::string trace_, errors_;
    size_t next_ = 0;
};

}  // namespace

TEST_F(TextFieldTest, TheEntryShowsThePanelAndTheButtonHidesIt) {
    ClientWindow panel, fields;
    StartBoth(panel, fields);
    for (int field = 0; field < 3; ++field) Key("Tab");  // past the password and the spin button
    EXPECT_TRUE(WaitForLine("field none")) << Joined(LinesOf(trace_));
    EXPECT_TRUE(WaitForLine("panel hidden")) << Joined(LinesOf(trace_));
    EXPECT_TRUE(WaitForNoWindow("Input Panel"));

    Key("Tab");  // round to the entry
    EXPECT_TRUE(WaitForLine("field normal \"hello world\"")) << Joined(LinesOf(trace_));
    EXPECT_TRUE(WaitForLine("panel shown")) << Joined(LinesOf(trace_));
    EXPECT_TRUE(WaitForDockedPanel(panel));
}

// The keyboard's menu takes the focus from the field while it is open: the panel it belongs to stays.
TEST_F(TextFieldTest, TheKeyboardsOwnMenuKeepsThePanel) {
    ClientWindow panel, fields, menu;
    StartBoth(panel, fields);
    ASSERT_TRUE(OpenMenu(panel, menu));
    EXPECT_TRUE(WaitForLine("field none")) << Joined(LinesOf(trace_));
    EXPECT_TRUE(WaitForLine("panel kept for the host's own window")) << Joined(LinesOf(trace_));
    Key("Escape");
    EXPECT_TRUE(WaitForLine("field normal \"hello world\"")) << Joined(LinesOf(trace_));
    EXPECT_EQ(Joined(LinesOf(trace_)).find("panel hidden"), std::string::npos) << Joined(LinesOf(trace_));
}

// The menu entry starts the host without --auto-show: the stored choice holds then.
TEST_F(TextFieldTest, AStoredChoiceTurnsAutoShowOn) {
    const DWORD on = 1;
    StoreAutoShow(REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    ClientWindow panel, fields;
    StartBoth(panel, fields, "");
    for (int field = 0; field < 3; ++field) Key("Tab");
    EXPECT_TRUE(WaitForLine("panel hidden")) << Joined(LinesOf(trace_));
    EXPECT_TRUE(WaitForNoWindow("Input Panel"));
}

// A stored choice that is not a number of the two is told, and the fields are followed without auto-show.
TEST_F(TextFieldTest, AStoredChoiceThatIsNotOneIsTold) {
    const std::u16string on = u"on";
    StoreAutoShow(REG_SZ, reinterpret_cast<const BYTE*>(on.c_str()), static_cast<DWORD>((on.size() + 1) * 2));
    ClientWindow panel, fields;
    StartBoth(panel, fields, "");
    EXPECT_EQ(HostLines(errors_),
              (std::vector<std::string>{"input-panel-host: the value \"Auto show\" under Software\\Norvane\\Tapora is "
                                        "not the number 0 or 1: auto-show stays off"}))
        << Joined(LinesOf(errors_));
}

TEST_F(TextFieldTest, TheFieldsKindAndTheTextBeforeItsCaretAreFollowed) {
    ClientWindow panel, fields;
    StartBoth(panel, fields);
    for (int left = 0; left < 6; ++left) Key("Left");
    EXPECT_TRUE(WaitForLine("field normal \"hello\"")) << Joined(LinesOf(trace_));
    Key("Tab");
    EXPECT_TRUE(WaitForLine("field password")) << Joined(LinesOf(trace_));
    Key("Tab");
    EXPECT_TRUE(WaitForLine("field digits \"42\"")) << Joined(LinesOf(trace_));
    Key("Tab");  // the button
    Key("Tab");  // round to the entry
    // The entry's caret stayed where the arrows left it.
    EXPECT_TRUE(WaitForLine("field normal \"hello\"")) << Joined(LinesOf(trace_));
    // The password was never read: none of it went through the host.
    EXPECT_EQ(Joined(LinesOf(trace_)).find("secret"), std::string::npos) << Joined(LinesOf(trace_));
}

// The entry's reports of the letters the keyboard types into it come late, as
// the keyboard types on: they are not told back to it, so its word stays
// whole, and the line it offers replaces all of it.
TEST_F(TextFieldTest, TheFieldsEchoOfTheKeyboardsTypingIsNotToldBack) {
    StoreGlossary({{u"xqz", u"exquisite"}});
    TellKeysToTheBus();
    ClientWindow panel, fields;
    StartBoth(panel, fields);
    const size_t focused = next_;
    for (const char16_t* key : {u"Space", u"x", u"q", u"z"}) ClickKey(panel, key);
    EXPECT_EQ(Reader("shown:exquisite press:exquisite"),
              (std::vector<std::string>{"exquisite shown", "pressed exquisite"}));
    // The caret moved by the user's own keyboard is told, with everything typed before it.
    Key("Left");
    ASSERT_TRUE(WaitForLine("field normal \"hello world exquisite\"")) << Joined(LinesOf(trace_));
    // Before it only the entry as it was (its focus may be told twice), none of the keyboard's own typing.
    const std::vector<std::string> lines = LinesOf(trace_);
    std::vector<std::string> told;
    for (size_t at = focused; at + 1 < next_; ++at) {
        if (lines[at].starts_with("field ") && lines[at] != "field normal \"hello world\"") told.push_back(lines[at]);
    }
    EXPECT_EQ(told, std::vector<std::string>{}) << "the keyboard's own typing, told back to it";
}

// The advisory lines follow the word before the caret as the user's own arrow
// keys move it; a password field gets none for what is typed into it, and a
// spin button opens the keyboard on its numbers.
TEST_F(TextFieldTest, TheKeyboardFollowsTheWordBeforeTheCaretAndTheFieldsKind) {
    StoreGlossary({{u"hello", u"greetings"}, {u"xqz", u"exquisite"}});
    TellKeysToTheBus();
    ClientWindow panel, fields;
    StartBoth(panel, fields);
    EXPECT_EQ(Reader("gone:greetings shown:q"), (std::vector<std::string>{"greetings gone", "q shown"}));
    for (int left = 0; left < 6; ++left) Key("Left");
    ASSERT_TRUE(WaitForLine("field normal \"hello\"")) << Joined(LinesOf(trace_));
    EXPECT_EQ(Reader("shown:greetings"), (std::vector<std::string>{"greetings shown"}));

    Key("Tab");
    ASSERT_TRUE(WaitForLine("field password")) << Joined(LinesOf(trace_));
    EXPECT_EQ(Reader("gone:greetings"), (std::vector<std::string>{"greetings gone"}));
    for (const char16_t* key : {u"x", u"q", u"z"}) ClickKey(panel, key);
    const std::vector<std::string> typed = Reader("names");
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(("\t" + typed[0] + "\t").find("\texquisite\t"), std::string::npos) << typed[0];

    Key("Tab");
    ASSERT_TRUE(WaitForLine("field digits \"42\"")) << Joined(LinesOf(trace_));
    EXPECT_EQ(Reader("shown:5 gone:q"), (std::vector<std::string>{"5 shown", "q gone"}));
}

// Where the fields cannot be followed, the keyboard docks and types as before.
class UnfollowedFieldsTest : public DesktopTest {
protected:
    // The host started with `environment` (assignments for the shell) says
    // once why it follows no field (`reason`, then maybe more).
    void ExpectToldOnce(const std::string& environment, const std::string& reason) {
        const std::string errors = root_ + "/errors.txt";
        session_.Start({"/bin/sh", "-c", environment + " exec \"$0\" --inject --auto-show on 2>\"$1\"", HOST_PATH,
                        errors});
        ClientWindow panel;
        ASSERT_TRUE(WaitForDockedPanel(panel));
        const std::vector<std::string> told = HostLines(errors);
        ASSERT_EQ(told.size(), 1u) << Joined(LinesOf(errors));
        EXPECT_TRUE(told[0].starts_with("input-panel-host: text fields are not followed: " + reason)) << told[0];
        // libatspi's own warnings are in that line, not beside it.
        EXPECT_EQ(Joined(LinesOf(errors)).find("WARNING"), std::string::npos) << Joined(LinesOf(errors));
    }
};

TEST_F(UnfollowedFieldsTest, WithoutASessionBus) { ExpectToldOnce("", "the session has no D-Bus session bus"); }

// libatspi's own warning is the reason, on the host's one line.
TEST_F(UnfollowedFieldsTest, WhereTheAccessibilityBusCannotBeReached) {
    ExpectToldOnce("AT_SPI_BUS_ADDRESS=unix:path=" + root_ + "/no-bus", "");
}

// libatspi's connections live in GLib's main context: an event loop that does not run it would never hear them.
TEST_F(UnfollowedFieldsTest, WhereQtsEventLoopIsNotGLibs) {
    std::string why;
    if (!session_.StartAccessibilityBus(why)) GTEST_SKIP() << why;
    ExpectToldOnce("QT_NO_GLIB=1", "Qt's event loop does not run GLib's");
}
