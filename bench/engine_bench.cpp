// One tap and one slide through the whole engine, from pen-down to the last
// event: hit test, key action, key events, word tracking with its glossary
// look-up, slide feedback and pressed-key drawing, into recording sinks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "glossary/glossary_store.h"
#include "platform/input_panel.h"
#include "keyboard/key_actions.h"
#include "keyboard/key_output.h"
#include "keyboard/panel_tables.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "keyboard/rendering.h"
#include "keyboard/word_tracking.h"

namespace {

struct CountingCallback : IIMCallback {
    std::vector<UINT> words;
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetImInfo(IMINFO*) override { return S_OK; }
    HRESULT SendVirtualKey(BYTE vk, DWORD) override {
        words.push_back(vk);
        return S_OK;
    }
    HRESULT SendCharEvents(UINT, UINT, UINT count, UINT*, UINT* characters) override {
        words.insert(words.end(), characters, characters + count);
        return S_OK;
    }
    HRESULT SendString(const WCHAR*, DWORD) override { return S_OK; }
};

struct CountingSurface : DrawingSurface {
    int pictures = 0;
    int inversions = 0;
    bool DrawPicture(const WCHAR*, int, int, int, int, int, int) override {
        ++pictures;
        return true;
    }
    void InvertRect(int, int, int, int) override { ++inversions; }
    void SetLineBoxText(int, const WCHAR*) override {}
};

// A keyboard started in a temporary device root with an empty glossary, as the
// host leaves it after selecting the input method.
struct Engine {
    std::string root;
    CountingCallback callback;
    CountingSurface surface;

    Engine() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tapora-bench-XXXXXX").string();
        root = mkdtemp(pattern.data());
        setenv("TAPORA_DEVICE", root.c_str(), 1);
        ReadAllOptions();
        SetDrawingSurface(&surface);
        StartKeyboardInput();
        OpenGlossary();
        ResetWord();
        SetKeyCallback(&callback);
    }
    ~Engine() {
        SetKeyCallback(nullptr);
        CloseGlossary();
        StopKeyboard();
        SetDrawingSurface(nullptr);
        std::filesystem::remove_all(root);
    }
    // The centre of the key of a lowercase letter, side bar at the right.
    static void LetterPoint(WCHAR letter, int& x, int& y) {
        for (int cell = 0; cell < 30; ++cell) {
            if (LetterArrangement[cell] != letter) continue;
            x = 55 + (cell % 6) * 40 + 20;
            y = (cell / 6) * 32 + 16;
        }
    }
};

void BM_Tap(benchmark::State& state) {
    Engine engine;
    int x = 0, y = 0;
    Engine::LetterPoint(u'e', x, y);
    for (auto _ : state) {
        PenDown(x, y);
        PenUp(x, y);
        // A word boundary now and then, so every tap looks the word up.
        if (engine.callback.words.size() > 20) {
            ResetWord();
            engine.callback.words.clear();
        }
    }
    benchmark::DoNotOptimize(engine.callback.words.data());
}
BENCHMARK(BM_Tap);

void BM_Slide(benchmark::State& state) {
    Engine engine;
    int x = 0, y = 0;
    Engine::LetterPoint(u'e', x, y);
    for (auto _ : state) {
        PenDown(x, y);
        PenMove(x, y - 10);
        PenMove(x, y - 25);
        PenUp(x, y - 25);
        if (engine.callback.words.size() > 40) {
            ResetWord();
            engine.callback.words.clear();
        }
    }
    benchmark::DoNotOptimize(engine.surface.pictures);
}
BENCHMARK(BM_Slide);

}  // namespace

BENCHMARK_MAIN();
