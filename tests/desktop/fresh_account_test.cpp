// The menu entry "Tapora Keyboard" on an account that has never had Tapora:
// its command installs the keyboard that came with it into the device root
// and docks a keyboard that shows suggestions; what the user changes
// afterwards stays; an installation that fails is told in a message box.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "glossary/glossary_store.h"
#include "keyboard/panel_geometry.h"
#include "platform/input_methods.h"
#include "settings/parameters.h"
#include "tests/desktop/desktop_fixture.h"

namespace {

namespace fs = std::filesystem;

// The Exec line of the keyboard's menu entry, its programs' folder being the
// build's, split into its words.
std::vector<std::string> MenuEntryCommand() {
    std::ifstream in(KEYBOARD_DESKTOP_ENTRY);
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("Exec=")) continue;
        std::istringstream exec(line.substr(5));
        for (std::string word; exec >> word;) {
            if (word.starts_with("@bindir@/")) word = fs::path(HOST_PATH).parent_path() / word.substr(9);
            words.push_back(word);
        }
    }
    return words;
}

class FreshAccountTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // Away from the device root the fixture installed the keyboard in.
        fresh_ = fs::path(root_).parent_path() / "fresh-account";
        setenv("TAPORA_DEVICE", fresh_.c_str(), 1);
    }
    static long long AdvisoryLines() {
        ReadAllOptions();
        return GetAdvisoryLines();
    }
    // Starts the menu entry's command, waits for its panel and ends it again.
    void StartFromTheMenu(ClientWindow& panel) {
        const pid_t host = session_.Start(MenuEntryCommand());
        // The panel shows first, then grows by the lines the first start turns on.
        ASSERT_TRUE(WaitForWindow("Input Panel", panel, [](const ClientWindow& shown) {
            return shown.width == 480 && shown.height == 160 + static_cast<int>(AdvisoryLines()) * AdvisoryLineHeight;
        }));
        session_.End(host);
        ASSERT_TRUE(WaitForNoWindow("Input Panel"));
    }
    std::string fresh_;
};

const std::vector<std::string> Starters = {
    "addr=address", "asap=as soon as possible", "brb=be right back", "btw=by the way",
    "fyi=for your information", "omw=on my way", "pls=please", "thx=thanks",
};

TEST_F(FreshAccountTest, TheMenuEntryInstallsTheKeyboardWithSuggestionsAndKeepsWhatTheUserChanges) {
    ASSERT_EQ(MenuEntryCommand(), (std::vector<std::string>{HOST_PATH, "--inject"}));
    ClientWindow first;
    StartFromTheMenu(first);
    InputMethodEntry keyboard;
    ASSERT_TRUE(FindInputMethod(CLSID_TaporaKeyboard, keyboard));
    EXPECT_EQ(keyboard.library, fresh_ + "/fs/Program Files/Tapora/libTaporaInput.so");
    EXPECT_TRUE(fs::is_regular_file(fresh_ + "/fs/windows/Tapora/image/LetterNormal.png"));
    EXPECT_EQ(AdvisoryLines(), 1);
    EXPECT_EQ(GlossaryEntries(), Starters);

    // The user deletes a starter entry and turns the advisory lines off.
    ASSERT_TRUE(OpenGlossary());
    ASSERT_TRUE(DeleteEntry(FindAtOrAfter(u"brb")));
    CloseGlossary();
    SetAdvisoryLines(0);
    ClientWindow second;
    StartFromTheMenu(second);
    EXPECT_EQ(AdvisoryLines(), 0);
    std::vector<std::string> left = Starters;
    std::erase(left, "brb=be right back");
    EXPECT_EQ(GlossaryEntries(), left);
    // The first panel held the advisory line that the second lacks.
    EXPECT_GT(first.height, second.height);
    EXPECT_EQ(first.width, second.width);
}

// Two starts at once (a second click on the menu entry) take turns: one
// waits while the other installs the keyboard and makes the first start.
TEST_F(FreshAccountTest, AStartWaitsWhileAnotherInstalls) {
    fs::create_directories(fresh_);
    const int other = open((fresh_ + "/first-start.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    session_.Start(MenuEntryCommand());
    // Given the time an installation takes, the waiting host installs nothing.
    usleep(1500000);
    EXPECT_FALSE(fs::exists(fresh_ + "/fs/Program Files/Tapora")) << "installed while another start held the lock";
    close(other);
    ClientWindow panel;
    ASSERT_TRUE(WaitForWindow("Input Panel", panel));
    InputMethodEntry keyboard;
    EXPECT_TRUE(FindInputMethod(CLSID_TaporaKeyboard, keyboard));
    EXPECT_EQ(GlossaryEntries(), Starters);
}

TEST_F(FreshAccountTest, AnInstallationThatFailsIsToldInAMessageBox) {
    std::ofstream(root_ + "/file") << "not a folder";
    const std::string unmakeable = root_ + "/file/device";
    setenv("TAPORA_DEVICE", unmakeable.c_str(), 1);
    // Bounded: a box that took no key would hold the host.
    std::string command = "timeout 60 ";
    for (const std::string& word : MenuEntryCommand()) command += ShellQuoted(word) + " ";
    int status = -1;
    std::string out, err;
    std::thread host([&] { status = RunCommand(command, "", out, err); });
    ClientWindow box;
    const bool shown = WaitForWindow("Tapora Keyboard", box);
    if (shown) Key("Return");  // its OK button
    host.join();
    ASSERT_TRUE(shown) << err;
    EXPECT_GT(box.width, 0);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("input-panel-host: Tapora could not be installed in the device root " + unmakeable +
                       ": package-installer exited with status 1\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(WaitForNoWindow("Tapora Keyboard"));
}

}  // namespace
