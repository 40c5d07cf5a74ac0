// Typing into the desktop's focused application: the key events an input
// method sends through the host's callback become key presses and releases of
// the desktop the host runs on, through that desktop's KeyTarget.
// Process-wide, touched only on the user-interface thread.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win_types.h"

// Key symbols as X11 and XKB both number them.
using KeySymbol = std::uint32_t;

// What one desktop does with the key events once their flag words are read.
// Every call but `stop` may be followed by more before `flush`.
struct KeyTarget {
    void (*holdKey)(KeySymbol key, bool down);  // a modifier or editing key held by SendVirtualKey
    void (*followCapsLatch)(bool held);         // the desktop's Caps Lock follows the latch
    void (*pressCharacter)(char32_t ch);        // a character with whatever its key needs
    void (*pressCtrlCode)(KeySymbol key);       // Ctrl and that key
    void (*pressKey)(KeySymbol key);            // a key that types nothing by itself
    void (*releasePressed)();                   // what the last press* call pressed
    void (*flush)();
    void (*stop)();  // disconnects; everything held was released before
};

// Connects to a desktop with `startKeys` (a back end's: StartX11Keys,
// StartWaylandKeys); false with the reason in `error`.
[[nodiscard]] bool StartInjection(const KeyTarget* (*startKeys)(std::string& error), std::string& error);
// Lets go of every key still held and of the Caps Lock it turned on, and
// disconnects.
void StopInjection();

// SendVirtualKey: a press (flags without KEYEVENTF_KEYUP) or release of
// Shift, Ctrl, Alt, Caps Lock (the desktop's lock follows the latch),
// Backspace, Tab, Enter, Escape, Delete, Home, End and the arrows.
void InjectVirtualKey(BYTE vk, DWORD flags);
// One SendCharEvents event. A key-down that carries a character types it
// with the modifiers its key needs; under the Ctrl flag the Ctrl code is
// typed as Ctrl and the key of `vk`; a key-down without a character presses
// `vk` only when that key types nothing (the arrows, Home, End); the key-up
// releases what the key-down pressed.
void InjectCharEvent(UINT vk, UINT keyFlags, UINT character);
// SendString: each unit typed as a key-down and its key-up.
void InjectString(const WCHAR* text, DWORD count);

// The key symbol of a virtual key the keyboard sends; 0 for none.
KeySymbol VirtualKeySymbol(UINT vk);
// The key symbol that types `ch`: its own key for control characters that
// have one, the character's symbol otherwise; 0 for one that types nothing.
KeySymbol CharacterKeySymbol(char32_t ch);
// Keys with a symbol at or above this one type no character.
constexpr KeySymbol FirstFunctionKeySymbol = 0xFF00;
