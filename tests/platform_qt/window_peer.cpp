// Another process for the tests of messages between processes:
//   window_peer post|post-child|send CLASS TITLE MESSAGE [WPARAM LPARAM]
//   window_peer find CLASS TITLE
//   window_peer foreground CLASS TITLE   (whether that window is the active one of the device)
//   window_peer malformed CLASS TITLE   (ill-formed records, then a post of 0x8003)
//   window_peer broadcast - - MESSAGE [WPARAM [COUNT]]   (COUNT posts to every top-level window,
//                                    with WPARAM, WPARAM + 1, ...; prints the milliseconds they took)
//   window_peer serve CLASS TITLE   (a window answering sends of 0x8005 with
//                                    wParam * 1000 + lParam, until the process is ended)
// Prints what it got; exits 0 on success, 1 when the window is not found, 2 when refused.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text.h"
#include "platform/window.h"
#include "platform/window_messages.h"

namespace {

// Writes `bytes` on a connection of their own to the window's socket, and
// returns once the owner has hung up: it has read them and dropped what it
// could not take (at once for an ill-formed record, at the end of the
// connection for a short one), so whatever is sent next comes after.
void WriteRaw(const std::string& socketPath, const char* bytes, std::size_t size) {
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (connection < 0 || connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (connection >= 0) close(connection);
        return;
    }
    for (std::size_t written = 0; written < size;) {
        const ssize_t now = write(connection, bytes + written, size - written);
        if (now <= 0) break;
        written += static_cast<std::size_t>(now);
    }
    shutdown(connection, SHUT_WR);
    char ignored[64];
    pollfd hangUp = {connection, POLLIN, 0};
    while (poll(&hangUp, 1, 60000) > 0 && read(connection, ignored, sizeof ignored) > 0) {
    }
    close(connection);
}

int SendMalformed(const std::u16string& className, const std::u16string& title) {
    const std::vector<std::string> sockets = FindWindowSockets(className.c_str(), title.c_str());
    if (sockets.empty()) return 1;
    const WindowMessageRecord good = {
        WindowMessageMagic, WindowMessageVersion, PostRecord, TargetWindow, WM_APP + 1, 0, 0, 0};
    std::vector<WindowMessageRecord> bad(5, good);
    bad[0].magic ^= 1;
    bad[1].version = WindowMessageVersion + 1;
    bad[2].kind = 9;
    bad[3].message = WM_SETTEXT;  // its lParam would point into this process
    bad[3].lParam = 0x1000;
    bad[4].kind = ReplyRecord;
    for (const WindowMessageRecord& record : bad) {
        char bytes[WindowMessageRecordSize];
        EncodeWindowMessage(record, bytes);
        WriteRaw(sockets.front(), bytes, sizeof bytes);
    }
    char shortRecord[WindowMessageRecordSize];
    EncodeWindowMessage(good, shortRecord);
    WriteRaw(sockets.front(), shortRecord, sizeof shortRecord - 1);
    return PostMessageW(FindWindowW(className.c_str(), title.c_str()), WM_APP + 3, 0, 0) ? 0 : 2;
}

LRESULT ServingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP + 5) return static_cast<LRESULT>(wParam * 1000 + lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

int Serve(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::u16string className = Utf8ToUtf16(argv[2]);
    const std::u16string title = Utf8ToUtf16(argv[3]);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ServingProcedure;
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClassW(&windowClass)) return 1;
    if (!CreateWindowExW(0, className.c_str(), title.c_str(), 0, 0, 0, 50, 50, nullptr, 0)) return 1;
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "serve") == 0) return Serve(argc, argv);
    QCoreApplication application(argc, argv);
    if (argc < 4) return 64;
    const std::string command = argv[1];
    const std::u16string className = Utf8ToUtf16(argv[2]);
    const std::u16string title = Utf8ToUtf16(argv[3]);
    if (command == "malformed") return SendMalformed(className, title);
    if (command == "broadcast" && argc >= 5) {
        const UINT message = static_cast<UINT>(std::strtoul(argv[4], nullptr, 0));
        const WPARAM wParam = argc > 5 ? static_cast<WPARAM>(std::strtoull(argv[5], nullptr, 0)) : 0;
        const int count = argc > 6 ? std::atoi(argv[6]) : 1;
        QElapsedTimer took;
        took.start();
        bool posted = true;
        for (int i = 0; i < count; ++i) posted = PostMessageW(HWND_BROADCAST, message, wParam + i, 0) && posted;
        std::printf("%lld\n", static_cast<long long>(took.elapsed()));
        return posted ? 0 : 2;
    }
    HWND window = FindWindowW(className.c_str(), title.c_str());
    if (command == "find") {
        std::printf("%s\n", window ? "found" : "none");
        return window ? 0 : 1;
    }
    if (command == "foreground") {
        const HWND active = GetForegroundWindow();
        std::printf("%s\n", active == nullptr ? "none" : active == window ? "that one" : "another");
        return 0;
    }
    if (window == nullptr || argc < 5) return 1;
    const UINT message = static_cast<UINT>(std::strtoul(argv[4], nullptr, 0));
    const WPARAM wParam = argc > 5 ? static_cast<WPARAM>(std::strtoull(argv[5], nullptr, 0)) : 0;
    const LPARAM lParam = argc > 6 ? static_cast<LPARAM>(std::strtoll(argv[6], nullptr, 0)) : 0;
    if (command == "post-child") {
        window = GetWindow(window, GW_CHILD);
        if (window == nullptr) return 1;
    }
    if (command == "send") {
        std::printf("%lld\n", static_cast<long long>(SendMessageW(window, message, wParam, lParam)));
        return 0;
    }
    return PostMessageW(window, message, wParam, lParam) ? 0 : 2;
}
