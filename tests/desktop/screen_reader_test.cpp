// The keyboard through AT-SPI on a private session bus, as a screen reader
// reaches it: the keys found by name, a press typing into the focused
// application, Shift a check box that says it is latched.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/desktop/desktop_fixture.h"
#include "glossary/glossary_store.h"
#include "platform/window.h"

namespace {

// Debian's Python, which python3-pyatspi serves.
constexpr const char* Python = "/usr/bin/python3";

class ScreenReaderTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped()) return;
        std::string out, err;
        if (RunCommand(std::string(Python) + " -c 'import pyatspi'", "", out, err) != 0)
            GTEST_SKIP() << "python3-pyatspi is not installed";
        std::string why;
        if (!session_.StartAccessibilityBus(why)) GTEST_SKIP() << why;
        setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    }
    void TearDown() override {
        unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        DesktopTest::TearDown();
    }

    // Runs the AT-SPI script on `application` with `actions`; its output lines.
    std::vector<std::string> Reader(const std::string& actions, const std::string& application = "input-panel-host") {
        std::string out, err;
        const int status =
            RunCommand(std::string(Python) + " " ATSPI_SCRIPT " " + application + " " + actions, "", out, err);
        EXPECT_EQ(status, 0) << out << err;
        std::vector<std::string> lines;
        std::istringstream read(out);
        for (std::string line; std::getline(read, line);) lines.push_back(line);
        return lines;
    }
    std::string Received() const {
        std::ifstream in(record_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool WaitFor(const std::string& text) const {
        return WaitUntil([&] {
            const std::string got = Received();
            return got.size() >= text.size() && got.compare(got.size() - text.size(), text.size(), text) == 0;
        });
    }

    std::string record_;
};

}  // namespace

TEST_F(ScreenReaderTest, KeysAreFoundByNameAndAPressTypes) {
    record_ = root_ + "/received.txt";
    session_.Start({KEY_RECORDER_PATH, record_});
    ASSERT_TRUE(WaitFor("ready\n"));
    session_.Start({HOST_PATH, "--inject"});

    const std::vector<std::string> found = Reader("names role:Shift role:h role:Space");
    ASSERT_EQ(found.size(), 4u);
    for (const char* name : {"\th\t", "\tShift\t", "\tAlt\t", "\tSpace\t", "\tMenu\t"})
        EXPECT_NE(("\t" + found[0] + "\t").find(name), std::string::npos) << name;
    EXPECT_EQ(found[1], "check box");
    EXPECT_EQ(found[2], "push button");
    EXPECT_EQ(found[3], "push button");

    EXPECT_EQ(Reader("press:h"), (std::vector<std::string>{"pressed h"}));
    EXPECT_TRUE(WaitFor("press h h\nrelease h\n")) << Received();

    // Shift latches, the letters are named as capitals, and the next one is typed with it.
    EXPECT_EQ(Reader("press:Shift checked:Shift press:H"),
              (std::vector<std::string>{"pressed Shift", "Shift checked", "pressed H"}));
    EXPECT_TRUE(WaitFor("press Shift_L\npress H H\nrelease H\nrelease Shift_L\n")) << Received();
}

// A box that asks shows the question icon on the desktop, though its flags name none.
TEST_F(ScreenReaderTest, ADesktopQuestionShowsItsIcon) {
    ASSERT_TRUE(OpenGlossary());
    ASSERT_NE(AddEntry(u"brb", u"be right back"), 0u);
    CloseGlossary();
    session_.Start({VIEWER_PATH});
    ClientWindow viewer;
    ASSERT_TRUE(WaitForWindow("Tapora Viewer", viewer));
    HWND running = FindWindowW(u"Tapora Viewer", u"Tapora Viewer");
    ASSERT_NE(running, nullptr);
    ASSERT_TRUE(PostMessageW(running, WM_COMMAND, 56, 0));  // "Delete entry" of the selected first row
    ClientWindow box;
    ASSERT_TRUE(WaitForWindow("Confirm delete", box));
    EXPECT_EQ(Reader("'icon:Confirm delete'", "TaporaViewer"), (std::vector<std::string>{"Confirm delete has an icon"}));
    Key("Escape");  // No
    EXPECT_TRUE(WaitForNoWindow("Confirm delete"));
    EXPECT_EQ(GlossaryEntries(), (std::vector<std::string>{"brb=be right back"}));
}
