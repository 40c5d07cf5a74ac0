// Where the help viewer finds pages and pictures, and how it reads shortcuts.
// Plain code: the window and the --print-text output share it.
#pragma once
#include <string>

#include "platform/device_constants.h"
#include "platform/win_types.h"

// Folders searched for a bare name, in this order: the main pages are placed
// in "\windows", the other pages and pictures in "\windows\Tapora\help", the
// help link in "\windows\help"; "\windows\Tapora help" is an older place.
constexpr int HelpFolderCount = 4;
// HelpContentsPage (device_constants.h), the page the keyboard's Help item asks
// for, is also what the viewer's Contents button opens.

extern const WCHAR* const HelpFolders[HelpFolderCount];

// Finds the regular file a reference names and sets `linuxPath`:
//  - a bare name ("learn.htm") in each help folder in turn, ignoring case, and
//    then in `baseFolder` (the folder of the page holding the link, or the
//    working folder for the command line), when that is not empty;
//  - a device path ("\windows\TaporaHelp.htm") as ResolveDevicePath maps it;
//  - a Linux path ("/tmp/page.htm") as it stands;
//  - any other relative path ("sub/page.htm") below `baseFolder`.
// Returns false, leaving `linuxPath` untouched, when no regular file is there.
[[nodiscard]] bool FindHelpFile(const std::u16string& reference, const std::string& baseFolder, std::string& linuxPath);

// True when `linuxPath` names a shortcut (".lnk", in any case).
bool IsShortcutFile(const std::string& linuxPath);

// Reads a shortcut in its text form: a decimal count, '#', and the target,
// either in double quotes or up to the first space; what follows the target
// (a program's arguments) is not part of it. The count is not checked against
// the target's length, as shortcuts in the field disagree on what it counts.
// The file is 8-bit text in the ANSI code page. False, with `error` saying why
// and `target` untouched, when the file cannot be read or is not in that form.
[[nodiscard]] bool ReadShortcutTarget(const std::string& linuxPath, std::u16string& target, std::string& error);

// Shortcuts leading to shortcuts are followed at most this many times, so that
// a loop ends with a message instead of hanging the viewer.
constexpr int ShortcutHopLimit = 8;

// What a reference comes to after shortcuts are followed.
struct HelpLocation {
    bool found = false;
    std::string linuxPath;  // the file to show, when found
    std::string problem;    // when not found: a sentence naming the reference (UTF-8)
};

// Finds `reference` (as FindHelpFile does) and follows shortcuts to the file
// they name. Targets of shortcuts are found the same way, relative to the
// shortcut's own folder; a target with a ".." component is refused, whatever
// its form.
HelpLocation LocateHelpFile(const std::u16string& reference, const std::string& baseFolder);

// The folder part of a Linux path ("/a/b/c.htm" -> "/a/b").
std::string FolderOf(const std::string& linuxPath);
