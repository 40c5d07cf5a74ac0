// The product as `cmake --install build --prefix P` lays it out: every file
// where a Linux system looks for it, and the installed programs at work on a
// fresh device root, finding their package, help viewer, keyboard library
// and each other from the prefix alone.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include <QImage>

#include "tests/support/desktop_session.h"
#include "tests/support/device_fixture.h"
#include "platform/input_methods.h"
#include "keyboard/panel_tables.h"
#include "platform/registry.h"
#include "platform/tapora_version.h"
#include "settings/parameters.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InstalledProductTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        prefix_ = fs::path(root_).parent_path().string() + "/prefix";
    }
    std::string Installed(const std::string& relative) const { return prefix_ + "/" + relative; }
    // An installed program, with no library path from the environment.
    int Run(const std::string& command, const std::string& input = "") {
        return RunCommand("env -u LD_LIBRARY_PATH " + Installed(command), input, out_, err_);
    }
    std::string prefix_;
    std::string out_;
    std::string err_;
};

TEST_F(InstalledProductTest, InstallsEveryFileAndWorksFromThePrefixOnAFreshDevice) {
    ASSERT_EQ(RunCommand(ShellQuoted(CMAKE_COMMAND_PATH) + " --install " + ShellQuoted(BUILD_DIR) + " --prefix " + ShellQuoted(prefix_),
                         "", out_, err_),
              0)
        << err_;

    struct File {
        const char* path;
        bool program;
    };
    const File files[] = {
        {"bin/tapora", true},
        {"bin/input-panel-host", true},
        {"bin/package-installer", true},
        {"bin/peghelp", true},
        {"bin/TaporaViewer", true},
        {"bin/TaporaCustomizer", true},
        {"bin/TaporaOptions", true},
        {"lib/tapora/package/libTaporaInput.so", false},
        {"lib/tapora/package/libTaporaSetup.so", false},
        {"lib/tapora/package/TaporaViewer", true},
        {"lib/tapora/package/TaporaCustomizer", true},
        {"lib/tapora/package/TaporaOptions", true},
        {"lib/tapora/package/LetterNormal.png", false},
        {"lib/tapora/package/TaporaHelpContents.htm", false},
        {"share/man/man1/tapora.1", false},
        {"share/man/man1/input-panel-host.1", false},  // a link to the page that describes it
        {"share/bash-completion/completions/tapora", false},
        {"share/icons/hicolor/48x48/apps/tapora.png", false},
        {"share/icons/hicolor/256x256/apps/tapora.png", false},
    };
    for (const File& file : files) {
        EXPECT_TRUE(fs::is_regular_file(Installed(file.path))) << file.path;
        if (file.program) {
            EXPECT_EQ(access(Installed(file.path).c_str(), X_OK), 0) << file.path;
        }
    }

    // Each installed program and library finds the platform libraries in the
    // prefix's lib/tapora folder, from its own folder, and looks nowhere else.
    const struct {
        const char* path;
        const char* runpath;
    } runpaths[] = {
        {"bin/tapora", "$ORIGIN/../lib/tapora"},
        {"bin/TaporaViewer", "$ORIGIN/../lib/tapora"},
        {"lib/tapora/libTaporaPlatformQt.so", "$ORIGIN"},
        {"lib/tapora/package/libTaporaInput.so", "$ORIGIN/.."},
        {"lib/tapora/package/TaporaViewer", "$ORIGIN/.."},
    };
    for (const auto& r : runpaths) {
        ASSERT_EQ(RunCommand("readelf -d " + ShellQuoted(Installed(r.path)), "", out_, err_), 0) << err_;
        EXPECT_NE(out_.find(std::string("(RUNPATH)            Library runpath: [") + r.runpath + "]\n"),
                  std::string::npos)
            << r.path << ":\n" << out_;
    }

    // Each menu entry starts an installed program by its full path and shows
    // the icon: by its file, since this prefix is none the desktop searches.
    struct Entry {
        const char* file;
        const char* command;
    };
    const Entry entries[] = {
        {"tapora-keyboard.desktop", "bin/input-panel-host --inject"},
        {"tapora-viewer.desktop", "bin/TaporaViewer"},
        {"tapora-customizer.desktop", "bin/TaporaCustomizer"},
        {"tapora-options.desktop", "bin/TaporaOptions"},
    };
    for (const Entry& entry : entries) {
        const std::string text = Slurp(Installed("share/applications/") + entry.file);
        EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << entry.file << ":\n" << text;
        EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << entry.file;
        EXPECT_NE(text.find("\nExec=" + Installed(entry.command) + "\n"), std::string::npos) << entry.file << ":\n" << text;
        EXPECT_NE(text.find("\nIcon=" + Installed("share/icons/hicolor/256x256/apps/tapora.png") + "\n"),
                  std::string::npos)
            << entry.file << ":\n" << text;
    }
    const QImage icon(QString::fromStdString(Installed("share/icons/hicolor/48x48/apps/tapora.png")));
    EXPECT_EQ(icon.size(), QSize(48, 48));
    // The session's autostart entry is there only when the build asks for it.
    EXPECT_FALSE(fs::exists(prefix_ + "/etc")) << "nothing outside the prefix";

    // Before Tapora is installed in the device root, the headless host takes the
    // keyboard library of the installed package.
    const std::string tap = "tap 75 16\n";  // the first key of the letter panel
    const std::string typed = "text=\"" + Utf16ToUtf8(std::u16string(1, LetterArrangement[0])) + "\" caret=1\n";
    ASSERT_EQ(Run("bin/input-panel-host --headless", tap), 0) << err_;
    EXPECT_TRUE(out_.ends_with(typed)) << out_;

    ASSERT_EQ(Run("bin/tapora --version"), 0) << err_;
    EXPECT_EQ(out_, "tapora " TAPORA_VERSION "\n");
    ASSERT_EQ(Run("bin/tapora settings"), 0) << err_;
    EXPECT_TRUE(out_.starts_with("Produce key at down or up=")) << out_;

    // A file only the installed package has shows which package was installed.
    std::ofstream(Installed("lib/tapora/package/from-the-prefix.txt")) << "installed";
    ASSERT_EQ(Run("bin/package-installer install"), 0) << err_;
    EXPECT_EQ(err_.find("package-installer:"), std::string::npos) << "no warning: " << err_;
    EXPECT_EQ(Slurp(root_ + "/fs/Program Files/Tapora/from-the-prefix.txt"), "installed");
    InputMethodEntry keyboard;
    ASSERT_TRUE(FindInputMethod(CLSID_TaporaKeyboard, keyboard));
    EXPECT_EQ(keyboard.library, root_ + "/fs/Program Files/Tapora/libTaporaInput.so");
    EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), CLSID_TaporaKeyboard));

    // The completion loads in bash and offers the device's input methods, asking the installed command.
    const std::string complete = "bash -c 'source " + Installed("share/bash-completion/completions/tapora") +
                                 "; COMP_WORDS=(\"$0\" sip set \"\"); COMP_CWORD=3; _tapora; "
                                 "printf \"%s\\n\" \"${COMPREPLY[@]}\"' ";
    ASSERT_EQ(RunCommand(complete + Installed("bin/tapora"), "", out_, err_), 0) << err_;
    EXPECT_EQ(out_, ClsidText(CLSID_StandardKeyboard) + "\n" + ClsidText(CLSID_TaporaKeyboard) + "\n");

    // Help works: the keyboard's Help item starts \windows\peghelp with the contents page.
    EXPECT_EQ(Slurp(root_ + "/fs/windows/peghelp"), Slurp(Installed("bin/peghelp")));
    ASSERT_EQ(RunCommand(ShellQuoted(root_ + "/fs/windows/peghelp") + " --print-text TaporaHelpContents.htm", "", out_, err_), 0)
        << err_;
    EXPECT_TRUE(out_.starts_with("title Tapora Help Contents\n")) << out_;

    // One letter typed through the installed host, directly and by the installed command.
    ASSERT_EQ(Run("bin/input-panel-host --headless", tap), 0) << err_;
    EXPECT_TRUE(out_.ends_with(typed)) << out_;
    ASSERT_EQ(Run("bin/tapora replay", tap), 0) << err_;
    EXPECT_TRUE(out_.ends_with(typed)) << out_;
}

