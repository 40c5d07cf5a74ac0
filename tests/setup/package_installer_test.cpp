// The built package and the package installer, run as the device runs them:
// a process of its own that loads the package's libTaporaSetup.so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "glossary/glossary_store.h"
#include "platform/input_methods.h"
#include "setup/install_hooks.h"
#include "settings/parameters.h"
#include "tests/setup/setup_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> PackageNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PACKAGE_DIR)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool PackageHasKeyboard() { return fs::exists(std::string(PACKAGE_DIR) + "/libTaporaInput.so"); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class PackageInstallerTest : public SetupTest {
protected:
    std::string ManifestText() const {
        std::ifstream in(root_ + "/installed/Tapora.manifest");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Nothing of the package is left on the device.
    void ExpectNothingLeft() const {
        EXPECT_FALSE(Exists("Program Files"));
        EXPECT_FALSE(Exists("windows/Tapora"));
        EXPECT_TRUE(FilesBelow("windows").empty());
        EXPECT_FALSE(fs::exists(root_ + "/installed/Tapora.manifest"));
        InputMethodEntry entry;
        EXPECT_FALSE(FindInputMethod(CLSID_TaporaKeyboard, entry));
    }
    void MakeGlossary() const {
        ASSERT_TRUE(OpenGlossary());
        ASSERT_NE(AddEntry(u"ty", u"thank you"), 0u);
        CloseGlossary();
    }
};

TEST_F(PackageInstallerTest, PackageHoldsEveryPlacedFileAndTheDeliverables) {
    std::vector<std::string> expected;
    for (const std::string& path : PlacedPaths()) expected.push_back(fs::path(path).filename().string());
    std::stringstream deliverables(PACKAGE_DELIVERABLES);
    for (std::string name; std::getline(deliverables, name, '|');) {
        if (!name.empty()) expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PackageNames(), expected);

    std::map<std::string, int> byExtension;
    for (const std::string& name : PackageNames()) ++byExtension[fs::path(name).extension().string()];
    EXPECT_EQ(byExtension[".png"], 53);
    EXPECT_EQ(byExtension[".lnk"], 1);
    EXPECT_EQ(byExtension[".htm"], 2 + 37);
    EXPECT_EQ(byExtension[".2bp"], 16);
    EXPECT_EQ(byExtension[".so"], PackageHasKeyboard() ? 2 : 1);
}

TEST_F(PackageInstallerTest, InstallsPlacesRegistersAndRemovesEverything) {
    StartCompanion("Tapora Viewer", "Glossary");
    std::string out, err;
    ASSERT_EQ(RunInstaller("install " + Quoted(PACKAGE_DIR), out, err), 0) << err;
    EXPECT_EQ(CloseLog(), std::vector<std::string>{"Tapora Viewer|Glossary WM_CLOSE 0 0"});

    for (const std::string& path : PlacedPaths()) {
        EXPECT_TRUE(Exists(path)) << path;
        EXPECT_FALSE(Exists("Program Files/Tapora/" + fs::path(path).filename().string())) << path;
    }
    EXPECT_TRUE(Exists("Program Files/Tapora/libTaporaSetup.so"));
    WCHAR* directory = ReadInstallationDirectory();
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(std::u16string(directory), u"\\Program Files\\Tapora");
    delete[] directory;
    const std::string manifest = ManifestText();
    EXPECT_NE(manifest.find("\\windows\\Tapora\\image\\AltLS.png\n"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("\\Program Files\\Tapora\\libTaporaSetup.so\n"), std::string::npos) << manifest;
    if (PackageHasKeyboard()) {
        InputMethodEntry entry;
        ASSERT_TRUE(FindInputMethod(CLSID_TaporaKeyboard, entry));
        EXPECT_EQ(entry.name, u"Tapora");
        EXPECT_EQ(entry.library, root_ + "/fs/Program Files/Tapora/libTaporaInput.so");
        EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), CLSID_TaporaKeyboard));
    }

    // No answer and no display: the question takes its default, No.
    MakeGlossary();
    ASSERT_EQ(RunInstaller("uninstall", out, err), 0) << err;
    EXPECT_NE(err.find("Do you want to delete your glossary?"), std::string::npos) << err;
    EXPECT_TRUE(GlossaryExists());
    EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), CLSID_StandardKeyboard));
    ExpectNothingLeft();
    EXPECT_EQ(RunInstaller("uninstall", out, err), 1) << "nothing is installed now";
}

TEST_F(PackageInstallerTest, InstallingTwiceRecordsFilesInBothPlaces) {
    std::string out, err;
    ASSERT_EQ(RunInstaller("install " + Quoted(PACKAGE_DIR), out, err), 0) << err;
    ASSERT_EQ(RunInstaller("install " + Quoted(PACKAGE_DIR), out, err), 0) << err;
    // The second time the placed files are in the way: the new copies stay.
    EXPECT_TRUE(Exists("windows/Tapora/image/AltLS.png"));
    EXPECT_TRUE(Exists("Program Files/Tapora/AltLS.png"));
    const std::string manifest = ManifestText();
    EXPECT_NE(manifest.find("\\windows\\Tapora\\image\\AltLS.png\n"), std::string::npos);
    EXPECT_NE(manifest.find("\\Program Files\\Tapora\\AltLS.png\n"), std::string::npos);

    MakeGlossary();
    ASSERT_EQ(RunInstaller("uninstall --answer yes", out, err), 0) << err;
    EXPECT_FALSE(GlossaryExists());
    ExpectNothingLeft();
}

