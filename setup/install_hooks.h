// The four hooks the device's package installer calls around copying and
// removing the package's files, with the installer's argument lists and
// result codes. libTaporaSetup.so exports exactly these; the installer finds
// them with dlsym.
#pragma once
#include "platform/com.h"
#include "settings/parameters.h"
#include "platform/window.h"

enum codINSTALL_INIT : int { codINSTALL_INIT_CONTINUE = 0, codINSTALL_INIT_CANCEL = 1 };
enum codINSTALL_EXIT : int { codINSTALL_EXIT_DONE = 0, codINSTALL_EXIT_UNINSTALL = 1 };
enum codUNINSTALL_INIT : int { codUNINSTALL_INIT_CONTINUE = 0, codUNINSTALL_INIT_CANCEL = 1 };
enum codUNINSTALL_EXIT : int { codUNINSTALL_EXIT_DONE = 0 };

extern "C" {

// Before the files are copied: records the installation directory, closes
// running companions, makes the standard keyboard current.
codINSTALL_INIT Install_Init(HWND parent, BOOL firstCall, BOOL previouslyInstalled,
                             const WCHAR* installationDirectory);

// After the files are copied: places the pictures and help files, replacing
// Tapora's own (those an installation recorded placing, or with the bytes a
// Tapora package places) and never a file of the user's, whose place keeps it
// while the package's copy stays in the installation directory. When no
// folder or file failed to copy, Tapora's own placed files that the package
// lacks are deleted. Makes this keyboard current and shows its panel.
codINSTALL_EXIT Install_Exit(HWND parent, const WCHAR* installationDirectory, WORD failedFolders,
                             WORD failedFiles, WORD failedRegistryKeys, WORD failedRegistryValues,
                             WORD failedShortcuts);

// Before the files are removed: closes companions, resets a default input
// method that names this keyboard, makes the standard keyboard current and
// offers to delete the glossary.
codUNINSTALL_INIT Uninstall_Init(HWND parent, const WCHAR* installationDirectory);

// After the files are removed: deletes the files installing placed, copies
// of Tapora's help files in the older help folder, and their folders, when
// empty; the user's files stay.
codUNINSTALL_EXIT Uninstall_Exit(HWND parent);
}

// How the installer calls them.
using InstallInitHook = codINSTALL_INIT (*)(HWND, BOOL, BOOL, const WCHAR*);
using InstallExitHook = codINSTALL_EXIT (*)(HWND, const WCHAR*, WORD, WORD, WORD, WORD, WORD);
using UninstallInitHook = codUNINSTALL_INIT (*)(HWND, const WCHAR*);
using UninstallExitHook = codUNINSTALL_EXIT (*)(HWND);
