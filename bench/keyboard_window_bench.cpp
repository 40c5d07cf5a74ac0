// The keyboard window through the real library, window layer and generated
// pictures, as the input-panel host runs it: a full repaint (five picture
// decodes), one slide-feedback draw, and a pen-down to its first key event.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/keyboard_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// The host's sink: notes when the first key event after `armed` arrives.
struct TimingCallback : IIMCallback {
    bool armed = false;
    Clock::time_point firstEvent;
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetImInfo(IMINFO*) override { return S_OK; }
    HRESULT SendVirtualKey(BYTE, DWORD) override { return Arrived(); }
    HRESULT SendCharEvents(UINT, UINT, UINT, UINT*, UINT*) override { return Arrived(); }
    HRESULT SendString(const WCHAR*, DWORD) override { return Arrived(); }
    HRESULT Arrived() {
        if (armed) firstEvent = Clock::now();
        armed = false;
        return S_OK;
    }
};

// A host with the keyboard selected, in a temporary device root of its own.
struct Host : KeyboardHost {
    std::filesystem::path root;
    TimingCallback callback;

    bool Start() {
        char pattern[] = "/tmp/tapora-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        root = pattern;
        return KeyboardHost::Start(root / "device", root / "run", &callback);
    }
    void Stop() {
        KeyboardHost::Stop();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Host* TheHost = nullptr;

void BM_FullRepaint(benchmark::State& state) {
    HWND keyboard = TheHost->Keyboard();
    for (auto _ : state) {
        InvalidateRect(keyboard, nullptr, FALSE);
        UpdateWindow(keyboard);
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// Each move turns the slide between north and east: one feedback picture each.
void BM_SlideFeedbackDraw(benchmark::State& state) {
    HWND keyboard = TheHost->Keyboard();
    const int x = TheHost->letterX, y = TheHost->letterY;
    SendMessageW(keyboard, WM_LBUTTONDOWN, MK_LBUTTON, PointParameter(x, y));
    bool north = true;
    for (auto _ : state) {
        SendMessageW(keyboard, WM_MOUSEMOVE, MK_LBUTTON, north ? PointParameter(x, y - 30) : PointParameter(x + 30, y));
        north = !north;
    }
    SendMessageW(keyboard, WM_LBUTTONUP, 0, PointParameter(x, y));
}
BENCHMARK(BM_SlideFeedbackDraw)->Unit(benchmark::kMicrosecond);

// From the pen-down message to the callback's first key event; the pen-up
// that ends each tap is not timed.
void BM_PenDownToFirstKeyEvent(benchmark::State& state) {
    HWND keyboard = TheHost->Keyboard();
    const LPARAM letter = PointParameter(TheHost->letterX, TheHost->letterY);
    for (auto _ : state) {
        TheHost->callback.armed = true;
        const Clock::time_point down = Clock::now();
        SendMessageW(keyboard, WM_LBUTTONDOWN, MK_LBUTTON, letter);
        state.SetIterationTime(std::chrono::duration<double>(TheHost->callback.firstEvent - down).count());
        SendMessageW(keyboard, WM_LBUTTONUP, 0, letter);
    }
}
BENCHMARK(BM_PenDownToFirstKeyEvent)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Host host;
    TheHost = &host;
    const bool started = host.Start();
    if (started) benchmark::RunSpecifiedBenchmarks();
    host.Stop();
    benchmark::Shutdown();
    if (!started) std::fprintf(stderr, "the keyboard could not be started\n");
    return started ? 0 : 1;
}