// The menu entry's command on a fresh account, from the prefix: the installed
// host installs the package that came with it, through the installed
// installer, and docks the keyboard.
TEST_F(InstalledProductTest, TheMenuEntryOnAFreshAccountInstallsThePrefixsPackage) {
    ASSERT_EQ(RunCommand(ShellQuoted(CMAKE_COMMAND_PATH) + " --install " + ShellQuoted(BUILD_DIR) + " --prefix " + ShellQuoted(prefix_),
                         "", out_, err_),
              0)
        << err_;
    std::ofstream(Installed("lib/tapora/package/from-the-prefix.txt")) << "installed";
    const std::string entry = Slurp(Installed("share/applications/tapora-keyboard.desktop"));
    const size_t exec = entry.find("\nExec=");
    ASSERT_NE(exec, std::string::npos) << entry;
    std::istringstream line(entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6));
    std::vector<std::string> words;
    for (std::string word; line >> word;) words.push_back(word);
    ASSERT_EQ(words, (std::vector<std::string>{Installed("bin/input-panel-host"), "--inject"}));

    DesktopSession session;
    std::string why;
    bool missing = false;
    if (!session.StartX(1024, 768, why, missing)) {
        if (missing) GTEST_SKIP() << why;
        FAIL() << why;
    }
    const std::string runtime = fs::path(root_).parent_path().string() + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("LSAN_OPTIONS", "suppressions=" DISPLAY_LEAKS_SUPPRESSIONS, 1);
    unsetenv("LD_LIBRARY_PATH");
    session.Start(words);
    // Done once the first start is recorded, after the installer has ended.
    bool started = false;
    for (int tries = 0; tries < 1500 && !started; ++tries, usleep(20000)) {
        HKEY key = nullptr;
        DWORD made = 0, size = sizeof made;
        started = RegOpenKeyExW(HKEY_CURRENT_USER, GeneralKeyPath, &key) == ERROR_SUCCESS &&
                  RegQueryValueExW(key, u"Desktop first start", nullptr, reinterpret_cast<BYTE*>(&made), &size) ==
                      ERROR_SUCCESS &&
                  made == 1;
        RegCloseKey(key);
    }
    session.Stop();
    unsetenv("LSAN_OPTIONS");
    ASSERT_TRUE(started);
    EXPECT_EQ(Slurp(root_ + "/fs/Program Files/Tapora/from-the-prefix.txt"), "installed");
    InputMethodEntry keyboard;
    ASSERT_TRUE(FindInputMethod(CLSID_TaporaKeyboard, keyboard));
    EXPECT_EQ(keyboard.library, root_ + "/fs/Program Files/Tapora/libTaporaInput.so");
    EXPECT_EQ(Slurp(root_ + "/fs/windows/peghelp"), Slurp(Installed("bin/peghelp")));
}

