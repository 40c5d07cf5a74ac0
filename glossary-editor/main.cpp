// TaporaViewer: the glossary editor. A second start brings the running one
// forward and ends. `--screenshot FILE` saves a picture of the filled window
// as PNG and ends, for looking at the window without a screen.
#include <QApplication>
#include <cstdlib>
#include <string>

#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "glossary-editor/glossary_editor.h"
#include "glossary-editor/viewer_window.h"

namespace {

const CommandUsage ViewerUsage = {
    "TaporaViewer",
    "TaporaViewer [--screenshot FILE]\n"
    "TaporaViewer --help | --version",
    R"(The glossary editor: lists the glossary's entries, adds, edits, deletes
and reorders them, and exchanges them with .glo files. A second start brings
the running editor to the front and ends.

  --screenshot FILE   saves a PNG picture of the filled window to FILE and
                      ends; FILE is a Linux path, relative to the working
                      folder, or a device path when it starts with '\'

Exit status: 0 done; 1 no display, or the window could not be made; 2 a bad
command line.)"};

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt looks for a display.
    if (const int status = AnswerHelpOrVersion(argc, argv, ViewerUsage); status >= 0) return status;
    const char* pictureFile = nullptr;
    if (!TakeOptionValue(argc, argv, "--screenshot", pictureFile))
        return UsageError(ViewerUsage, nullptr, "--screenshot takes one FILE");
    if (argc > 1) return UsageError(ViewerUsage, nullptr, "unexpected argument \"%s\"", argv[1]);
    const bool screenshot = pictureFile != nullptr;
    std::string picture;
    if (screenshot && !LinuxFileArgument(pictureFile, picture))
        return UsageError(ViewerUsage, nullptr, "--screenshot names no file: \"%s\"", pictureFile);
    // A picture needs no screen.
    if (screenshot && !DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!DisplayAvailable()) return ReportError(ViewerUsage, nullptr, 1, "no display to show the window on");
    int qtArgc = 1;  // the command line is taken: Qt reads none of it
    QApplication application(qtArgc, argv);
    StartWindowLayer();
    // Open and Save As would read and write nothing but empty lines.
    const std::u16string codePageProblem = CodePageProblem();
    if (!codePageProblem.empty()) {
        MessageBoxW(nullptr, codePageProblem.c_str(), u"Cannot start", MB_OK | MB_ICONERROR);
        return 2;
    }
    if (BringRunningEditorForward()) return 0;

    CreateEditorFonts();
    RegisterViewerClass();
    if (screenshot) PictureViewerWhenLoaded(picture);
    HWND window = CreateViewerWindow();
    const int result = window != nullptr ? application.exec() : 1;
    UnregisterViewerClass();
    DeleteEditorFonts();
    return result;
}
