// The files the installer hooks place outside the installation directory, and
// the folders that hold them. The hooks move them there after copying and
// delete them there on removal; the package installer checks that a package
// holds the pictures.
#pragma once
#include "platform/win_types.h"
#include <string>


extern const WCHAR* const TaporaFolder;      // "\windows\Tapora"
// The pictures' folder is InstalledPictureFolder (device_constants.h).
extern const WCHAR* const HelpFolder;        // "\windows\Tapora\help"
extern const WCHAR* const SpacedHelpFolder;  // "\windows\Tapora help": cleaned on removal only

// The hooks' record of the files they placed, below HKEY_CURRENT_USER: one
// value for each, named by its path. The key is there as long as it names any.
extern const WCHAR* const PlacedFilesKey;  // "Software\Norvane\Tapora\Placed files"

struct PlacedFileGroup {
    const WCHAR* folder;
    const WCHAR* extension;
    const WCHAR* const* names;  // base names, in the order they are handled
    int count;
};

// Pictures, help link, main help pages, help pages, help pictures: the order
// in which they are moved and deleted.
constexpr int PlacedFileGroupCount = 5;
extern const PlacedFileGroup PlacedFileGroups[PlacedFileGroupCount];
constexpr int PicturesGroup = 0;
constexpr int HelpPagesGroup = 3;
constexpr int HelpPicturesGroup = 4;

// Builds folder + "\" + name + extension in a path buffer. False, leaving the
// buffer empty, when it would not fit with its terminator: a cut path could
// name another file.
[[nodiscard]] bool BuildPlacedPath(WCHAR (&path)[MAX_PATH], const WCHAR* folder, const WCHAR* name, const WCHAR* extension);

// Whether a device path, spelt as BuildPlacedPath spells it, is where one of
// these files is placed: the hooks' to replace and delete, never the installer's.
bool IsPlacedPath(const std::u16string& path);

