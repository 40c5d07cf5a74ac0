// The host as sway's input method: an application of the test's own with a
// text-input field (text_input_client.c) whose focus shows and hides the
// panel, whose text before the caret starts the keyboard's word, and which
// receives the keyboard's text as commits; a password field; the Qt
// application, which speaks no text-input, still typed into by the virtual
// keyboard; and `tapora panel` on the running host.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "glossary/glossary_store.h"
#include "keyboard/key_actions.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/panel_geometry.h"
#include "keyboard/pen_tracking.h"
#include "settings/parameters.h"
#include "tests/device/host_process.h"
#include "tests/device/wayland_session.h"

extern char** environ;

namespace {

// Points of the default panel (side bar at the right), as the headless host takes them.
constexpr int H[] = {110, 16}, O[] = {110, 112}, W[] = {70, 48}, L[] = {230, 112}, Ctrl[] = {27, 112};

std::string Tap(const int* point) { return "tap " + std::to_string(point[0]) + " " + std::to_string(point[1]) + "\n"; }

// A tap on the first key of kind `kind` of the start panels, found with this
// process's own engine for the settings in the device root.
std::string TapKind(KeyKind kind) {
    ReadAllOptions();
    StartKeyboardInput();
    std::string tap;
    for (int row = 0; row < GridRows && tap.empty(); ++row) {
        for (int column = 0; column < GridColumns && tap.empty(); ++column) {
            const CellContent cell = EvaluateCell(row, column, TapCode, 0);
            if (cell.character != 0 || cell.kind != kind) continue;
            const PixelSpan across = ColumnSpan(column), down = RowSpan(row);
            const int point[] = {(across.first + across.last) / 2, (down.first + down.last) / 2};
            tap = Tap(point);
        }
    }
    StopKeyboard();
    return tap;
}

// text_input_client, told what its field holds on its standard input.
class TextInputClient {
public:
    explicit TextInputClient(const std::string& record) : record_(record) {
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        std::string program = TEXT_INPUT_CLIENT_PATH, file = record;
        char* argv[] = {program.data(), file.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        if (posix_spawn(&child_, argv[0], &actions, nullptr, argv, environ) != 0) child_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        input_ = in[1];
    }
    ~TextInputClient() {
        if (input_ >= 0) close(input_);
        if (child_ > 0) {
            kill(child_, SIGTERM);
            waitpid(child_, nullptr, 0);
        }
    }
    void Say(const std::string& line) {
        const std::string whole = line + "\n";
        [[maybe_unused]] const ssize_t written = write(input_, whole.data(), whole.size());
    }
    std::string Record() const {
        std::ifstream in(record_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Waits a few seconds for `line` as a line of its own after what earlier waits found.
    bool WaitFor(const std::string& line) {
        for (int tries = 0; tries < 500; ++tries) {
            const std::string record = Record();
            const size_t found = ("\n" + record).find("\n" + line + "\n", consumed_);
            if (found != std::string::npos) {
                consumed_ = found + line.size() + 1;
                return true;
            }
            usleep(20000);
        }
        return false;
    }

private:
    std::string record_;
    pid_t child_ = -1;
    int input_ = -1;
    size_t consumed_ = 0;
};

class WaylandInputMethodTest : public WaylandSessionTest {
protected:
    // Whether the running host's panel comes to be shown (or hidden) within a few seconds.
    static bool WaitForPanel(bool shown) {
        for (int tries = 0; tries < 500; ++tries) {
            SIPINFO info = {};
            if (AskRunningHost(false, info) && ((info.fdwFlags & SIPF_ON) != 0) == shown) return true;
            usleep(20000);
        }
        return false;
    }
    static int Tapora(const std::string& words) {
        std::string out, err;
        return RunCommand(TaporaCommand() + " " + words, "", out, err);
    }
    void FocusRecorder() const { Sway("'[title=\"text recorder\"]' focus"); }
};

TEST_F(WaylandInputMethodTest, AFieldTakingTheFocusShowsThePanelAndLosingItHidesIt) {
    InstallKeyboard();
    HostProcess host({"--inject"});
    // The Qt application, which has the focus, has no field: the panel hides.
    EXPECT_TRUE(WaitForPanel(false)) << host.Trace();
    TextInputClient field(root_ + "/field.txt");
    ASSERT_TRUE(field.WaitFor("enter")) << field.Record();
    EXPECT_TRUE(WaitForPanel(true));
    field.Say("disable");
    EXPECT_TRUE(WaitForPanel(false));
    field.Say("enable");
    EXPECT_TRUE(WaitForPanel(true));
    // The command hides and shows the running host's panel.
    EXPECT_EQ(Tapora("panel toggle"), 0);
    EXPECT_TRUE(WaitForPanel(false));
    EXPECT_EQ(Tapora("panel toggle"), 0);
    EXPECT_TRUE(WaitForPanel(true));
    // The focus going to the application without a field hides it again.
    FocusRecorder();
    EXPECT_TRUE(field.WaitFor("leave"));
    EXPECT_TRUE(WaitForPanel(false));
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Finish(), 0);
    EXPECT_EQ(Tapora("panel show"), 1) << "no host runs any more";
}

TEST_F(WaylandInputMethodTest, AnExpansionReplacesTheWordBeforeTheCaretInOneCommit) {
    OpenGlossary();
    ASSERT_NE(AddEntry(u"wo", u"w\u00F6rld\u20AC\U0001F600"), 0u);
    CloseGlossary();
    SetAdvisoryLines(2);
    HostProcess host({"--inject", "--headless", "--advisories"});
    ASSERT_TRUE(host.ReadUntil("SetImInfo")) << host.Trace();
    TextInputClient field(root_ + "/field.txt");
    ASSERT_TRUE(field.WaitFor("enter")) << field.Record();
    // The field's word before the caret is the keyboard's: its expansion is offered.
    field.Say("text Hello wo");
    ASSERT_TRUE(host.ReadUntil("Advisory line=0 text=\"    w\\u00F6rld\\u20AC\\uD83D\\uDE00\"")) << host.Trace();
    host.Write("accept 0\n");
    EXPECT_TRUE(field.WaitFor("delete 2 0")) << field.Record();
    EXPECT_TRUE(field.WaitFor("commit w\\u{f6}rld\\u{20ac}\\u{1f600}\\u{20}")) << field.Record();
    EXPECT_TRUE(field.WaitFor("text Hello\\u{20}w\\u{f6}rld\\u{20ac}\\u{1f600}\\u{20}")) << field.Record();
    // Typed letters are commits too, and Backspace deletes in the field's
    // text; Enter is a key.
    host.Write(Tap(H) + Tap(O));
    EXPECT_TRUE(field.WaitFor("text Hello\\u{20}w\\u{f6}rld\\u{20ac}\\u{1f600}\\u{20}ho")) << field.Record();
    host.Write(TapKind(BackspaceDeleteKey) + TapKind(EnterKey));
    EXPECT_TRUE(field.WaitFor("delete 1 0")) << field.Record();
    EXPECT_TRUE(field.WaitFor("text Hello\\u{20}w\\u{f6}rld\\u{20ac}\\u{1f600}\\u{20}h")) << field.Record();
    EXPECT_TRUE(field.WaitFor("key 28")) << field.Record();
    // Ctrl and a letter are a command: keys, not text.
    host.Write(Tap(Ctrl) + Tap(L));
    EXPECT_TRUE(field.WaitFor("key 29") && field.WaitFor("key 38")) << field.Record();
    const std::string record = field.Record();
    EXPECT_EQ(record.find("\ncommit l"), std::string::npos) << record;
    size_t commits = 0;
    for (size_t at = record.find("\ncommit w"); at != std::string::npos; at = record.find("\ncommit w", at + 1)) ++commits;
    EXPECT_EQ(commits, 1u) << "the whole expansion, in one commit:\n" << record;
    EXPECT_EQ(record.find("\nkey "), record.find("\nkey 28\n")) << "no key went to the field before Enter:\n" << record;
    EXPECT_EQ(host.Finish(), 0);
}

TEST_F(WaylandInputMethodTest, TextThatCannotBeReadLeavesNothingToDeleteIn) {
    HostProcess host({"--inject", "--headless", "--advisories"});
    ASSERT_TRUE(host.ReadUntil("SetImInfo")) << host.Trace();
    TextInputClient field(root_ + "/field.txt");
    ASSERT_TRUE(field.WaitFor("enter")) << field.Record();
    ASSERT_TRUE(host.ReadUntil("Advisory line=1")) << host.Trace();
    const struct Case {
        const char* what;
        const char* told;  // lines for the client
        int reports;       // the states it tells
    } cases[] = {
        {"a caret within the two bytes of an accented letter", "text h\u00E9llo\ncaret 2", 2},
        {"text that is not UTF-8", "text caf\xFF", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field.Say("text ok");
        ASSERT_TRUE(host.ReadUntil("Advisory line=1")) << host.Trace();
        field.Say(c.told);
        for (int report = 0; report < c.reports; ++report) ASSERT_TRUE(host.ReadUntil("Advisory line=1")) << host.Trace();
        host.Write(TapKind(BackspaceDeleteKey));
        EXPECT_TRUE(field.WaitFor("key 14")) << "Backspace is the key:\n" << field.Record();
    }
    EXPECT_EQ(field.Record().find("delete"), std::string::npos) << field.Record();
    EXPECT_EQ(host.Finish(), 0);
}

TEST_F(WaylandInputMethodTest, AnApplicationWithoutAFieldGetsKeysAndAPasswordShowsNoLine) {
    OpenGlossary();
    ASSERT_NE(AddEntry(u"wo", u"w\u00F6rld"), 0u);
    CloseGlossary();
    SetAdvisoryLines(2);
    HostProcess host({"--inject", "--headless", "--advisories"});
    ASSERT_TRUE(host.ReadUntil("SetImInfo")) << host.Trace();
    // The Qt application speaks no text-input: the virtual keyboard types into it.
    host.Write(Tap(H) + Tap(O));
    EXPECT_TRUE(WaitForLine("text ho")) << Recorded();
    EXPECT_TRUE(WaitForLine("key o -")) << Recorded();
    ASSERT_TRUE(host.ReadUntil("> tap 110 112") && host.ReadUntil("Advisory line=1")) << host.Trace();

    // Each report of the field shows the lines again: its focus taken, lost,
    // and taken again by the password field.
    TextInputClient field(root_ + "/field.txt");
    ASSERT_TRUE(field.WaitFor("enter")) << field.Record();
    ASSERT_TRUE(host.ReadUntil("Advisory line=1")) << host.Trace();
    field.Say("disable\ntext pass\npurpose 8\nenable");
    ASSERT_TRUE(host.ReadUntil("Advisory line=1") && host.ReadUntil("Advisory line=1")) << host.Trace();
    host.Write(Tap(W) + Tap(O));
    EXPECT_TRUE(field.WaitFor("text passwo")) << field.Record();
    // A password's text is not kept: Backspace is the key.
    host.Write(TapKind(BackspaceDeleteKey));
    EXPECT_TRUE(field.WaitFor("key 14")) << field.Record();
    EXPECT_EQ(host.Finish(), 0);
    EXPECT_EQ(host.Trace().find("rld"), std::string::npos) << "no line for a password:\n" << host.Trace();
}

TEST_F(WaylandInputMethodTest, ASecondInputMethodSaysSoAndTypesWithTheVirtualKeyboard) {
    InstallKeyboard();
    // A headless host of another device root holds the seat's input method.
    const std::string other = root_ + "/other";
    std::filesystem::create_directories(other);
    setenv("TAPORA_DEVICE", other.c_str(), 1);
    HostProcess holder({"--inject", "--headless"});
    setenv("TAPORA_DEVICE", root_.c_str(), 1);
    ASSERT_TRUE(holder.ReadUntil("SetImInfo")) << holder.Trace();
    TextInputClient field(root_ + "/field.txt");
    ASSERT_TRUE(field.WaitFor("enter")) << field.Record();

    // The desktop host says so once, and keeps its panel shown: it answers
    // other processes only once it follows the fields (or not).
    const std::string told = root_ + "/told.txt";
    pid_t desktop = SpawnWith({"/bin/sh", "-c", "exec " + ShellQuoted(HostPath()) + " --inject 2>" + ShellQuoted(told)}, {});
    ASSERT_GT(desktop, 0);
    EXPECT_TRUE(WaitForPanel(true));
    std::ifstream in(told);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "input-panel-host: another input method holds the Wayland seat; Tapora types with its virtual "
              "keyboard\n");
    StopChild(desktop);

    // A headless one types into the field by its keys.
    std::string out, err;
    EXPECT_EQ(RunCommand(HostPath() + " --inject --headless", Tap(H), out, err), 0);
    EXPECT_TRUE(field.WaitFor("key 35")) << "h, by its key:\n" << field.Record();
    EXPECT_EQ(holder.Finish(), 0);
}

}  // namespace
