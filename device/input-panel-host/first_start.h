// What the desktop host does on an account that has never had Tapora: it
// installs the keyboard that came with the program, through the package
// installer that came with it, and then makes the desktop's first start: one
// advisory line and a few starter shortcuts, so that the first word typed
// already shows suggestions. The first start is made once per device root,
// recorded there; it writes only what the user has not stored.
#pragma once
#include <cstddef>
#include <string>

#include "platform/win_types.h"

// Before the desktop host starts, one host of the device root at a time (a
// second start from the menu waits for the first): installs the keyboard when
// it is not installed, owing the first start then, and makes a first start
// that is owed. False, with a one-line `reason` and what the installer said
// on standard error in `said`, when the keyboard could not be installed. A
// first start that could not be written is no failure: `warning` says why,
// and the next start tries again.
bool PrepareDesktopStart(std::string& reason, std::string& said, std::string& warning);

// Runs `package-installer install` of the installer beside this program, or
// where the build puts it, which installs the package that came with it into
// the device root. What the installer says on standard error is passed on,
// and kept in `said`. False, with a one-line `reason`, when the installer is
// missing, cannot be started or fails.
bool InstallBundledKeyboard(std::string& reason, std::string& said);

// A shortcut the first start offers, which the user may delete like any other.
struct StarterEntry {
    const WCHAR* shortForm;
    const WCHAR* expansion;
};
extern const StarterEntry StarterEntries[];
extern const std::size_t StarterEntryCount;

// Recorded before the host installs the keyboard itself: this device root is
// owed its first start. A device root that had one already keeps its record,
// so that installing again after an uninstall changes nothing of the user's.
void RecordFirstStartDue();

// The first start, when one is owed: "Advisory lines" becomes 1 unless a value
// is stored, an empty glossary gets the starter entries (one that holds
// entries gets none), and the first start is recorded as made. A kill midway
// leaves it owed, and the next start finishes it. False, with the reason in
// `error`, when it could not be written; it stays owed then.
bool MakeDueFirstStart(std::string& error);
