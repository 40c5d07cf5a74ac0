// input-panel-host: the device's input-panel host. Loads the keyboard's
// library, selects its input method in the panel window of class
// "SipWndClass", and either shows the simulated device screen (the mouse is
// the stylus) or, with --headless, runs a script and prints its trace. With
// --inject the panel docks on the desktop (X11 or Wayland) and types into
// its applications instead.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/input-panel-host/desktop_host.h"
#include "device/input-panel-host/headless_host.h"
#include "device/input-panel-host/host_options.h"
#include "device/input-panel-host/screen_host.h"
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
    // on a screen would stay blank. A headless run needs none of them.
    InputMethodEntry installed;
    if (!options.headless && !FindInputMethod(CLSID_TaporaKeyboard, installed)) {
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
    return options.inject ? RunDesktopHost(options, desktop) : RunScreenHost(options);
}
