// The product as `cmake --install build --prefix P` lays it out: every file
// where a Linux system looks for it, and the installed programs at work on a
// fresh device root, finding their package, help viewer, keyboard library
// and each other from the prefix alone.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/device_fixture.h"
#include "platform/input_methods.h"
#include "keyboard/panel_tables.h"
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
        {"share/tapora/package/libTaporaInput.so", false},
        {"share/tapora/package/libTaporaSetup.so", false},
        {"share/tapora/package/TaporaViewer", true},
        {"share/tapora/package/TaporaCustomizer", true},
        {"share/tapora/package/TaporaOptions", true},
        {"share/tapora/package/LetterNormal.png", false},
        {"share/tapora/package/TaporaHelpContents.htm", false},
        {"share/man/man1/tapora.1", false},
        {"share/bash-completion/completions/tapora", false},
    };
    for (const File& file : files) {
        EXPECT_TRUE(fs::is_regular_file(Installed(file.path))) << file.path;
        if (file.program) {
            EXPECT_EQ(access(Installed(file.path).c_str(), X_OK), 0) << file.path;
        }
    }

    // Each installed program and library finds the platform libraries in the
    // prefix's lib folder, from its own folder, and looks nowhere else.
    const struct {
        const char* path;
        const char* runpath;
    } runpaths[] = {
        {"bin/tapora", "$ORIGIN/../lib"},
        {"bin/TaporaViewer", "$ORIGIN/../lib"},
        {"lib/libTaporaPlatformQt.so", "$ORIGIN"},
        {"share/tapora/package/libTaporaInput.so", "$ORIGIN/../../../lib"},
        {"share/tapora/package/TaporaViewer", "$ORIGIN/../../../lib"},
    };
    for (const auto& r : runpaths) {
        ASSERT_EQ(RunCommand("readelf -d " + ShellQuoted(Installed(r.path)), "", out_, err_), 0) << err_;
        EXPECT_NE(out_.find(std::string("(RUNPATH)            Library runpath: [") + r.runpath + "]\n"),
                  std::string::npos)
            << r.path << ":\n" << out_;
    }

    // Each menu entry starts an installed program by its full path.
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
    }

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
    std::ofstream(Installed("share/tapora/package/from-the-prefix.txt")) << "installed";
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

}  // namespace
