// The keyboard through the real library, window layer and generated pictures,
// hosted as the input-panel host does it, for the benchmarks of the window.
#pragma once
#include <filesystem>

#include "platform/input_method_interface.h"

struct KeyboardHost {
    HWND inputPanel = nullptr;
    IClassFactory* factory = nullptr;
    IInputMethod* method = nullptr;
    int letterX = 0, letterY = 0;  // the centre of a letter key in row 0

    // Copies the pictures into `deviceRoot`, points TAPORA_DEVICE at it and
    // XDG_RUNTIME_DIR at `runtime` (made private), loads the library and
    // selects the keyboard with `callback` as the host's sink. A QApplication
    // must exist. False, with the reason on standard error, when it cannot.
    bool Start(const std::filesystem::path& deviceRoot, const std::filesystem::path& runtime, IIMCallback* callback);
    // Deselects and releases the keyboard and destroys the panel window.
    void Stop();

    HWND Keyboard() const;
};

// The keyboard window's mouse position parameter.
LPARAM PointParameter(int x, int y);
