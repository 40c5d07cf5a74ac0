// A fresh device root and socket folder per test, a window class whose
// procedure records every message, and a way to let the event loop run.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "tests/support/device_fixture.h"
#include "platform/qt_surface.h"
#include "platform/window.h"

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
};

class WindowTest : public DeviceTest {
public:
    // Every message the recording class received.
    static std::vector<Received> log_;
    // Runs first for each message; a value is the procedure's result, none
    // leaves the message to DefWindowProcW.
    static std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> reaction_;

protected:
    void SetUp() override;
    void TearDown() override;

    // A window of the recording class "Recorder"; destroyed at the end of the test.
    HWND Make(const WCHAR* title, DWORD style, int x, int y, int width, int height, HWND parent = nullptr,
              int id = 0);
    // The messages `window` received with that number, in order.
    static std::vector<Received> MessagesOf(HWND window, UINT message);
    // Runs the event loop until nothing is left to do.
    static void RunEvents();
    // The colour of a pixel of the window's surface.
    static QRgb Pixel(HWND window, int x, int y);

    std::string runtime_;  // XDG_RUNTIME_DIR of the test
    std::vector<HWND> made_;
};
