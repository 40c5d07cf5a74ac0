// The host's callback as the tests see it: every SetImInfo and every key event
// an input method sends, in order, and readings of them.
#pragma once
#include <string>
#include <vector>

#include "platform/input_panel.h"

struct KeyEventRecorder : IIMCallback {
    struct Event {
        bool character;  // SendCharEvents, else SendVirtualKey
        UINT vk;
        UINT flags;      // key flags, or the virtual-key flags
        UINT word;       // the character word
    };
    std::vector<Event> events;
    std::vector<IMINFO> imInfos;

    HRESULT QueryInterface(REFIID, void** object) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetImInfo(IMINFO* info) override;
    HRESULT SendVirtualKey(BYTE vk, DWORD flags) override;
    HRESULT SendCharEvents(UINT vk, UINT keyFlags, UINT count, UINT* shiftStates, UINT* characters) override;
    // Never used by the keyboard: a call fails the test.
    HRESULT SendString(const WCHAR*, DWORD) override;

    // The events as words, pairing each key-down with its key-up:
    //   "a", "A", "BS", "CR", "TAB", "SP" for a typed character,
    //   prefixed "^" under Ctrl, "Alt+" under Alt, "Shift+" under the Shift flag;
    //   "U+00E9" for characters outside printable ASCII;
    //   "Left", "Home", ... for cursor keys; "Esc", "Del" for key taps;
    //   "+Shift"/"-Shift", "+Ctrl", "+Alt", "+Caps" for modifier presses and releases.
    // A down without its matching up shows as "unpaired".
    std::string Words() const;
    // One line an event: "vk <n> down|up" for virtual keys, "char <hex> <flags hex>"
    // for each character event.
    std::vector<std::string> Lines() const;
    // The characters of the key-down events that carry one, in order.
    std::u16string Typed() const;
};
