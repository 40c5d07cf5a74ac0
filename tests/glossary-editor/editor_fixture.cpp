/*
 * Plays the input-panel host inside the test process, so that requests for the panel are answered
 * and recorded here. SetUp resets the static records and installs the handlers that use them,
 * StartHostWindow adds the windows that receive keyboard messages, and TearDown takes windows and
 * handlers out again. Two helpers read and fill the glossary store.
 */
#include "tests/glossary-editor/editor_fixture.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QEvent>
#include <filesystem>

#include "platform/input_panel.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/text.h"

// Static because the handlers are plain functions with no test object to reach; SetUp resets them,
// so one test does not see another's records.
RECT HostedTest::desktop_;
std::vector<DWORD> HostedTest::panelRequests_;
std::vector<KeyboardMessage> HostedTest::keyboard_;

namespace {

const WCHAR* const KeyboardProbeClass = u"KeyboardProbe";

BOOL AnswerSipInfo(SIPINFO* info, bool set) {
    if (set) return FALSE;
    info->fdwFlags = SIPF_ON | SIPF_DOCKED;
    info->rcVisibleDesktop = HostedTest::desktop_;
    return TRUE;
}

BOOL RecordPanelRequest(DWORD flags) {
    HostedTest::panelRequests_.push_back(flags);
    return TRUE;
}

LRESULT KeyboardProbe(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Lower message numbers belong to the window system, such as the ones a window gets when it is
    // created, and are left out of the record.
    if (message >= WM_USER) HostedTest::keyboard_.push_back({message, wParam, lParam});
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void PrintTo(const StoredEntry& entry, std::ostream* out) {
    *out << entry.id << " " << Utf16ToUtf8(entry.shortForm) << " => " << Utf16ToUtf8(entry.expansion);
}

std::vector<StoredEntry> StoreEntries() {
    std::vector<StoredEntry> entries;
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    // NextEntry and ReadEntry take no id: they work on a position the store keeps, so nothing else
    // may move it during the loop.
    for (EntryId id = FirstEntry(); id != 0; id = NextEntry()) {
        ReadEntry(shortForm, expansion);
        entries.push_back({id, shortForm, expansion});
    }
    return entries;
}

std::vector<EntryId> AddEntries(const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
    std::vector<EntryId> ids;
    for (const auto& [shortForm, expansion] : entries)
        ids.push_back(AddEntry(shortForm.c_str(), expansion.c_str()));
    return ids;
}

void HostedTest::SetUp() {
    DeviceTest::SetUp();
    // Windows of this test listen in a socket folder of its own.
    const std::string runtime = std::filesystem::path(root_).parent_path().string() + "/run";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The edges are inclusive: 0 to 479 is the full 480 pixel width.
    desktop_ = {0, 26, 479, 453};
    panelRequests_.clear();
    keyboard_.clear();
    SetHostScreenSize(480, 640);
    SetSipInfoHandler(AnswerSipInfo);
    SetSipShowHandler(RecordPanelRequest);
}

void HostedTest::TearDown() {
    if (host_) DestroyWindow(host_);
    UnregisterClassW(SipWindowClass, nullptr);
    UnregisterClassW(KeyboardProbeClass, nullptr);
    SetSipInfoHandler(nullptr);
    SetSipShowHandler(nullptr);
    SetHostScreenSize(0, 0);
    SetHostOnDesktop(false);
    SetModalAnswerSource(nullptr);
    RunEvents();
    DeviceTest::TearDown();
}

void HostedTest::StartHostWindow() {
    const WNDCLASSW hostClass = {0, DefWindowProcW, nullptr, nullptr, SipWindowClass};
    const WNDCLASSW keyboardClass = {0, KeyboardProbe, nullptr, nullptr, KeyboardProbeClass};
    ASSERT_NE(RegisterClassW(&hostClass), 0);
    ASSERT_NE(RegisterClassW(&keyboardClass), 0);
    host_ = CreateWindowExW(0, SipWindowClass, u"", 0, 0, 0, 480, 160, nullptr, 0);
    ASSERT_NE(host_, nullptr);
    ASSERT_NE(CreateWindowExW(0, KeyboardProbeClass, u"Tapora", WS_CHILD, 0, 0, 480, 160, host_, 0), nullptr);
}

void HostedTest::RunEvents() {
    QCoreApplication::processEvents();
    // processEvents can leave objects waiting after deleteLater, so their deletion is delivered by
    // hand, and the second pass handles what it posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
