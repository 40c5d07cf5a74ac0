// The four hooks called in this process, on a real device root, with
// companion windows in processes of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "glossary/glossary_store.h"
#include "platform/input_methods.h"
#include "setup/install_hooks.h"
#include "platform/message_box.h"
#include "settings/parameters.h"
#include "platform/registry.h"
#include "tests/setup/setup_fixture.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

const WCHAR InstallDirectory[] = u"\\Program Files\\Tapora";
const char InstallFolder[] = "Program Files/Tapora";
const WCHAR StandardText[] = u"{42429667-ae04-11d0-a4f8-00aa00a749b9}";

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

void Install(const WCHAR* directory) {
    EXPECT_EQ(Install_Init(nullptr, TRUE, FALSE, directory), codINSTALL_INIT_CONTINUE);
    EXPECT_EQ(Install_Exit(nullptr, directory, 0, 0, 0, 0, 0), codINSTALL_EXIT_DONE);
}

class InstallHooksTest : public SetupTest {
protected:
    std::string InstallPath() const { return root_ + "/fs/" + InstallFolder; }
};

TEST_F(InstallHooksTest, InstallRecordsTheDirectoryAndPlacesEveryFile) {
    WritePlacedFiles(InstallPath());
    WriteDeviceFile(std::string(InstallFolder) + "/libTaporaInput.so", "keyboard");
    ASSERT_EQ(Install_Init(nullptr, TRUE, FALSE, InstallDirectory), codINSTALL_INIT_CONTINUE);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Norvane\\Tapora", &key), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"Installation directory", &type, nullptr, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, sizeof InstallDirectory) << "the terminator counts";

    EXPECT_EQ(Install_Exit(nullptr, nullptr, 0, 0, 0, 0, 0), codINSTALL_EXIT_DONE);
    for (const std::string& path : PlacedPaths()) EXPECT_EQ(Contents(path), NameOf(path)) << path;
    // Where the keyboard and the help viewer look.
    for (const char* path : {"windows/Tapora/image/LetterNormal.png", "windows/help/Tapora.lnk",
                             "windows/TaporaHelpContents.htm", "windows/Tapora/help/usearrow.htm",
                             "windows/Tapora/help/halfcells.2bp"}) {
        EXPECT_TRUE(Exists(path)) << path;
    }
    EXPECT_EQ(FilesBelow("windows").size(), 53u + 1 + 2 + 37 + 16);
    EXPECT_EQ(FilesBelow("Program Files"), std::vector<std::string>{"Program Files/Tapora/libTaporaInput.so"});
}

TEST_F(InstallHooksTest, InstallingAgainReplacesWhatItPlacedButNeverTheUsersFiles) {
    WritePlacedFiles(InstallPath());
    WriteDeviceFile("windows/Tapora/image/LetterNormal.png", "the user's");
    WriteDeviceFile("windows/TaporaHelp.htm", "the user's");
    Install(InstallDirectory);
    EXPECT_EQ(Contents("windows/Tapora/image/LetterNormal.png"), "the user's");
    EXPECT_EQ(Contents("windows/TaporaHelp.htm"), "the user's");
    const std::vector<std::string> keptBack = {"Program Files/Tapora/LetterNormal.png",
                                               "Program Files/Tapora/TaporaHelp.htm"};
    EXPECT_EQ(FilesBelow("Program Files"), keptBack);
    EXPECT_EQ(Contents("windows/Tapora/image/LetterOSlash.png"), "LetterOSlash.png");

    // A newer package: the pictures and pages placed before make way for its own.
    for (const std::string& path : PlacedPaths()) WriteDeviceFile(std::string(InstallFolder) + "/" + NameOf(path), "newer");
    Install(InstallDirectory);
    EXPECT_EQ(Contents("windows/Tapora/image/LetterOSlash.png"), "newer");
    EXPECT_EQ(Contents("windows/Tapora/help/usearrow.htm"), "newer");
    EXPECT_EQ(Contents("windows/Tapora/image/LetterNormal.png"), "the user's");
    EXPECT_EQ(Contents("windows/TaporaHelp.htm"), "the user's");
    EXPECT_EQ(FilesBelow("Program Files"), keptBack);

    // Removal takes what installing placed and leaves the user's.
    EXPECT_EQ(Uninstall_Exit(nullptr), codUNINSTALL_EXIT_DONE);
    EXPECT_EQ(FilesBelow("windows"),
              (std::vector<std::string>{"windows/Tapora/image/LetterNormal.png", "windows/TaporaHelp.htm"}));
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Norvane\\Tapora\\Placed files", &key),
              ERROR_FILE_NOT_FOUND)
        << "nothing left to remember";
}

