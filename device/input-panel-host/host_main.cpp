// input-panel-host: the device's input-panel host. Loads the keyboard's
// library, selects its input method in the panel window of class
// "SipWndClass", and either shows the simulated device screen (the mouse is
// the stylus) or, with --headless, runs a script and prints its trace. With
// --inject the panel docks on the desktop (X11 or Wayland) and types into
// its applications instead; started so on an account without Tapora, it
// installs the keyboard that came with it first.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/input-panel-host/desktop_host.h"
#include "device/input-panel-host/first_start.h"
#include "device/input-panel-host/headless_host.h"
#include "device/input-panel-host/host_options.h"
#include "device/input-panel-host/screen_host.h"
#include "device/input-panel-host/start_failure.h"
#include "device/input-panel-host/sync_watching.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "platform/device_paths.h"
#include "platform/input_methods.h"
#include "settings/parameters.h"
#include "device/host-script/host_script.h"

namespace {

// A headless run has no session: what Qt says about the session's folders
// (an unset XDG_RUNTIME_DIR) is nothing the script's reader needs, and its
// standard error is for the host's own errors. The rest of Qt's messages pass.
void HeadlessQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("QStandardPaths:"))) return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

// A desktop to dock on: its display named in the environment.
bool DesktopNamed() {
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0) return true;
    }
    return false;
}

// The host's own application object is not made yet: the box shows on the
// session's display, as any program's would, wherever the host would have
// shown its panel.
int ShowInstallFailure(int argc, char** argv, const std::string& reason, const std::string& said) {
    QApplication application(argc, argv);
    StartWindowLayer();
    const std::string root = DeviceRoot();
    std::string told = said.empty() ? reason : said;
    while (!told.empty() && told.back() == '\n') told.pop_back();
    ReportStartFailure("Tapora could not be installed in the device root " + root + ": " + reason,
                       "Tapora could not be installed in the device root " + root + ".\n\n" + told);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, GetSystemMetrics(SM_CYMENU), options, error)) {
        return UsageError(HostUsage, nullptr, "%s", error.c_str());
    }
    if (options.help) return PrintHelp(HostUsage, ScriptLanguageHelp);
    if (options.version) return PrintVersion(HostUsage.name);
    // The keyboard's pictures come with its installation: without one a panel
    // on a screen would stay blank. A headless run needs none of them; the
    // desktop host, started from the desktop's menu, installs the keyboard
    // that came with it.
    InputMethodEntry installed;
    if (options.inject && !options.headless) {
        if (!DesktopNamed()) {
            return ReportError(HostUsage, nullptr, 1,
                               "--inject docks the panel on a desktop, and neither WAYLAND_DISPLAY nor DISPLAY names one");
        }
        std::string reason, said, warning;
        if (!PrepareDesktopStart(reason, said, warning)) return ShowInstallFailure(argc, argv, reason, said);
        if (!warning.empty()) std::fprintf(stderr, "input-panel-host: the first start is not made: %s\n", warning.c_str());
    } else if (!options.headless && !FindInputMethod(CLSID_TaporaKeyboard, installed)) {
        return ReportError(HostUsage, nullptr, 1,
                           "Tapora is not installed in the device root %s; install it with 'package-installer install'",
                           DeviceRoot().c_str());
    }
    // The desktop the host docks on and types into (--inject), chosen once.
    const DesktopBackEnd& desktop = DesktopOfEnvironment();
    // Headless means no display at all, whatever the session has.
    const char* const sessionPlatform = std::getenv("QT_QPA_PLATFORM");
    const std::string programsPlatform = sessionPlatform ? sessionPlatform : "";
    if (options.headless) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(HeadlessQtMessage);
    } else if (options.inject) {
        // The desktop's own display, or offscreen where the back end shows
        // the host's windows itself.
        setenv("QT_QPA_PLATFORM", desktop.qtPlatform, 1);
    }
    QApplication application(argc, argv);
    // The programs the panel starts (its companions) open on the session's display.
    if (options.inject && !options.headless) {
        sessionPlatform ? setenv("QT_QPA_PLATFORM", programsPlatform.c_str(), 1) : unsetenv("QT_QPA_PLATFORM");
    }
    StartWindowLayer();
    if (options.headless) return RunHeadlessHost(options, desktop);
    StartSyncWatching();
    return options.inject ? RunDesktopHost(options, desktop) : RunScreenHost(options);
}
