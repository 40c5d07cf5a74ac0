// Where device state lives on Linux, and how device paths map onto it.
#pragma once
#include <initializer_list>
#include <string>

#include "platform/win_types.h"

// The device root: $TAPORA_DEVICE when set and not empty, else
// $XDG_DATA_HOME/tapora-device, else ~/.local/share/tapora-device.
// Read from the environment at every call; the folder is not created here.
std::string DeviceRoot();

// Creates the device root, its fs/ folder and the device's own \windows and
// \windows\help folders when missing. Returns false when they cannot be made.
[[nodiscard]] bool EnsureDeviceRoot();

// The documents folder (CSIDL_PERSONAL): $TAPORA_DOCUMENTS when set, else the
// user's XDG documents folder (XDG_DOCUMENTS_DIR in user-dirs.dirs), else ~/Documents.
std::string DocumentsFolder();

// Maps a device path to a Linux path.
//  - "\windows\Tapora\Image\X.png" -> <root>/fs/windows/Tapora/Image/X.png, each
//    component matched case-insensitively against what already exists (the
//    first match in directory order wins; a component that does not exist keeps
//    the spelling given, so a file about to be created gets that name); a
//    folder is listed again only after its change time moved, so a file
//    added, removed or renamed is matched at the next call;
//  - a path starting with '/' is a Linux path: used as it is, '\' becoming '/'.
// The device path must fit in MAX_PATH units with its terminator; a longer one,
// an empty one, or a device path with a ".." component (it would leave fs/) is
// refused: returns false and leaves `linuxPath` untouched.
[[nodiscard]] bool ResolveDevicePath(const WCHAR* devicePath, std::string& linuxPath);

// Builds `parts`, one after the other, into a path buffer of MAX_PATH units.
// False, with the buffer emptied, when they would not fit with the terminator:
// a cut path could name another file, so it is never made.
[[nodiscard]] bool BuildPath(WCHAR (&path)[MAX_PATH], std::initializer_list<const WCHAR*> parts);