// A staged install (DESTDIR, as a package build makes one) gets the same
// RUNPATHs: from the programs' own folders, never the build folder.
TEST_F(InstalledProductTest, AStagedInstallFindsTheLibrariesFromThePrefixToo) {
    const std::string destination = fs::path(root_).parent_path().string() + "/destination";
    ASSERT_EQ(RunCommand("DESTDIR=" + ShellQuoted(destination) + " " + ShellQuoted(CMAKE_COMMAND_PATH) + " --install " +
                             ShellQuoted(BUILD_DIR) + " --prefix /usr",
                         "", out_, err_),
              0)
        << err_;
    for (const char* program : {"/usr/bin/tapora", "/usr/bin/input-panel-host"}) {
        ASSERT_EQ(RunCommand("readelf -d " + ShellQuoted(destination + program), "", out_, err_), 0) << err_;
        EXPECT_NE(out_.find("(RUNPATH)            Library runpath: [$ORIGIN/../lib/tapora]\n"), std::string::npos)
            << program << ":\n" << out_;
    }
}

// Where the desktop searches, an entry names its icon; with the autostart
// option on, the keyboard's entry also starts with every desktop session.
TEST_F(InstalledProductTest, TheAutostartEntryAndTheIconsNameFollowThePrefix) {
    const std::string destination = fs::path(root_).parent_path().string() + "/destination";
    const std::string script = fs::path(SHARE_DIR) / "install_desktop_entries.cmake";
    ASSERT_EQ(RunCommand("DESTDIR=" + ShellQuoted(destination) + " " + ShellQuoted(CMAKE_COMMAND_PATH) +
                             " -DCMAKE_INSTALL_PREFIX=/usr -DTAPORA_XDG_AUTOSTART=ON -P " + ShellQuoted(script),
                         "", out_, err_),
              0)
        << err_;
    const std::string entry = Slurp(destination + "/usr/share/applications/tapora-keyboard.desktop");
    EXPECT_NE(entry.find("\nExec=/usr/bin/input-panel-host --inject\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=tapora\n"), std::string::npos) << entry;
    EXPECT_EQ(Slurp(destination + "/etc/xdg/autostart/tapora-keyboard.desktop"), entry);
    EXPECT_FALSE(fs::exists(destination + "/etc/xdg/autostart/tapora-viewer.desktop"));
}

}  // namespace
