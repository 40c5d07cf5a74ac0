// What the simulated screen sends to a companion in front: the callback's
// events as the key messages of the window layer, to a window that records them.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "device/input-panel-host/foreground_typing.h"
#include "keyboard/key_output.h"

namespace {

// The window procedure is a plain function with no test object to write to, so what it hears goes
// to this global. SetUp empties it, and the table test empties it again before each case.
std::vector<std::string> Sent;

LRESULT RecordKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const char* name = message == WM_CHAR ? "char" : message == WM_KEYDOWN ? "down" : message == WM_KEYUP ? "up" : nullptr;
    // The messages around creating and destroying the window end here too. They take the default
    // handling and leave no trace in Sent.
    if (name == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    std::string flags;
    // The modifiers travel in lParam with the key messages, so a capital A under Shift is recorded
    // as "char 65+Shift".
    if (lParam & KeyShiftAnyShiftFlag) flags += "+Shift";
    if (lParam & KeyShiftAnyCtrlFlag) flags += "+Ctrl";
    if (lParam & KeyShiftAnyAltFlag) flags += "+Alt";
    Sent.push_back(std::string(name) + " " + std::to_string(wParam) + flags);
    return 0;
}

class ForegroundTypingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QApplication keeps references to argc and argv for as long as it lives, so they are
        // static and outlive this function.
        static int argc = 1;
        static char name[] = "device_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so one that already exists is used as it
        // is.
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
        const WNDCLASSW recorder = {0, RecordKeys, nullptr, nullptr, u"KeyRecorder"};
        RegisterClassW(&recorder);
    }
    void SetUp() override {
        Sent.clear();
        window_ = CreateWindowExW(0, u"KeyRecorder", u"Companion", WS_POPUP, 0, 0, 10, 10, nullptr, 0);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override { DestroyWindow(window_); }
    // A key-down carrying `character` with `flags`, and its key-up.
    void Pair(UINT vk, UINT flags, UINT character) {
        TypeCharEvent(window_, vk, KeyStateDownFlag | flags, character);
        // The key-up is marked as carrying no character although it passes one. That is why a
        // letter gives a single "char 97" and not two.
        TypeCharEvent(window_, vk, KeyShiftNoCharacterFlag | (flags & ~KeyShiftNoCharacterFlag), character);
    }
    HWND window_ = nullptr;
};

}  // namespace

TEST_F(ForegroundTypingTest, EventsBecomeTypedTextOrKeys) {
    struct Case {
        const char* what;
        UINT vk, flags, character;
        std::vector<std::string> sent;
    };
    // Character codes below a space come out as keys: Ctrl+L arrives as 12, which is 76 - 64, and
    // leaves as key 76 with Ctrl. The euro sign has key 0 and can only be sent as a character,
    // 0x20AC = 8364. The cursor key's 27 is ignored because its flag says it is no character.
    const Case cases[] = {
        {"a letter types itself once", 'A', 0, u'a', {"char 97"}},
        {"a capital keeps its Shift", 'A', KeyShiftAnyShiftFlag, u'A', {"char 65+Shift"}},
        {"a character no key makes", 0, 0, 0x20AC, {"char 8364"}},
        {"Backspace is a key", VK_BACK, 0, 8, {"down 8", "up 8"}},
        {"Enter is a key", VK_RETURN, 0, 13, {"down 13", "up 13"}},
        {"a Ctrl code is the letter's key with Ctrl", 'L', KeyShiftAnyCtrlFlag, 12, {"down 76+Ctrl", "up 76+Ctrl"}},
        {"a letter under Alt commands", 'X', KeyShiftAnyAltFlag, u'x', {"down 88+Alt", "up 88+Alt"}},
        {"a cursor key", VK_LEFT, KeyShiftNoCharacterFlag, 27, {"down 37", "up 37"}},
        {"Ctrl with a character of no Ctrl code", '1', KeyShiftAnyCtrlFlag | KeyShiftNoCharacterFlag, NoCtrlCode,
         {"down 49+Ctrl", "up 49+Ctrl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sent.clear();
        Pair(c.vk, c.flags, c.character);
        EXPECT_EQ(Sent, c.sent);
    }
}

TEST_F(ForegroundTypingTest, ModifierKeysAreCarriedByTheKeysAfterThem) {
    TypeVirtualKey(window_, VK_SHIFT, KEYEVENTF_SILENT);
    TypeVirtualKey(window_, VK_CAPITAL, KEYEVENTF_SILENT);
    EXPECT_TRUE(Sent.empty()) << "a modifier alone types nothing";
    TypeVirtualKey(window_, VK_DELETE, KEYEVENTF_SILENT);
    TypeVirtualKey(window_, VK_DELETE, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
    TypeVirtualKey(window_, VK_SHIFT, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
    // A Ctrl latched while the host's own screen was in front still counts.
    NoteVirtualKey(VK_CONTROL, KEYEVENTF_SILENT);
    // Escape is pressed and not released, so the expected list has "down 27+Ctrl" without an "up".
    TypeVirtualKey(window_, VK_ESCAPE, KEYEVENTF_SILENT);
    NoteVirtualKey(VK_CONTROL, KEYEVENTF_SILENT | KEYEVENTF_KEYUP);
    // Shift and Ctrl are both released by now, so 104 and 233 are expected without flags.
    TypeString(window_, u"h\u00E9", 2);
    EXPECT_EQ(Sent, (std::vector<std::string>{"down 46+Shift", "up 46+Shift", "down 27+Ctrl", "char 104", "char 233"}));
}
