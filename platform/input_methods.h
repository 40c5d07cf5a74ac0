// The device's input methods (IMs, input_method_interface.h is the interface
// each offers): the built-in standard keyboard, the libraries the installer
// registered, and which one is current. Kept in
// <device root>/inputpanel.sqlite3 so that the installer and the tools can
// change them while no input-panel host runs; a running host is told through
// its window.
#pragma once
#include <string>
#include <vector>

#include "platform/com.h"

// The platform's standard keyboard, built into the host.
extern const CLSID CLSID_StandardKeyboard;
extern const WCHAR* const StandardKeyboardName;

// A class identifier in braces and upper case, as StringFromCLSID writes it, in UTF-8.
std::string ClsidText(const CLSID& clsid);

struct InputMethodEntry {
    CLSID clsid;
    std::u16string name;
    std::string library;  // Linux path of the library; empty for the built-in keyboard
};

// Every input method: the standard keyboard first, then the registered ones in
// the order they were registered.
std::vector<InputMethodEntry> EnumerateInputMethods();

// Finds one by class identifier; false when it is not installed.
bool FindInputMethod(const CLSID& clsid, InputMethodEntry& found);

// Registers (or re-registers) a library; false when the store cannot be written
// or `clsid` is the standard keyboard's.
bool RegisterInputMethod(const CLSID& clsid, const std::u16string& name, const std::string& library);

// Removes a registration; the current choice falls back to the standard keyboard
// when it named the removed one.
bool UnregisterInputMethod(const CLSID& clsid);

// The current input method; the standard keyboard when none was chosen or the
// chosen one is no longer installed.
CLSID CurrentInputMethod();
// The input method recorded as current; false when none was chosen or the
// chosen one is no longer installed.
bool RecordedInputMethod(CLSID& clsid);

// The shell's default input method: HKEY_CURRENT_USER "ControlPanel\Sip"
// value "DefaultIm", a class identifier in either case; false when the key or
// the value is missing or the value is no class identifier.
bool DefaultInputMethod(CLSID& clsid);

// Makes an installed input method current; false when it is not installed.
bool SetCurrentInputMethod(const CLSID& clsid);
