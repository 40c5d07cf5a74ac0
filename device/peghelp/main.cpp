// peghelp: the help viewer, as PeghelpUsage below describes it.
#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/command_line.h"
#include "device/peghelp/help_document.h"
#include "device/peghelp/help_window.h"
#include "platform/text.h"

namespace {

const CommandUsage PeghelpUsage = {
    "peghelp",
    "peghelp [--print-text] PAGE\n"
    "peghelp --help | --version",
    R"(The system help viewer: shows a help page with its pictures and links.

  PAGE           a bare name ("TaporaHelpContents.htm", as the keyboard's
                 Help item asks) is looked for in \windows,
                 \windows\Tapora\help, \windows\help and \windows\Tapora help
                 of the device, then in the working folder; any other PAGE is
                 a Linux path, relative to the working folder, or a device
                 path when it starts with '\'
  --print-text   prints the page's text, pictures and links for scripts
                 instead of showing it (no display needed)

Exit status: 0 done; 1 the page cannot be found or shown; 2 a bad command
line.)"};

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
        if (IsHelpOption(argument)) {
            return PrintHelp(PeghelpUsage);
        } else if (IsVersionOption(argument)) {
            return PrintVersion(PeghelpUsage.name);
        } else if (argument == "--print-text") {
            printText = true;
        } else if (!argument.empty() && argument[0] == '-') {
            return UsageError(PeghelpUsage, nullptr, "unknown option \"%s\"", argv[i]);
        } else {
            page = argument;
            ++pages;
        }
    }
    if (pages != 1 || page.empty()) {
        return UsageError(PeghelpUsage, nullptr, "%s", pages > 1 ? "one page only" : "no page given");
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