TEST_F(InstallHooksTest, PathsThatWouldNotFitAreSkippedNeverCut) {
    const std::string base = fs::path(root_).parent_path().string() + "/long";
    for (const std::size_t length : {240u, 300u}) {
        SCOPED_TRACE(length);
        fs::remove_all(root_ + "/fs/windows");
        fs::create_directories(root_ + "/fs/windows/help");
        const std::string folder = FolderOfLength(base + std::to_string(length), length);
        WritePlacedFiles(folder);
        // What a path cut to the buffer would name instead of a long file.
        if (folder.size() + 2 < MAX_PATH) {
            const std::size_t room = MAX_PATH - 2 - folder.size();
            for (const std::string& path : PlacedPaths()) {
                if (NameOf(path).size() > room) std::ofstream(folder + "/" + NameOf(path).substr(0, room)) << "decoy";
            }
        }
        Install(Utf8ToUtf16(folder).c_str());
        std::vector<std::string> moved;
        for (const std::string& path : PlacedPaths()) {
            const std::string name = NameOf(path);
            const bool fits = folder.size() + 1 + name.size() < MAX_PATH;
            EXPECT_EQ(fs::exists(folder + "/" + name), !fits) << name;
            if (fits) moved.push_back(path);
        }
        std::sort(moved.begin(), moved.end());
        EXPECT_EQ(FilesBelow("windows"), moved) << "nothing but whole names arrives";
        EXPECT_EQ(moved.empty(), length == 300);
    }
}

TEST_F(InstallHooksTest, WithoutARecordedDirectoryNothingMoves) {
    WritePlacedFiles(InstallPath());
    EXPECT_EQ(Install_Exit(nullptr, InstallDirectory, 0, 0, 0, 0, 0), codINSTALL_EXIT_DONE);
    EXPECT_TRUE(FilesBelow("windows").empty());
    EXPECT_TRUE(Exists("windows/Tapora/image")) << "the folders are made all the same";
}

// A running input-panel host, in this process: what the hooks told it.
std::vector<WPARAM> FlagsSet;
LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == SipHostQuery) return wParam == SipFieldFlags ? SIPF_ON | SIPF_DOCKED : 0;
    if (message == SipHostSetFlags) {
        FlagsSet.push_back(wParam);
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(InstallHooksTest, StandardKeyboardWhileReplacedThenTaporaWithItsPanelShown) {
    WNDCLASSW hostClass{};
    hostClass.lpfnWndProc = HostProcedure;
    hostClass.lpszClassName = SipWindowClass;
    ASSERT_NE(RegisterClassW(&hostClass), 0);
    HWND host = CreateWindowExW(0, SipWindowClass, u"Input panel", 0, 0, 0, 100, 100, nullptr, 0);
    ASSERT_NE(host, nullptr);
    FlagsSet.clear();
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", "/opt/libTaporaInput.so"));
    ASSERT_TRUE(SetCurrentInputMethod(CLSID_TaporaKeyboard));

    Install_Init(nullptr, TRUE, TRUE, InstallDirectory);
    EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), CLSID_StandardKeyboard));
    EXPECT_TRUE(FlagsSet.empty());
    Install_Exit(nullptr, InstallDirectory, 0, 0, 0, 0, 0);
    EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), CLSID_TaporaKeyboard));
    EXPECT_EQ(FlagsSet, std::vector<WPARAM>{SIPF_ON}) << "shown, every other flag replaced";

    Uninstall_Init(nullptr, InstallDirectory);
    EXPECT_TRUE(IsEqualGUID(CurrentInputMethod(), CLSID_StandardKeyboard));
    DestroyWindow(host);
    UnregisterClassW(SipWindowClass, nullptr);
}

