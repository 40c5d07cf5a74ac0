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

#include "desktop_host.h"
#include "headless_host.h"
#include "host_options.h"
#include "key_injection.h"
#include "screen_host.h"
#include "shell.h"
#include "window.h"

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
        std::fprintf(stderr, "input-panel-host: %s\n%s\n", error.c_str(), HostUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s\n", HostUsage);
        return 0;
    }
    // Headless means no display at all, whatever the session has.
    const char* const sessionPlatform = std::getenv("QT_QPA_PLATFORM");
    const std::string programsPlatform = sessionPlatform ? sessionPlatform : "";
    if (options.headless) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        qInstallMessageHandler(HeadlessQtMessage);
    } else if (options.inject) {
        // On X11 the panel is a window of the display it types into; on
        // Wayland Qt draws offscreen and the host shows the pictures itself.
        setenv("QT_QPA_PLATFORM", SessionOfEnvironment() == DesktopSession::Wayland ? "offscreen" : "xcb", 1);
    }
    QApplication application(argc, argv);
    // The programs the panel starts (its companions) open on the session's display.
    if (options.inject && !options.headless) {
        sessionPlatform ? setenv("QT_QPA_PLATFORM", programsPlatform.c_str(), 1) : unsetenv("QT_QPA_PLATFORM");
    }
    StartWindowLayer();
    if (options.headless) return RunHeadlessHost(options);
    return options.inject ? RunDesktopHost(options) : RunScreenHost(options);
}
