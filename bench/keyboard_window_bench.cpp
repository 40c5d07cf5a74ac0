// The keyboard window through the real library, window layer and generated
// pictures, as the input-panel host runs it: a full repaint (five picture
// decodes), one slide-feedback draw, and a pen-down to its first key event.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/input_method.h"
#include "tests/support/input_panel_window.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"
#include "platform/shell.h"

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

BOOL AnswerPanelInformation(SIPINFO* info, bool set) {
    if (!set) {
        info->fdwFlags = SIPF_ON | SIPF_DOCKED;
        info->rcVisibleDesktop = {0, 26, 480, 392};
        info->rcSipRect = {0, 392, 480, 614};
    }
    return TRUE;
}

// A host with the keyboard selected, in a device root of its own holding the
// generated pictures.
struct Host {
    std::filesystem::path root;
    TimingCallback callback;
    HWND inputPanel = nullptr;
    IClassFactory* factory = nullptr;
    IInputMethod* method = nullptr;
    int letterX = 0, letterY = 0;  // a letter key's centre

    bool Start() {
        char pattern[] = "/tmp/tapora-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return false;
        root = pattern;
        const std::filesystem::path images = root / "device/fs/windows/Tapora/Image";
        std::filesystem::create_directories(images);
        for (const auto& entry : std::filesystem::directory_iterator(TAPORA_PICTURE_DIR)) {
            if (entry.path().extension() == ".png")
                std::filesystem::copy(entry.path(), images / entry.path().filename());
        }
        std::filesystem::create_directories(root / "run");
        chmod((root / "run").c_str(), 0700);
        setenv("TAPORA_DEVICE", (root / "device").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);

        void* library = dlopen(TAPORA_INPUT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "%s\n", dlerror());
            return false;
        }
        auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
        SetSipInfoHandler(AnswerPanelInformation);
        SetHostScreenSize(480, 640);
        inputPanel = CreateInputPanelWindow(392, 480, 222);
        if (getClassObject(CLSID_TaporaKeyboard, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK ||
            factory->CreateInstance(nullptr, IID_IInputMethod, reinterpret_cast<void**>(&method)) != S_OK)
            return false;
        method->Select(inputPanel);
        method->RegisterCallback(&callback);
        QCoreApplication::processEvents();
        ReadAllOptions();  // this process's settings, for where the keys lie
        const PixelSpan column = ColumnSpan(ZoneFirstCell(MainZone).column + 1);  // row 0 holds letters
        letterX = (column.first + column.last) / 2;
        letterY = 16;
        return Keyboard() != nullptr;
    }

    void Stop() {
        if (method != nullptr) {
            method->Deselect();
            method->Release();
            factory->Release();
        }
        DestroyInputPanelWindow(inputPanel);
        QCoreApplication::processEvents();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    HWND Keyboard() const { return GetWindow(inputPanel, GW_CHILD); }
};

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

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
    SendMessageW(keyboard, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    bool north = true;
    for (auto _ : state) {
        SendMessageW(keyboard, WM_MOUSEMOVE, MK_LBUTTON, north ? At(x, y - 30) : At(x + 30, y));
        north = !north;
    }
    SendMessageW(keyboard, WM_LBUTTONUP, 0, At(x, y));
}
BENCHMARK(BM_SlideFeedbackDraw)->Unit(benchmark::kMicrosecond);

// From the pen-down message to the callback's first key event; the pen-up
// that ends each tap is not timed.
void BM_PenDownToFirstKeyEvent(benchmark::State& state) {
    HWND keyboard = TheHost->Keyboard();
    const LPARAM letter = At(TheHost->letterX, TheHost->letterY);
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