TEST_F(PackageInstallerTest, AnOverLongInstallationFolderKeepsWhatCannotBePlaced) {
    // 240 units: short names still fit the hooks' 256-unit paths, long ones do not.
    const std::string top = fs::path(root_).parent_path().string() + "/elsewhere";
    const std::string folder = FolderOfLength(top, 240);
    std::string out, err;
    ASSERT_EQ(RunInstaller("install " + Quoted(PACKAGE_DIR) + " --to " + Quoted(folder), out, err), 0) << err;
    EXPECT_TRUE(Exists("windows/Tapora/image/AltLS.png"));
    EXPECT_TRUE(fs::exists(folder + "/LetterALigature.png"));
    EXPECT_FALSE(Exists("windows/Tapora/image/LetterALigature.png"));
    EXPECT_NE(ManifestText().find(folder + "/LetterALigature.png\n"), std::string::npos);

    ASSERT_EQ(RunInstaller("uninstall --answer no", out, err), 0) << err;
    EXPECT_FALSE(fs::exists(top)) << "every folder the installation made is gone";
    ExpectNothingLeft();
}

TEST_F(PackageInstallerTest, WithoutAPackageItInstallsTheBuildsAndPutsTheHelpViewerInPlace) {
    std::string out, err;
    ASSERT_EQ(RunInstaller("install", out, err), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_TRUE(Exists("Program Files/Tapora/libTaporaSetup.so"));
    // Where the keyboard's Help item starts it, the very program that was built.
    ASSERT_TRUE(Exists("windows/peghelp"));
    EXPECT_EQ(Contents("windows/peghelp"), [] {
        std::ifstream in(PEGHELP_PATH, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }());
    EXPECT_EQ(fs::status(root_ + "/fs/windows/peghelp").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_NE(ManifestText().find("\\windows\\peghelp\n"), std::string::npos);

    ASSERT_EQ(RunInstaller("uninstall --answer no", out, err), 0) << err;
    ExpectNothingLeft();
}

TEST_F(PackageInstallerTest, AnInstallerAloneSaysWhatDidNotComeWithIt) {
    // A copy of the program in a folder of its own: no package, no help viewer beside it.
    const std::string alone = fs::path(root_).parent_path().string() + "/alone/package-installer";
    fs::create_directories(fs::path(alone).parent_path());
    fs::copy_file(PACKAGE_INSTALLER_PATH, alone);
    std::string out, err;
    EXPECT_EQ(RunCommand(Quoted(alone) + " install", "", out, err), 1);
    EXPECT_EQ(err, "package-installer install: no package came with this program; name the package folder\n");
    EXPECT_FALSE(fs::exists(root_ + "/installed"));

    // The package itself installs; Help will not open, and the installer says so.
    ASSERT_EQ(RunCommand(Quoted(alone) + " install " + Quoted(PACKAGE_DIR), "", out, err), 0) << err;
    EXPECT_EQ(err, "package-installer: no help viewer (peghelp) came with this installer: "
                   "the keyboard's Help will not open\n");
    EXPECT_FALSE(Exists("windows/peghelp"));
    EXPECT_TRUE(Exists("Program Files/Tapora/libTaporaSetup.so"));
}

TEST_F(PackageInstallerTest, BadCommandLinesAndMissingPackagesChangeNothing) {
    const std::string empty = fs::path(root_).parent_path().string() + "/empty";
    fs::create_directories(empty);
    std::ofstream(empty + "/AltLS.png") << "picture";
    const std::string package = Quoted(PACKAGE_DIR);
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"install " + package + " another", 2},
        {"install " + package + " --to", 2},
        {"install " + package + " --answer maybe", 2},
        {"install " + package + " --answer yes --answer no", 2},
        {"install " + package + " --to '\\Program Files\\..\\Tapora'", 2},
        {"install " + package + " --frobnicate", 2},
        {"uninstall --to /tmp", 2},
        {"install " + Quoted(empty + "/missing"), 1},
        {"install " + Quoted(empty), 1},
        {"uninstall", 1},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(RunInstaller(c.arguments, out, err), c.status) << c.arguments;
        EXPECT_TRUE(err.starts_with("package-installer: ")) << c.arguments << ": " << err;
        EXPECT_EQ(MessageLineCount(err), 1) << c.arguments << ": " << err;
        EXPECT_EQ(err.find("\nusage: package-installer ") != std::string::npos, c.status == 2) << err;
    }
    EXPECT_FALSE(fs::exists(root_ + "/installed"));
    EXPECT_FALSE(Exists("Program Files"));
}

}  // namespace
