// Installing and removing the Tapora package as the device's package installer
// does: the package's setup library is loaded and its hooks called around
// copying or removing the files. Each returns the program's exit status and
// writes a one-line reason for any failure to standard error.
#pragma once
#include <string>

// The installation folder when none is named.
extern const char16_t* const DefaultInstallationFolder;  // "\Program Files\Tapora"

// Copies the files of `packageFolder` into `installationFolder` (a device path,
// or an absolute Linux path) between Install_Init and Install_Exit, registers
// the keyboard library as an input method, puts the help viewer program
// `helpViewer` at \windows\peghelp (none when empty: a warning says so) and
// records what ended up where.
// 1 when the package folder or its setup library is missing or anything failed.
int InstallPackage(const std::string& packageFolder, const std::u16string& installationFolder,
                   const std::string& helpViewer);

// Calls Uninstall_Init of the installed setup library, removes every recorded
// file and the folders the installation made, unregisters the input method and
// calls Uninstall_Exit. 1 when nothing is installed or anything failed.
int UninstallPackage();
