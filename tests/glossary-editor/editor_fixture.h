// A fresh device root with a stand-in input-panel host in this process: it
// reports a 480 x 640 screen and a visible desktop, records the requests to
// raise and lower the panel, and can own a "SipWndClass" window whose first
// child records what the keyboard window would receive.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/device_fixture.h"
#include "glossary/glossary_store.h"
#include "platform/shell.h"
#include "platform/window.h"

struct StoredEntry {
    EntryId id;
    std::u16string shortForm;
    std::u16string expansion;
    bool operator==(const StoredEntry&) const = default;
};
void PrintTo(const StoredEntry& entry, std::ostream* out);

// Every entry of the store, in store order.
std::vector<StoredEntry> StoreEntries();
// Adds entries to the open store; returns their ids in the order given.
std::vector<EntryId> AddEntries(const std::vector<std::pair<std::u16string, std::u16string>>& entries);

struct KeyboardMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const KeyboardMessage&) const = default;
};

class HostedTest : public DeviceTest {
public:
    static RECT desktop_;                           // the visible desktop the host reports
    static std::vector<DWORD> panelRequests_;       // SIPF_ON / SIPF_OFF, in order
    static std::vector<KeyboardMessage> keyboard_;  // what the keyboard window received

protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the host's "SipWndClass" window and the keyboard window in it.
    void StartHostWindow();
    static void RunEvents();

    HWND host_ = nullptr;
};
