// TaporaCustomizer: edits the custom slide texts of the direction named by the
// slide code on its command line.
#include <QApplication>
#include <string>

#include "customizer/customizer_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    StartWindowLayer();
    // The device hands over one command line; here it arrives split at spaces.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    return RunCustomizer(commandLine);
}
