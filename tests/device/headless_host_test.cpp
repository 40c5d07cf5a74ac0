// The input-panel host run headless, with the real keyboard library.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "tests/support/device_fixture.h"
#include "glossary/glossary_store.h"
#include "tests/device/host_process.h"
#include "device/input-panel-host/input_method_loading.h"
#include "platform/input_methods.h"
#include "keyboard/panel_tables.h"
#include "platform/shell.h"

namespace {

// Each test drives the host with a script of text lines and judges it by its exit status, its
// trace in out_ and its complaints in err_. Runs with a fixed script go through Run; tests that
// must act between two lines use a HostProcess instead.
class HeadlessHostTest : public DeviceTest {
protected:
    // The script is the command's input, and the call returns with the exit status once the host
    // has ended.
    int Run(const std::string& arguments, const std::string& script) {
        return RunCommand(HostPath() + " --headless " + arguments, script, out_, err_);
    }
    // The middle of a letter's key with the default settings (side bar at the right).
    static std::string LetterPoint(char letter) {
        // The letters fill five rows of six cells, each 40 by 32 pixels, starting at x 55. Cell 8
        // is column 2 of row 1, so its point is 55 + 80 + 15 = 150 and 32 + 16 = 48, written "150
        // 48" as the tap command takes it.
        for (int cell = 0; cell < 30; ++cell) {
            if (LetterArrangement[cell] == letter) {
                return std::to_string(55 + (cell % 6) * 40 + 15) + " " + std::to_string((cell / 6) * 32 + 16);
            }
        }
        // A character outside the arrangement gives no coordinates, so a wrong letter cannot
        // quietly tap some other key.
        return "?";
    }
    std::string out_;
    std::string err_;
};

// The y is that of the fifth row, 4 * 32 + 16 = 144.
constexpr const char* MenuKeyPoint = "450 144";  // side bar, last row

TEST_F(HeadlessHostTest, TapsSlidesMenuAnswersAndCommandsRunInOrder) {
    OpenGlossary();
    // The carriage return in the expansion checks that a line break survives the way into the
    // text; the final trace line shows it escaped.
    ASSERT_NE(AddEntry(u"brb", u"be right\rback"), 0u);
    CloseGlossary();
    const std::string a = LetterPoint('a');
    // The slide keeps the x of the letter and ends at y 0, a straight upward stroke. It types the
    // capital A that closes the final text.
    const std::string aX = a.substr(0, a.find(' '));
    // The order matters: the tap on b gives command 10 an entry to accept, and the answer is
    // queued before the first menu opens. The second menu finds the queue empty and gets 0.
    const std::string script = "tap " + LetterPoint('b') + "\n"
                               "command 0x0001000A   # a notification from box 10: no accept\n"
                               "command 10\n"
                               "slide " + a + " " + aX + " 0\n"
                               "answer 1007\n"
                               "tap " + MenuKeyPoint + "\n"
                               "tap " + MenuKeyPoint + "\n";
    ASSERT_EQ(Run("", script), 0) << err_;
    EXPECT_EQ(err_, "");
    // Everything before the first echoed line is the host's start. Flags 6 are KEYEVENTF_KEYUP and
    // KEYEVENTF_SILENT, 2 + 4, so Shift, Ctrl, Alt and Caps Lock are all released before the
    // script begins.
    EXPECT_EQ(out_.substr(0, out_.find("> ")),
              "SetImInfo flags=0x00000003 rect=0,455,480,614\n"
              "SendVirtualKey vk=16 flags=6\nSendVirtualKey vk=17 flags=6\n"
              "SendVirtualKey vk=18 flags=6\nSendVirtualKey vk=20 flags=6\n")
        << "the panel's bottom is the screen's 640 rows less the 26 of the menu bar";
    // The two echoed lines must follow each other directly, which proves that the notification
    // printed nothing. The accepted entry then starts with a Backspace, key 8, that takes back the
    // typed b.
    EXPECT_NE(out_.find("> command 0x0001000A   # a notification from box 10: no accept\n> command 10\n"
                        "SendCharEvents vk=8 keyflags=0x00000080"),
              std::string::npos);
    // The menu takes the queued answer while the library refuses to be unloaded;
    // "1 advisory line" makes the panel 31 pixels taller. The next menu is dismissed.
    EXPECT_NE(out_.find("> tap " + std::string(MenuKeyPoint) + "\nMenu answer=1007\nDllCanUnloadNow=1\n"),
              std::string::npos);
    // The top moves from 455 to 424, the 31 pixels of the advisory line, while the bottom stays at
    // 614.
    EXPECT_NE(out_.find("SetImInfo flags=0x00000003 rect=0,424,480,614\n> tap " + std::string(MenuKeyPoint) +
                        "\nMenu answer=0\nDllCanUnloadNow=1\n"),
              std::string::npos);
    // The caret stands at the end: 8 characters of "be right", the line break, 4 of "back", a
    // space and the A make 15.
    EXPECT_EQ(out_.substr(out_.rfind("text=")), "text=\"be right\\rback A\" caret=15\n");
}

TEST_F(HeadlessHostTest, ScreenshotShowsTheKeyboardPanel) {
    // The pictures must lie in the device's image folder before the host starts, as the panel is
    // drawn from them.
    const std::filesystem::path images = std::filesystem::path(root_) / "fs/windows/Tapora/Image";
    std::filesystem::create_directories(images);
    for (const auto& picture : std::filesystem::directory_iterator(PICTURE_DIR)) {
        if (picture.path().extension() == ".png") std::filesystem::copy_file(picture.path(), images / picture.path().filename());
    }
    const std::string shot = documents_ + "/panel.png";
    ASSERT_EQ(Run("", "paint\nscreenshot " + shot + "\n"), 0) << err_;
    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 480);
    // Five key rows of 32 pixels.
    EXPECT_EQ(image.height(), 160);
    // The letter panel lies in the main zone, which starts at x 55 with the side bar at the right.
    const QImage letters((images / "LetterNormal.png").c_str());
    ASSERT_FALSE(letters.isNull());
    int differing = 0;
    // Every seventh pixel in both directions is compared, 35 columns by 23 rows, or 805 points.
    // Not one may differ, so the picture has to be drawn unscaled at exactly x 55, y 0; a shift by
    // a single pixel would show at the key edges.
    for (int y = 0; y < 160; y += 7) {
        for (int x = 0; x < 241; x += 7) differing += image.pixel(55 + x, y) != letters.pixel(x, y);
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(HeadlessHostTest, BadLinesStopTheScriptNamingTheLine) {
    struct Case {
        const char* what;
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {"an unknown command is named with its line, counting blanks and comments",
         "tap 1 1\n\n# two lines on\njump 1 2\n", "line 4: unknown command \"jump\""},
        {"a missing number is refused", "command\n", "line 1: command needs a number"},
        {"a bad hex digit is refused", "post 0x80g2\n",
         "line 1: \"0x80g2\" is not a number from 0 to 4294967295 (decimal or 0x hex)"},
        {"a negative answer is refused", "answer -1\n",
         "line 1: \"-1\" is not a number from 0 to 2147483647 (decimal or 0x hex)"},
        {"a screenshot without a file name is refused", "screenshot\n", "line 1: screenshot needs a file name"},
        {"a screenshot that cannot be written stops the script", "screenshot " + root_ + "/no/such/folder/x.png\n",
         "line 1: cannot write the screenshot \"" + root_ + "/no/such/folder/x.png\": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);

        EXPECT_EQ(Run("", c.script), 2) << c.script;
        EXPECT_EQ(err_, "input-panel-host: " + c.error + "\n");
        EXPECT_EQ(out_.find("text="), std::string::npos) << "a stopped script has no final text";
    }
    EXPECT_NE(out_.find("> screenshot"), std::string::npos) << "lines run as they come, up to the bad one";
    EXPECT_EQ(Run("--script " + root_ + "/missing.txt", ""), 2);
    EXPECT_NE(err_.find("cannot read script"), std::string::npos);
    EXPECT_EQ(RunCommand(HostPath() + " --library " + root_ + "/missing.so --headless", "", out_, err_), 1);
    EXPECT_NE(err_.find("cannot load"), std::string::npos);
    EXPECT_EQ(RunCommand(HostPath() + " --sip-bottom 640", "", out_, err_), 2) << "below the screen";
}

TEST_F(HeadlessHostTest, TheHostStopsCleanlyWhateverBecameOfTheKeyboardWindow) {
    struct Case {
        const char* what;
        std::string script;
    };
    // The numbers are WM_CLOSE and WM_DESTROY. The tap that follows reaches for a keyboard whose
    // window is gone or believes itself gone, and the run must still end with status 0, no
    // complaint and a final text.
    const Case cases[] = {
        {"closed, so destroyed for real", "post 0x0010\ntap " + LetterPoint('a') + "\n"},
        {"told it was destroyed while it lives on", "post 0x0002\ntap " + LetterPoint('a') + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run("", c.script), 0) << err_;
        EXPECT_EQ(err_, "");
        EXPECT_NE(out_.find("text="), std::string::npos) << out_;
    }

    // Taken again after that, the keyboard has a window of its own class.
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
    ASSERT_TRUE(SetCurrentInputMethod(CLSID_TaporaKeyboard));
    HostProcess host({"--headless"});
    // The destroy message comes first, so that the switch away and back starts from a keyboard
    // that was told its window had ended.
    host.Write("post 0x0002\n");
    ASSERT_TRUE(host.ReadUntil("> post 0x0002\n")) << host.Trace();
    // First the standard keyboard, then Tapora again. The panel rectangle is awaited after each
    // switch, so that the tap below meets the keyboard chosen last.
    for (const char* clsid : {"{42429667-AE04-11D0-A4F8-00AA00A749B9}", "{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}"}) {
        ASSERT_EQ(RunCommand(TaporaCommand() + " sip set " + clsid, "", out_, err_), 0) << err_;
        ASSERT_TRUE(host.ReadUntil("SetImInfo flags=0x00000003 rect=0,455,480,614\n")) << host.Trace();
    }
    host.Write("tap " + LetterPoint('b') + "\n");
    EXPECT_EQ(host.Finish(), 0) << host.Trace();
    EXPECT_EQ(host.Trace().substr(host.Trace().rfind("text=")), "text=\"b\" caret=1\n");
}

TEST_F(HeadlessHostTest, CompanionPostReachesTheKeyboardBetweenLines) {
    EXPECT_EQ(RunCommand(TaporaCommand() + " post 0x8002", "", out_, err_), 1) << "no host runs";
    EXPECT_EQ(err_, "tapora post: no input-panel host is running\n");
    // No host runs here either, yet the status is 2 and not 1: the message number is refused
    // before a host is looked for.
    EXPECT_EQ(RunCommand(TaporaCommand() + " post 0x1234", "", out_, err_), 2);

    HostProcess host({"--headless"});
    host.Write("tap " + LetterPoint('a') + "\n");
    // The echo is awaited so that the post from the other process arrives after the first tap and
    // before the second.
    ASSERT_TRUE(host.ReadUntil("> tap")) << host.Trace();
    EXPECT_EQ(RunCommand(TaporaCommand() + " post 0x8002", "", out_, err_), 0) << err_;
    // The settings reload lets go of the modifiers.
    ASSERT_TRUE(host.ReadUntil("Posted msg=0x8002\nSendVirtualKey vk=16 flags=6\n")) << host.Trace();
    host.Write("tap " + LetterPoint('a') + "\n");
    EXPECT_EQ(host.Finish(), 0);
    // Both letters are there, so the reload in between left the text alone.
    EXPECT_EQ(host.Trace().substr(host.Trace().rfind("text=")), "text=\"aa\" caret=2\n");
}

TEST_F(HeadlessHostTest, CompanionsReadAndLowerThePanelThroughItsWindow) {
    HostProcess host({"--headless", "--screen", "480x640", "--sip-bottom", "588"});
    // The echo of this first line shows that the host is up before this process asks about its
    // panel.
    host.Write("reset\n");
    ASSERT_TRUE(host.ReadUntil("> reset\n")) << host.Trace();
    SIPINFO info{};
    // The caller states the size of the structure before the call, as SHSipInfo expects.
    info.cbSize = sizeof info;
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_EQ(info.fdwFlags, SIPF_ON | SIPF_DOCKED);
    EXPECT_EQ(info.rcSipRect.left, 0);
    // The panel is 159 rows high, so with its bottom at 588 it starts at 588 - 159 = 429, where
    // the visible desktop ends.
    EXPECT_EQ(info.rcSipRect.top, 429);
    EXPECT_EQ(info.rcSipRect.right, 480);
    EXPECT_EQ(info.rcSipRect.bottom, 588);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 429);
    // The test process is the companion here: it sees the screen given to the host with --screen.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);

    ASSERT_TRUE(SHSipPreference(nullptr, SIP_DOWN));
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    // Lowering the panel clears SIPF_ON alone; it stays docked.
    EXPECT_EQ(info.fdwFlags, SIPF_DOCKED);
    EXPECT_EQ(info.rcVisibleDesktop.bottom, 588) << "the desktop reaches the menu bar while the panel is down";
    ASSERT_TRUE(SHSipPreference(nullptr, SIP_UP));
    ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &info, 0));
    EXPECT_EQ(info.fdwFlags, SIPF_ON | SIPF_DOCKED);
    EXPECT_EQ(host.Finish(), 0);
}

