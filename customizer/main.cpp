// TaporaCustomizer: edits the custom slide texts of the direction named by the
// slide code on its command line.
#include <QApplication>
#include <string>

#include "customizer_window.h"
#include "message_box.h"
#include "text.h"

int main(int argc, char** argv) {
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
