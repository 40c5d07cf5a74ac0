// TaporaCustomizer: edits the custom slide texts of the direction named by the
// slide code on its command line.
#include <QApplication>
#include <string>

#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "customizer/customizer_window.h"

namespace {

const CommandUsage CustomizerUsage = {
    "TaporaCustomizer",
    "TaporaCustomizer CODE\n"
    "TaporaCustomizer --help | --version",
    R"(The slide customizer: edits the custom slide texts of one slide direction,
letter by letter, and backs them up to .kbd files. The options program starts
it for the direction whose button was clicked. A second start brings the
running customizer to the front and ends.

  CODE   the direction, in decimal: 0 North, 1 South, 2 East, 3 West,
         4 NorthEast, 5 NorthWest, 6 SouthEast, 7 SouthWest for a short
         slide, 8 to 15 for a long slide in the same order

Exit status: 0 done; 1 the window could not be made; 2 a CODE outside 0 to
15.)"};

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt looks for a display.
    if (const int status = AnswerHelpOrVersion(argc, argv, CustomizerUsage); status >= 0) return status;
    QApplication application(argc, argv);
    StartWindowLayer();
    // Open and Save As would read and write nothing but empty lines.
    const std::u16string codePageProblem = CodePageProblem();
    if (!codePageProblem.empty()) {
        MessageBoxW(nullptr, codePageProblem.c_str(), u"Cannot start", MB_OK | MB_ICONERROR);
        return 2;
    }
    // The device hands over one command line; here it arrives split at spaces.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    return RunCustomizer(commandLine);
}
