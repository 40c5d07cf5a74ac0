#include "bench/keyboard_host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "keyboard/panel_geometry.h"
#include "platform/shell.h"
#include "settings/parameters.h"
#include "tests/support/input_panel_window.h"

namespace {

BOOL AnswerPanelInformation(SIPINFO* info, bool set) {
    if (!set) {
        info->fdwFlags = SIPF_ON | SIPF_DOCKED;
        info->rcVisibleDesktop = {0, 26, 480, 392};
        info->rcSipRect = {0, 392, 480, 614};
    }
    return TRUE;
}

}  // namespace

bool KeyboardHost::Start(const std::filesystem::path& deviceRoot, const std::filesystem::path& runtime,
                         IIMCallback* callback) {
    const std::filesystem::path images = deviceRoot / "fs/windows/Tapora/Image";
    std::error_code error;
    std::filesystem::create_directories(images, error);
    for (const auto& entry : std::filesystem::directory_iterator(TAPORA_PICTURE_DIR, error)) {
        if (entry.path().extension() == ".png")
            std::filesystem::copy(entry.path(), images / entry.path().filename(),
                                  std::filesystem::copy_options::overwrite_existing, error);
    }
    std::filesystem::create_directories(runtime, error);
    chmod(runtime.c_str(), 0700);
    setenv("TAPORA_DEVICE", deviceRoot.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    void* library = dlopen(TAPORA_INPUT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return false;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
    SetSipInfoHandler(AnswerPanelInformation);
    SetHostScreenSize(HandheldScreenWidth, HandheldScreenHeight);
    inputPanel = CreateInputPanelWindow(392, 480, 222);
    if (getClassObject == nullptr ||
        getClassObject(CLSID_TaporaKeyboard, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK ||
        factory->CreateInstance(nullptr, IID_IInputMethod, reinterpret_cast<void**>(&method)) != S_OK) {
        std::fprintf(stderr, "the keyboard library gave no input method\n");
        return false;
    }
    method->Select(inputPanel);
    method->RegisterCallback(callback);
    QCoreApplication::processEvents();
    ReadAllOptions();  // this process's settings, for where the keys lie
    const PixelSpan column = ColumnSpan(ZoneFirstCell(MainZone).column + 1);  // row 0 holds letters
    letterX = (column.first + column.last) / 2;
    letterY = 16;
    if (Keyboard() == nullptr) std::fprintf(stderr, "the keyboard made no window\n");
    return Keyboard() != nullptr;
}

void KeyboardHost::Stop() {
    if (method != nullptr) {
        method->Deselect();
        method->Release();
        method = nullptr;
    }
    if (factory != nullptr) {
        factory->Release();
        factory = nullptr;
    }
    if (inputPanel != nullptr) DestroyInputPanelWindow(inputPanel);
    inputPanel = nullptr;
    QCoreApplication::processEvents();
}

HWND KeyboardHost::Keyboard() const { return inputPanel ? GetWindow(inputPanel, GW_CHILD) : nullptr; }

LPARAM PointParameter(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
