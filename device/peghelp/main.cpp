// peghelp [--print-text] PAGE: the help viewer. PAGE is a bare name found in
// the help folders ("TaporaHelpContents.htm", as the keyboard's Help item
// asks), a device path, or a Linux path. With --print-text the page is printed
// for scripts instead of shown.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "device/peghelp/help_document.h"
#include "device/peghelp/help_window.h"
#include "platform/text.h"

namespace {

const char* const Usage = "usage: peghelp [--print-text] PAGE";

bool HasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Without one of these Qt finds no display and aborts; saying so is kinder.
bool DisplayAvailable() {
    return HasEnvironment("QT_QPA_PLATFORM") || HasEnvironment("DISPLAY") || HasEnvironment("WAYLAND_DISPLAY");
}

std::string WorkingFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    bool printText = false;
    std::string page;
    int pages = 0;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--print-text") {
            printText = true;
        } else if (!argument.empty() && argument[0] == '-') {
            std::fprintf(stderr, "peghelp: unknown option \"%s\"; %s\n", argv[i], Usage);
            return 2;
        } else {
            page = argument;
            ++pages;
        }
    }
    if (pages != 1 || page.empty()) {
        std::fprintf(stderr, "peghelp: %s; %s\n", pages > 1 ? "one page only" : "no page given", Usage);
        return 2;
    }

    HelpPlace start{LocateHelpFile(Utf8ToUtf16(page), WorkingFolder()), u""};
    if (printText) {
        if (!start.location.found) {
            std::fprintf(stderr, "peghelp: %s\n", start.location.problem.c_str());
            return 1;
        }
        // Fonts and picture readers need an application, not a screen.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        QGuiApplication application(qtArgc, argv);
        HelpDocument document;
        std::string problem;
        if (!document.LoadPlace(start.location, problem)) {
            std::fprintf(stderr, "peghelp: %s\n", problem.c_str());
            return 1;
        }
        std::fputs(PrintedHelpPage(document).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "peghelp: %s\n",
                     start.location.found ? "no display to show the help on (--print-text prints it)"
                                          : start.location.problem.c_str());
        return 1;
    }
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    HelpWindow window;
    window.Visit(start);
    window.show();
    return application.exec();
}
