// TaporaCustomizer: edits the custom slide texts of the direction named by the
// slide code on its command line.
#include <QApplication>
#include <string>
#include <string_view>

#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "customizer/customizer_logic.h"
#include "customizer/customizer_window.h"

namespace {

const CommandUsage CustomizerUsage = {
    "TaporaCustomizer",
    "TaporaCustomizer [CODE]\n"
    "TaporaCustomizer --help | --version",
    R"(The slide customizer: edits the custom slide texts of one slide direction,
letter by letter, and backs them up to .kbd files. The options program starts
it for the direction whose button was clicked. A second start brings the
running customizer to the front and ends.

  CODE   the direction: 0 North, 1 South, 2 East, 3 West, 4 NorthEast,
         5 NorthWest, 6 SouthEast, 7 SouthWest for a short slide, 8 to 15
         for a long slide in the same order; 0 when it is left out. Decimal,
         or hexadecimal after 0x.

Exit status: 0 done; 1 no display, or the window could not be made; 2 a
bad command line (a CODE outside 0 to 15).)"};

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt looks for a display.
    if (const int status = AnswerHelpOrVersion(argc, argv, CustomizerUsage); status >= 0) return status;
    if (argc > 2) return UsageError(CustomizerUsage, nullptr, "takes one CODE");
    int slideCode = 0;
    if (argc == 2 && std::string_view(argv[1]).starts_with("--")) {
        return UsageError(CustomizerUsage, nullptr, "unknown option \"%s\"", argv[1]);
    }
    if (!SlideCodeOfArgument(argc == 2 ? argv[1] : nullptr, slideCode)) {
        return UsageError(CustomizerUsage, nullptr, "\"%s\" is not a slide code from 0 to 15", argv[1]);
    }
    if (!DisplayAvailable()) return ReportError(CustomizerUsage, nullptr, 1, "no display to show the window on");
    int qtArgc = 1;  // the command line is taken: Qt reads none of it
    QApplication application(qtArgc, argv);
    StartWindowLayer();
    // Open and Save As would read and write nothing but empty lines.
    const std::u16string codePageProblem = CodePageProblem();
    if (!codePageProblem.empty()) {
        MessageBoxW(nullptr, codePageProblem.c_str(), u"Cannot start", MB_OK | MB_ICONERROR);
        return 2;
    }
    return RunCustomizer(slideCode);
}