TEST_F(HeadlessHostTest, PanelTakesTheInputMethodTheDeviceSwitchesTo) {
    // Tapora is registered and made current before the host starts, so the host begins with it and
    // the first switch is a real change.
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
    ASSERT_TRUE(SetCurrentInputMethod(CLSID_TaporaKeyboard));
    const std::string standard = " sip set {42429667-AE04-11D0-A4F8-00AA00A749B9}";
    const std::string tapora = " sip set {7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}";

    HostProcess host({"--headless"});
    host.Write("tap " + LetterPoint('a') + "\n");
    ASSERT_TRUE(host.ReadUntil("> tap")) << host.Trace();
    ASSERT_EQ(RunCommand(TaporaCommand() + standard, "", out_, err_), 0) << err_;
    // The standard keyboard: 'a' is the second key of the middle row, after a two-unit Caps Lock.
    ASSERT_TRUE(host.ReadUntil("SetImInfo flags=0x00000003 rect=0,455,480,614\n")) << host.Trace();
    // The key code 65 is the A key and the character 0x61 a small a, so this tap went through the
    // standard keyboard's own layout.
    host.Write("tap 80 80\n");
    ASSERT_TRUE(host.ReadUntil("> tap 80 80\nSendCharEvents vk=65 keyflags=0x00000080 count=1 shift=0x00000080 "
                               "char=0x00000061\n"))
        << host.Trace();
    ASSERT_EQ(RunCommand(TaporaCommand() + tapora, "", out_, err_), 0) << err_;
    ASSERT_TRUE(host.ReadUntil("SetImInfo flags=0x00000003 rect=0,455,480,614\n")) << host.Trace();
    host.Write("tap " + LetterPoint('b') + "\n");
    EXPECT_EQ(host.Finish(), 0);
    // The first a comes from Tapora, the second from the standard keyboard and the b from Tapora
    // again: the text belongs to the host and outlives the switches.
    EXPECT_EQ(host.Trace().substr(host.Trace().rfind("text=")), "text=\"aab\" caret=3\n");
}

}  // namespace
