// A stand-in for a running companion program: a top-level window of the given
// class and title that appends "CLASS|TITLE message wParam lParam" to LOG for
// every WM_CLOSE it gets, closes, and ends its process soon after.
//   setup_companion CLASS TITLE LOG
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/text.h"
#include "platform/window.h"

namespace {

std::string Label;
std::string LogPath;

LRESULT CompanionProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        std::ofstream(LogPath, std::ios::app) << Label << " WM_CLOSE " << wParam << ' ' << lParam << '\n';
    }
    if (message == WM_DESTROY) {
        // Later, so that the answer to the sender's WM_CLOSE leaves first.
        QTimer::singleShot(200, [] { QCoreApplication::quit(); });
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    if (argc != 4) return 64;
    const std::u16string className = Utf8ToUtf16(argv[1]);
    const std::u16string title = Utf8ToUtf16(argv[2]);
    Label = std::string(argv[1]) + "|" + argv[2];
    LogPath = argv[3];
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = CompanionProcedure;
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassW(&windowClass)) return 1;
    if (!CreateWindowExW(0, className.c_str(), title.c_str(), 0, 0, 0, 100, 100, nullptr, 0)) return 1;
    return application.exec();
}
