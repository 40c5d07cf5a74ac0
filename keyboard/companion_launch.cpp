#include "keyboard/companion_launch.h"

#include "keyboard/modal_interface.h"
#include "settings/parameters.h"
#include "platform/device_constants.h"
#include "platform/process.h"

namespace {

// A path too long for the buffer cannot name the program, so it counts as a
// failed start.
void StartCompanion(const WCHAR* fileName) {
    WCHAR path[MAX_PATH] = {};
    if (!CompanionPath(fileName, path) || !CreateProcessW(path, nullptr)) ShowKeyboardMessage(MissingComponentsText);
}

}  // namespace

void StartGlossaryEditor() { StartCompanion(u"TaporaViewer.exe"); }

void StartOptions() { StartCompanion(u"TaporaOptions.exe"); }

void StartHelp() {
    if (!CreateProcessW(u"peghelp.exe", HelpContentsPage))
        ShowKeyboardMessage(u"peghelp process creation error");
}
