// TaporaOptions: the options sheet. It takes no command-line arguments.
#include <QApplication>

#include "options/options_program.h"
#include "options/options_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    StartWindowLayer();
    return RunOptionsProgram(RunOptionsSheet);
}
