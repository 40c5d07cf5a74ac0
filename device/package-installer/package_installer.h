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
// records, as it goes, what it made and copied. Over an earlier installation
// the package's files are replaced, and once every file is copied those the
// earlier one copied that this package lacks are removed. A file in the
// installation folder that no installation put there stops the installation
// before anything changes. A file of the user's where a placed file or the
// help viewer goes stays as it is, and is named on standard error; the
// installation is still done (0), the package's copy left in the
// installation folder. 2, with nothing changed, when the package folder lacks
// the setup library, the keyboard library or a picture, or either library
// does not load; 1 when anything else failed.
int InstallPackage(const std::string& packageFolder, const std::u16string& installationFolder,
                   const std::string& helpViewer);

// Calls Uninstall_Init of the installed setup library, removes every recorded
// file, unregisters the input method, calls Uninstall_Exit, and removes the
// setup library, the folders the installation made and, last, the record.
// What cannot be removed (the hooks' placed files among it) stays recorded,
// with the setup library, for another try; a removal stopped after its hooks
// were done is finished without them. 1 when nothing is installed or
// anything failed.
int UninstallPackage();
