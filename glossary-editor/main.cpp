// TaporaViewer: the glossary editor. A second start brings the running one
// forward and ends. `--screenshot FILE` saves a picture of the filled window
// as PNG and ends, for looking at the window without a screen.
#include <QApplication>
#include <cstdio>

#include "glossary_editor.h"
#include "message_box.h"
#include "text.h"
#include "viewer_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    const bool screenshot = arguments.size() == 2 && arguments[0] == QLatin1String("--screenshot");
    if (!arguments.isEmpty() && !screenshot) {
        std::fprintf(stderr, "usage: TaporaViewer [--screenshot FILE.png]\n");
        return 2;
    }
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
    if (screenshot) PictureViewerWhenLoaded(arguments[1].toStdString());
    HWND window = CreateViewerWindow();
    const int result = window != nullptr ? application.exec() : 1;
    UnregisterViewerClass();
    DeleteEditorFonts();
    return result;
}
