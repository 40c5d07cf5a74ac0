/*
 * Gives each test its own runtime folder, the window class "Recorder" and an empty log, and takes
 * them down again. RecordingProcedure appends a message to log_, offers it to reaction_ and
 * otherwise passes it to DefWindowProcW; MessagesOf filters that log. Both members are static
 * because a window procedure is a plain function without a test object, so SetUp resets them.
 * SetUp must run before Make, which needs the registered class.
 */
#include "tests/platform_qt/window_fixture.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QEvent>
#include <filesystem>

#include "platform/message_box.h"
#include "platform/window_messages.h"

std::vector<Received> WindowTest::log_;
std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> WindowTest::reaction_;

namespace {
LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before the reaction runs, so a message is on record even when the reaction answers
    // it.
    WindowTest::log_.push_back({window, message, wParam, lParam, std::this_thread::get_id()});
    if (WindowTest::reaction_) {
        // Tests whether there is a value, not what it is: a result of 0 also ends the handling
        // here.
        if (const std::optional<LRESULT> result = WindowTest::reaction_(window, message, wParam, lParam))
            return *result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

void WindowTest::SetUp() {
    DeviceTest::SetUp();
    // Beside the device root, not in it, so the sockets do not show up among the device's files.
    runtime_ = std::filesystem::path(root_).parent_path().string() + "/run";
    mkdir(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    log_.clear();
    reaction_ = nullptr;
    const WNDCLASSW windowClass = {CS_HREDRAW | CS_VREDRAW, RecordingProcedure, nullptr,
                                   GetStockObject(WHITE_BRUSH), u"Recorder"};
    ASSERT_NE(RegisterClassW(&windowClass), 0);
}

void WindowTest::TearDown() {
    // Windows go before their class. Some handles may be gone already, such as a child destroyed
    // with its parent, so the result is not checked.
    for (HWND window : made_) DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(u"Recorder", nullptr));
    // A reaction may have captured the test object and must not outlive it.
    reaction_ = nullptr;
    SetModalAnswerSource(nullptr);
    SetMessageBoxPresenter(nullptr);
    SetRemoteMessageObserver(nullptr);
    RunEvents();
    DeviceTest::TearDown();
}

HWND WindowTest::Make(const WCHAR* title, DWORD style, int x, int y, int width, int height, HWND parent,
                      int id) {
    HWND window = CreateWindowExW(0, u"Recorder", title, style, x, y, width, height, parent, id);
    EXPECT_NE(window, nullptr);
    made_.push_back(window);
    return window;
}

std::vector<Received> WindowTest::MessagesOf(HWND window, UINT message) {
    std::vector<Received> found;
    for (const Received& received : log_) {
        if (received.window == window && received.message == message) found.push_back(received);
    }
    return found;
}

void WindowTest::RunEvents() {
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions waiting, so they are sent explicitly; the second
    // pass handles what the deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QRgb WindowTest::Pixel(HWND window, int x, int y) {
    const auto* surface = static_cast<const QtSurface*>(GetWindowSurface(window));
    return surface ? surface->Image().pixel(x, y) & 0xFFFFFF : 0xDEAD;
}