TEST_F(InstallHooksTest, RunningCompanionsAreClosedInOrder) {
    StartCompanion("Tapora Customizer", "Slides");
    StartCompanion("Dialog", "Some other dialog");
    StartCompanion("Tapora Viewer", "Glossary");
    StartCompanion("Dialog", "Tapora Options");
    Install_Init(nullptr, TRUE, FALSE, InstallDirectory);
    EXPECT_EQ(CloseLog(), (std::vector<std::string>{"Dialog|Tapora Options WM_CLOSE 0 0",
                                                     "Tapora Viewer|Glossary WM_CLOSE 0 0",
                                                     "Tapora Customizer|Slides WM_CLOSE 0 0"}));
    StartCompanion("Tapora Viewer", "Glossary");
    Uninstall_Init(nullptr, InstallDirectory);
    EXPECT_EQ(CloseLog().size(), 4u);
    EXPECT_EQ(CloseLog().back(), "Tapora Viewer|Glossary WM_CLOSE 0 0");
    companions_[1]->kill();  // the other dialog is left running by the hooks
}

// Reads "DefaultIm": its type, byte size and text.
bool ReadDefaultIm(DWORD& type, DWORD& size, std::u16string& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Sip", &key) != ERROR_SUCCESS) return false;
    WCHAR value[400] = {};
    size = sizeof value;
    const bool read = RegQueryValueExW(key, u"DefaultIm", &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    text.assign(value);
    return read;
}

TEST_F(InstallHooksTest, DefaultInputMethodNamingTaporaGoesBackToTheStandardKeyboard) {
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"ControlPanel\\Sip"), ERROR_SUCCESS);
    Uninstall_Init(nullptr, InstallDirectory);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Sip", &key), ERROR_FILE_NOT_FOUND) << "never created";

    const std::u16string tapora = u"{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}";
    struct Case {
        const char* label;
        std::u16string stored;
        bool reset;
    };
    const Case cases[] = {
        {"Tapora as the default is reset to the standard keyboard", tapora, true},
        {"so is Tapora in lower case", u"{7c4e2a91-3b6d-4e58-a1f2-9d0b46c3e718}", true},
        {"so is Tapora in mixed case", u"{7c4e2a91-3B6D-4e58-A1F2-9d0b46c3e718}", true},
        {"another default is kept", u"{42429667-AE04-11D0-A4F8-00AA00A749B9}", false},
        {"Tapora with a space after is another text and is kept", tapora + u" ", false},
        {"a text longer than the 512-byte buffer is kept", tapora + std::u16string(300, u' '), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

        SCOPED_TRACE(Utf16ToUtf8(c.stored));
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Sip", &key), ERROR_SUCCESS);
        RegSetValueExW(key, u"DefaultIm", REG_SZ, reinterpret_cast<const BYTE*>(c.stored.c_str()),
                       static_cast<DWORD>((c.stored.size() + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
        Uninstall_Init(nullptr, InstallDirectory);
        DWORD type = 0;
        DWORD size = 0;
        std::u16string text;
        ASSERT_TRUE(ReadDefaultIm(type, size, text));
        EXPECT_EQ(type, REG_SZ);
        if (c.reset) {
            EXPECT_EQ(text, StandardText);
            EXPECT_EQ(size, 78u);
        } else {
            EXPECT_EQ(text, c.stored);
        }
    }
}

// The message boxes asked, answered with `Answer`.
std::vector<ModalRequest> Asked;
std::vector<std::u16string> AskedTexts;
int Answer = IDNO;
int AnswerBox(const ModalRequest& request) {
    Asked.push_back(request);
    AskedTexts.push_back(std::u16string(request.caption) + u": " + request.text);
    return Answer;
}

TEST_F(InstallHooksTest, GlossaryIsDeletedOnlyWhenTheUserSaysYes) {
    Asked.clear();
    AskedTexts.clear();
    SetModalAnswerSource(AnswerBox);
    Uninstall_Init(nullptr, InstallDirectory);
    EXPECT_TRUE(Asked.empty()) << "no glossary, no question";
    EXPECT_FALSE(GlossaryExists()) << "and none made";

    ASSERT_TRUE(OpenGlossary());
    ASSERT_NE(AddEntry(u"brb", u"be right back"), 0u);
    CloseGlossary();
    WNDCLASSW ownerClass{};
    ownerClass.lpfnWndProc = DefWindowProcW;
    ownerClass.lpszClassName = u"Installer";
    ASSERT_NE(RegisterClassW(&ownerClass), 0);
    HWND parent = CreateWindowExW(0, u"Installer", u"Installer", 0, 0, 0, 100, 100, nullptr, 0);

    Answer = IDNO;
    Uninstall_Init(parent, InstallDirectory);
    ASSERT_EQ(Asked.size(), 1u);
    EXPECT_EQ(AskedTexts[0], u"Tapora Uninstall: Do you want to delete your glossary?");
    EXPECT_EQ(Asked[0].type, MB_YESNO);
    EXPECT_EQ(Asked[0].owner, parent);
    EXPECT_TRUE(GlossaryExists());

    Answer = IDYES;
    Uninstall_Init(parent, InstallDirectory);
    EXPECT_EQ(Asked.size(), 2u);
    EXPECT_FALSE(GlossaryExists());
    DestroyWindow(parent);
    UnregisterClassW(u"Installer", nullptr);
}

TEST_F(InstallHooksTest, RemovalDeletesPlacedFilesAndFoldersButNotTheUsers) {
    WritePlacedFiles(InstallPath());
    Install(InstallDirectory);
    // The older help folder: copies of the help files, and the user's own.
    for (const std::string& path : PlacedPaths()) {
        if (path.starts_with("windows/Tapora/help/")) {
            WriteDeviceFile("windows/Tapora help/" + NameOf(path), NameOf(path));
        }
    }
    WriteDeviceFile("windows/Tapora help/usearrow.htm", "the user's page");
    WriteDeviceFile("windows/Tapora help/notes.htm", "the user's");
    WriteDeviceFile("windows/Tapora/image/Mine.png", "the user's");
    WriteDeviceFile("windows/help/other.lnk", "another program's");

    EXPECT_EQ(Uninstall_Exit(nullptr), codUNINSTALL_EXIT_DONE);
    EXPECT_EQ(FilesBelow("windows"),
              (std::vector<std::string>{"windows/Tapora help/notes.htm", "windows/Tapora help/usearrow.htm",
                                        "windows/Tapora/image/Mine.png", "windows/help/other.lnk"}));
    EXPECT_EQ(Contents("windows/Tapora help/usearrow.htm"), "the user's page");
    EXPECT_FALSE(Exists("windows/Tapora/help"));

    for (const char* mine : {"windows/Tapora/image/Mine.png", "windows/Tapora help/notes.htm",
                             "windows/Tapora help/usearrow.htm"}) {
        fs::remove(root_ + "/fs/" + mine);
    }
    Uninstall_Exit(nullptr);
    EXPECT_FALSE(Exists("windows/Tapora"));
    EXPECT_FALSE(Exists("windows/Tapora help"));
    EXPECT_TRUE(Exists("windows/help/other.lnk"));
}

}  // namespace
