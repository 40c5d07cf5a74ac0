// TaporaOptions: the options sheet. It takes no command-line arguments.
#include <QApplication>

#include "platform/command_line.h"
#include "options/options_program.h"
#include "options/options_window.h"

namespace {

const CommandUsage OptionsUsage = {
    "TaporaOptions",
    "TaporaOptions\n"
    "TaporaOptions --help | --version",
    R"(The options sheet: the pages Sliding, Customize, Numbers and Other over
every setting of the keyboard, and the device's default input method. When
the sheet is accepted, a running keyboard is told to read its settings again.
A second start brings the running sheet to the front and ends.

Exit status: 0 done; 1 no display; 2 a bad command line.)"};

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt looks for a display.
    if (const int status = AnswerHelpOrVersion(argc, argv, OptionsUsage); status >= 0) return status;
    if (argc > 1) return UsageError(OptionsUsage, nullptr, "unexpected argument \"%s\"", argv[1]);
    if (!DisplayAvailable()) return ReportError(OptionsUsage, nullptr, 1, "no display to show the sheet on");
    int qtArgc = 1;  // the command line is taken: Qt reads none of it
    QApplication application(qtArgc, argv);
    StartWindowLayer();
    return RunOptionsProgram(RunOptionsSheet);
}
