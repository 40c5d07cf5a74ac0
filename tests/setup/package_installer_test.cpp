// The built package and the package installer, run as the device runs them:
// a process of its own that loads the package's libTaporaSetup.so.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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
#include "platform/registry.h"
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

class PackageInstallerTest : public SetupTest {
protected:
    std::string ManifestText() const {
        std::ifstream in(root_ + "/installed/Tapora.manifest");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Nothing of the package is left on the device: only the user's files, and
    // the folders that hold them.
    void ExpectNothingLeft(const std::map<std::string, std::string>& users = {}) const {
        EXPECT_FALSE(Exists("Program Files"));
        std::vector<std::string> kept;
        for (const auto& [path, bytes] : users) kept.push_back(path);
        EXPECT_EQ(FilesBelow("windows"), kept);
        ExpectUsersFiles(users);
        for (const std::string folder : {"windows/Tapora/image/", "windows/Tapora/help/", "windows/Tapora help/",
                                         "windows/Tapora/"}) {
            const bool holdsTheUsers = std::any_of(kept.begin(), kept.end(), [&](const std::string& path) {
                return path.starts_with(folder);
            });
            EXPECT_EQ(Exists(folder), holdsTheUsers) << folder;
        }
        EXPECT_FALSE(fs::exists(root_ + "/installed/Tapora.manifest"));
        InputMethodEntry entry;
        EXPECT_FALSE(FindInputMethod(CLSID_TaporaKeyboard, entry));
        HKEY placed = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Norvane\\Tapora\\Placed files", &placed),
                  ERROR_FILE_NOT_FOUND);
    }
    void MakeGlossary() const {
        ASSERT_TRUE(OpenGlossary());
        ASSERT_NE(AddEntry(u"ty", u"thank you"), 0u);
        CloseGlossary();
    }
    // A package like the built one (its files linked) beside the device root,
    // with some files left out and some given other bytes.
    std::string MakePackage(const std::string& name, const std::vector<std::string>& leftOut,
                            const std::map<std::string, std::string>& replaced) const {
        const std::string folder = fs::path(root_).parent_path().string() + "/" + name;
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(PACKAGE_DIR)) {
            const std::string file = entry.path().filename().string();
            if (std::find(leftOut.begin(), leftOut.end(), file) != leftOut.end() || replaced.count(file)) continue;
            fs::create_symlink(entry.path(), folder + "/" + file);
        }
        for (const auto& [file, bytes] : replaced) std::ofstream(folder + "/" + file, std::ios::binary) << bytes;
        return folder;
    }
    // Every path below the device root, to tell that nothing changed.
    std::vector<std::string> Everything() const {
        std::vector<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            paths.push_back(fs::relative(entry.path(), root_).string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    static std::string PackageFile(const char* name) { return std::string(PACKAGE_DIR) + "/" + name; }
    // Files of the user's, by device-relative path and bytes.
    void WriteUsersFiles(const std::map<std::string, std::string>& files) const {
        for (const auto& [path, bytes] : files) WriteDeviceFile(path, bytes);
    }
    void ExpectUsersFiles(const std::map<std::string, std::string>& files) const {
        for (const auto& [path, bytes] : files) EXPECT_TRUE(Contents(path) == bytes) << path << " changed";
    }
    // What the previous release left on a device where the user had files in
    // some of its places: its record (the very file it wrote there), and each
    // file it lists that the user had not, with that release's bytes.
    void InstallPreviousRelease() const {
        const std::string release = PREVIOUS_RELEASE_DIR;
        fs::create_directories(root_ + "/installed");
        fs::copy_file(release + "/Tapora.manifest", root_ + "/installed/Tapora.manifest");
        std::ifstream manifest(release + "/Tapora.manifest");
        for (std::string line; std::getline(manifest, line);) {
            if (line.back() == '\\') continue;
            std::string path = line.substr(1);
            std::replace(path.begin(), path.end(), '\\', '/');
            if (Exists(path)) continue;
            const std::string name = fs::path(path).filename().string();
            // A few files as that release made them; the rest are the same today.
            const std::string source = fs::exists(release + "/" + name) ? release + "/" + name : PackageFile(name.c_str());
            fs::create_directories(fs::path(root_ + "/fs/" + path).parent_path());
            fs::copy_file(source, root_ + "/fs/" + path);
        }
    }
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the user has in every folder the package writes: files in the places
// of the package's own, and beside them.
const std::map<std::string, std::string> UsersFiles = {
    {"windows/peghelp", "the user's help viewer"},
    {"windows/TaporaHelp.htm", "the user's page"},
    {"windows/help/Tapora.lnk", "the user's link"},
    {"windows/help/other.lnk", "another program's link"},
    {"windows/Tapora/image/AltLS.png", "the user's picture"},
    {"windows/Tapora/image/Mine.png", "the user's own picture"},
    {"windows/Tapora/help/caps.htm", "the user's page"},
    {"windows/Tapora/help/halfcells.2bp", "the user's help picture"},
    {"windows/Tapora help/usearrow.htm", "the user's older page"},
    {"windows/Tapora help/notes.htm", "the user's notes"},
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
    ASSERT_EQ(RunInstaller("install " + ShellQuoted(PACKAGE_DIR), out, err), 0) << err;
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
    // What the hooks placed is theirs to remove; the record keeps what stayed.
    const std::string manifest = ManifestText();
    EXPECT_EQ(manifest.find("AltLS.png"), std::string::npos) << manifest;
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

TEST_F(PackageInstallerTest, UpgradingReplacesThePackagesFilesAndNeverTheUsers) {
    // The user had these before Tapora came.
    WriteDeviceFile("windows/TaporaHelp.htm", "the user's page");
    WriteDeviceFile("windows/Tapora/image/AltLS.png", "the user's picture");
    const std::string older = MakePackage("older", {}, {{"LetterNormal.png", "an older picture"},
                                                        {"usearrow.htm", "an older page"}});
    std::string out, err;
    ASSERT_EQ(RunInstaller("install " + ShellQuoted(older), out, err), 0) << err;
    EXPECT_EQ(Contents("windows/Tapora/image/LetterNormal.png"), "an older picture");
    EXPECT_EQ(Contents("windows/TaporaHelp.htm"), "the user's page");
    EXPECT_EQ(Contents("windows/Tapora/image/AltLS.png"), "the user's picture");

    ASSERT_EQ(RunInstaller("install " + ShellQuoted(PACKAGE_DIR), out, err), 0) << err;
    std::ifstream picture(PackageFile("LetterNormal.png"), std::ios::binary);
    EXPECT_EQ(Contents("windows/Tapora/image/LetterNormal.png"),
              std::string(std::istreambuf_iterator<char>(picture), std::istreambuf_iterator<char>()));
    EXPECT_NE(Contents("windows/Tapora/help/usearrow.htm"), "an older page");
    EXPECT_FALSE(Exists("Program Files/Tapora/LetterNormal.png")) << "the new picture is in its place";
    EXPECT_EQ(Contents("windows/TaporaHelp.htm"), "the user's page");
    EXPECT_EQ(Contents("windows/Tapora/image/AltLS.png"), "the user's picture");
    EXPECT_TRUE(Exists("Program Files/Tapora/TaporaHelp.htm")) << "the package's page stays out of the way";

    MakeGlossary();
    ASSERT_EQ(RunInstaller("uninstall --answer yes", out, err), 0) << err;
    EXPECT_FALSE(GlossaryExists());
    EXPECT_EQ(FilesBelow("windows"),
              (std::vector<std::string>{"windows/Tapora/image/AltLS.png", "windows/TaporaHelp.htm"}));
    EXPECT_EQ(Contents("windows/TaporaHelp.htm"), "the user's page");
    EXPECT_FALSE(Exists("Program Files"));
    EXPECT_FALSE(fs::exists(root_ + "/installed/Tapora.manifest"));
}

TEST_F(PackageInstallerTest, AnInstallationKilledHalfWayIsUndoneOrFinished) {
    // The system ends the installer when it writes past the file-size limit:
    // after both libraries, in the middle of one picture.
    const std::uintmax_t limit = std::max(fs::file_size(PackageFile("libTaporaSetup.so")),
                                          fs::file_size(PackageFile("libTaporaInput.so"))) +
                                 (1u << 20);
    const std::string package = MakePackage("large", {}, {{"LetterNormal.png", std::string(4 * limit, 'p')}});
    // dash counts the limit in 512-byte blocks (bash in 1024): either way the picture passes it.
    const std::string killed = "ulimit -f " + std::to_string(limit / 512) + " && exec '" + PACKAGE_INSTALLER_PATH +
                               "' install " + ShellQuoted(package);
    struct Case {
        const char* what;
        std::string then;
    };
    const Case cases[] = {
        {"removal undoes it", "uninstall --answer no"},
        {"a new installation finishes it", "install " + ShellQuoted(PACKAGE_DIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, err;
        EXPECT_NE(RunCommand(killed, "", out, err), 0);
        ASSERT_TRUE(Exists("Program Files/Tapora/libTaporaInput.so")) << "stopped too early: " << err;
        ASSERT_FALSE(Exists("Program Files/Tapora/LetterNormal.png")) << "not stopped: " << err;

        ASSERT_EQ(RunInstaller(c.then, out, err), 0) << err;
        if (c.then.starts_with("install")) {
            for (const std::string& path : PlacedPaths()) EXPECT_TRUE(Exists(path)) << path;
            EXPECT_EQ(FilesBelow("Program Files/Tapora").size(), PackageNames().size() - PlacedPaths().size());
            ASSERT_EQ(RunInstaller("uninstall --answer no", out, err), 0) << err;
        }
        ExpectNothingLeft();
    }
}

TEST_F(PackageInstallerTest, TheUsersFilesInEveryFolderThePackageWritesStayAndAreNamed) {
    WriteUsersFiles(UsersFiles);
    // A copy of one of the package's help pages in the older help folder is Tapora's.
    fs::copy_file(PackageFile("accent.htm"), root_ + "/fs/windows/Tapora help/accent.htm");
    std::string out, err;
    ASSERT_EQ(RunInstaller("install", out, err), 0) << err;
    ExpectUsersFiles(UsersFiles);
    for (const char* named : {"\\windows\\peghelp", "\\windows\\TaporaHelp.htm", "\\windows\\help\\Tapora.lnk",
                              "\\windows\\Tapora\\image\\AltLS.png", "\\windows\\Tapora\\help\\caps.htm",
                              "\\windows\\Tapora\\help\\halfcells.2bp"}) {
        EXPECT_NE(err.find(std::string(named) + " is not Tapora's"), std::string::npos) << named << ": " << err;
    }
    EXPECT_EQ(MessageLineCount(err), 6) << err;
    EXPECT_EQ(Contents("windows/Tapora/image/AltRS.png"), Slurp(PackageFile("AltRS.png")));
    EXPECT_TRUE(Exists("Program Files/Tapora/AltLS.png")) << "the package's copy stays out of the way";

    ASSERT_EQ(RunInstaller("install", out, err), 0) << "again: " << err;
    ExpectUsersFiles(UsersFiles);

    ASSERT_EQ(RunInstaller("uninstall --answer no", out, err), 0) << err;
    ExpectNothingLeft(UsersFiles);
}

TEST_F(PackageInstallerTest, UpgradingThePreviousReleaseReplacesItsFilesAndKeepsTheUsers) {
    WriteDeviceFile("windows/TaporaHelp.htm", "the user's page");
    InstallPreviousRelease();
    // Every file the release made is known by its bytes, those this package changed too.
    const std::string newer = MakePackage("newer", {}, {{"LetterNormal.png", "a newer picture"},
                                                        {"caps.htm", "a newer page"},
                                                        {"Tapora.lnk", "a newer link"},
                                                        {"123.2bp", "a newer help picture"}});
    std::string out, err;
    ASSERT_EQ(RunInstaller("install " + ShellQuoted(newer), out, err), 0) << err;
    for (const std::string& path : PlacedPaths()) {
        if (path == "windows/TaporaHelp.htm") continue;
        EXPECT_EQ(Contents(path), Slurp(newer + "/" + fs::path(path).filename().string())) << path;
    }
    EXPECT_EQ(Contents("windows/TaporaHelp.htm"), "the user's page");
    EXPECT_NE(err.find("\\windows\\TaporaHelp.htm is not Tapora's"), std::string::npos) << err;
    EXPECT_EQ(MessageLineCount(err), 1) << err;

    ASSERT_EQ(RunInstaller("uninstall --answer no", out, err), 0) << err;
    ExpectNothingLeft({{"windows/TaporaHelp.htm", "the user's page"}});
}

TEST_F(PackageInstallerTest, AnUpgradeRemovesTheFilesThePackageNoLongerHas) {
    WriteDeviceFile("windows/Tapora/help/macros.htm", "the user's page");
    std::string out, err;
    ASSERT_EQ(RunInstaller("install " + ShellQuoted(PACKAGE_DIR), out, err), 0) << err;
    const std::string lacking = MakePackage("lacking", {"usearrow.htm", "halfcells.2bp", "macros.htm", "TaporaOptions"}, {});
    ASSERT_EQ(RunInstaller("install " + ShellQuoted(lacking), out, err), 0) << err;
    EXPECT_FALSE(Exists("windows/Tapora/help/usearrow.htm"));
    EXPECT_FALSE(Exists("windows/Tapora/help/halfcells.2bp"));
    EXPECT_FALSE(Exists("Program Files/Tapora/TaporaOptions"));
    EXPECT_EQ(ManifestText().find("TaporaOptions"), std::string::npos) << ManifestText();
    EXPECT_EQ(Contents("windows/Tapora/help/macros.htm"), "the user's page");
    EXPECT_TRUE(Exists("windows/Tapora/help/viewer.htm"));

    ASSERT_EQ(RunInstaller("uninstall --answer no", out, err), 0) << err;
    ExpectNothingLeft({{"windows/Tapora/help/macros.htm", "the user's page"}});
}

TEST_F(PackageInstallerTest, AnUninstallKilledAfterAnyRemovalIsFinishedByTheNext) {
    const std::map<std::string, std::string> users = {
        {"windows/Tapora/image/AltLS.png", "the user's picture"},
        {"windows/Tapora/image/Mine.png", "the user's own picture"},
        {"windows/Tapora help/usearrow.htm", "the user's older page"},
    };
    WriteUsersFiles(users);
    std::string out, err;
    ASSERT_EQ(RunInstaller("install", out, err), 0) << err;
    // Each run is killed right after its first removal: one step further each
    // time. (The shell that waits says "Killed" into err, not into the test's output.)
    const std::string killed = "TAPORA_KILL_AFTER_REMOVAL=1 LD_PRELOAD=" + ShellQuoted(KILL_AFTER_REMOVAL_PATH) +
                               " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" " +
                               ShellQuoted(PACKAGE_INSTALLER_PATH) + " uninstall --answer no || exit $?";
    std::size_t kills = 0;
    int status = 0;
    while ((status = RunCommand(killed, "", out, err)) == 128 + SIGKILL && kills < 1000) ++kills;
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(err, "package-installer: Tapora is not installed\n") << "after " << kills << " kills";
    EXPECT_GT(kills, PlacedPaths().size()) << "a kill at every removal";
    ExpectNothingLeft(users);
}

TEST_F(PackageInstallerTest, AnUninstallKeepsTheSetupLibraryUntilThePlacedFilesAreGone) {
    std::string out, err;
    ASSERT_EQ(RunInstaller("install", out, err), 0) << err;
    // Something that no deletion of a file takes away where a placed file was.
    fs::remove(root_ + "/fs/windows/Tapora/image/AltLS.png");
    fs::create_directories(root_ + "/fs/windows/Tapora/image/AltLS.png");
    EXPECT_EQ(RunInstaller("uninstall --answer no", out, err), 1);
    EXPECT_NE(err.find("some of the files the package placed cannot be removed"), std::string::npos) << err;
    EXPECT_EQ(FilesBelow("Program Files"), std::vector<std::string>{"Program Files/Tapora/libTaporaSetup.so"});

    fs::remove(root_ + "/fs/windows/Tapora/image/AltLS.png");
    ASSERT_EQ(RunInstaller("uninstall --answer no", out, err), 0) << err;
    ExpectNothingLeft();

    // Without its setup library and with its placed files still there, an
    // installation is not taken for one whose removal got past its hooks.
    ASSERT_EQ(RunInstaller("install", out, err), 0) << err;
    fs::remove_all(root_ + "/fs/Program Files/Tapora");
    fs::remove(root_ + "/fs/windows/peghelp");
    EXPECT_EQ(RunInstaller("uninstall --answer no", out, err), 1);
    EXPECT_EQ(err, "package-installer: the installed libTaporaSetup.so is missing\n");
    EXPECT_TRUE(Exists("windows/Tapora/image/AltLS.png"));
}

TEST_F(PackageInstallerTest, AnUnfinishedLastLineOfTheRecordIsNotActedOn) {
    std::string out, err;
    ASSERT_EQ(RunInstaller("install " + ShellQuoted(PACKAGE_DIR), out, err), 0) << err;
    // Stopped while it wrote the next path, cut short where it names the user's file.
    WriteDeviceFile("Program Files/Tapora/Tapora", "the user's");
    std::ofstream(root_ + "/installed/Tapora.manifest", std::ios::app) << "\\Program Files\\Tapora\\Tapora";
    ASSERT_EQ(RunInstaller("uninstall --answer no", out, err), 0) << err;
    EXPECT_EQ(Contents("Program Files/Tapora/Tapora"), "the user's");
    EXPECT_EQ(FilesBelow("Program Files"), std::vector<std::string>{"Program Files/Tapora/Tapora"});
}

TEST_F(PackageInstallerTest, AnIncompletePackageOrAUsersFileInTheWayChangesNothing) {
    const std::string theirs = fs::path(root_).parent_path().string() + "/theirs";
    fs::create_directories(theirs);
    std::ofstream(theirs + "/TaporaViewer") << "a program of the user's";
    struct Case {
        const char* what;
        std::string arguments;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"no keyboard library", "install " + ShellQuoted(MakePackage("nokeyboard", {"libTaporaInput.so"}, {})), 2,
         "holds no libTaporaInput.so"},
        {"no setup library", "install " + ShellQuoted(MakePackage("nosetup", {"libTaporaSetup.so"}, {})), 2,
         "holds no libTaporaSetup.so"},
        {"a picture missing", "install " + ShellQuoted(MakePackage("nopicture", {"SymbolUmlaut.png"}, {})), 2,
         "lacks the picture SymbolUmlaut.png"},
        {"a keyboard library that does not load",
         "install " + ShellQuoted(MakePackage("brokenkeyboard", {}, {{"libTaporaInput.so", "not a library"}})), 2,
         "the keyboard library does not load"},
        {"a file of the user's where a package file would go",
         "install " + ShellQuoted(PACKAGE_DIR) + " --to " + ShellQuoted(theirs), 1, "was not installed by Tapora"},
    };
    const std::vector<std::string> before = Everything();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, err;
        EXPECT_EQ(RunInstaller(c.arguments, out, err), c.status);
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(Everything(), before);
    }
    std::ifstream kept(theirs + "/TaporaViewer");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()),
              "a program of the user's");
}

TEST_F(PackageInstallerTest, AnOverLongInstallationFolderKeepsWhatCannotBePlaced) {
    // 240 units: short names still fit the hooks' 256-unit paths, long ones do not.
    const std::string top = fs::path(root_).parent_path().string() + "/elsewhere";
    const std::string folder = FolderOfLength(top, 240);
    std::string out, err;
    ASSERT_EQ(RunInstaller("install " + ShellQuoted(PACKAGE_DIR) + " --to " + ShellQuoted(folder), out, err), 0) << err;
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
    EXPECT_EQ(RunCommand(ShellQuoted(alone) + " install", "", out, err), 1);
    EXPECT_EQ(err, "package-installer install: no package came with this program; name the package folder\n");
    EXPECT_FALSE(fs::exists(root_ + "/installed"));

    // The package itself installs; Help will not open, and the installer says so.
    ASSERT_EQ(RunCommand(ShellQuoted(alone) + " install " + ShellQuoted(PACKAGE_DIR), "", out, err), 0) << err;
    EXPECT_EQ(err, "package-installer: no help viewer (peghelp) came with this installer: "
                   "the keyboard's Help will not open\n");
    EXPECT_FALSE(Exists("windows/peghelp"));
    EXPECT_TRUE(Exists("Program Files/Tapora/libTaporaSetup.so"));
}

TEST_F(PackageInstallerTest, BadCommandLinesAndMissingPackagesChangeNothing) {
    const std::string empty = fs::path(root_).parent_path().string() + "/empty";
    fs::create_directories(empty);
    std::ofstream(empty + "/AltLS.png") << "picture";
    const std::string package = ShellQuoted(PACKAGE_DIR);
    struct Case {
        const char* what;
        std::string arguments;
        int status;
        bool usage;  // a command line that cannot be taken shows the usage
    };
    const Case cases[] = {
        {"no command", "", 2, true},
        {"an unknown command", "frobnicate", 2, true},
        {"a second package", "install " + package + " another", 2, true},
        {"--to without a folder", "install " + package + " --to", 2, true},
        {"an answer that is neither yes nor no", "install " + package + " --answer maybe", 2, true},
        {"two answers", "install " + package + " --answer yes --answer no", 2, true},
        {"a folder that climbs out with ..", "install " + package + " --to '\\Program Files\\..\\Tapora'", 2, true},
        {"an unknown option", "install " + package + " --frobnicate", 2, true},
        {"uninstall takes no folder", "uninstall --to /tmp", 2, true},
        {"a package folder that does not exist", "install " + ShellQuoted(empty + "/missing"), 2, false},
        {"a folder that is no package", "install " + ShellQuoted(empty), 2, false},
        {"uninstall with nothing installed", "uninstall", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);

        std::string out, err;
        EXPECT_EQ(RunInstaller(c.arguments, out, err), c.status) << c.arguments;
        EXPECT_TRUE(err.starts_with("package-installer: ")) << c.arguments << ": " << err;
        EXPECT_EQ(MessageLineCount(err), 1) << c.arguments << ": " << err;
        EXPECT_EQ(err.find("\nusage: package-installer ") != std::string::npos, c.usage) << err;
    }
    EXPECT_FALSE(fs::exists(root_ + "/installed"));
    EXPECT_FALSE(Exists("Program Files"));
}

}  // namespace
