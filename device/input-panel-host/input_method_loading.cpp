#include "device/input-panel-host/input_method_loading.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/input_methods.h"

namespace {

std::string HresultText(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

std::filesystem::path ExecutableFolder() {
    std::error_code failed;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::filesystem::path() : executable.parent_path();
}

}  // namespace

std::string DefaultInputMethodLibrary(const CLSID& clsid) {
    InputMethodEntry registered;
    if (FindInputMethod(clsid, registered) && !registered.library.empty()) return registered.library;
    const std::filesystem::path folder = ExecutableFolder();
    if (folder.empty()) return std::string();
    const std::filesystem::path candidates[] = {
        folder / "libTaporaInput.so",
        folder / ".." / "lib" / "tapora" / "package" / "libTaporaInput.so",  // the installed package
        folder / TAPORA_BUILT_INPUT_LIBRARY,  // the build tree, relative to this program
    };
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code failed;
        if (std::filesystem::is_regular_file(candidate, failed)) return candidate.lexically_normal().string();
    }
    return std::string();
}

bool LoadInputMethod(const std::string& path, const CLSID& clsid, LoadedInputMethod& loaded, std::string& error) {
    loaded = LoadedInputMethod{};
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason ? reason : "unknown error");
        return false;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
    if (getClassObject == nullptr || canUnloadNow == nullptr) {
        error = path + " is not an input-method library: it lacks DllGetClassObject or DllCanUnloadNow";
        dlclose(library);
        return false;
    }
    IClassFactory* factory = nullptr;
    HRESULT result = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (result != S_OK || factory == nullptr) {
        error = path + " has no class object for the keyboard (DllGetClassObject " + HresultText(result) + ")";
        dlclose(library);
        return false;
    }
    IInputMethod* method = nullptr;
    result = factory->CreateInstance(nullptr, IID_IInputMethod, reinterpret_cast<void**>(&method));
    factory->Release();
    if (result != S_OK || method == nullptr) {
        error = path + " cannot create its input method (CreateInstance " + HresultText(result) + ")";
        if (canUnloadNow() == S_OK) dlclose(library);
        return false;
    }
    loaded = LoadedInputMethod{library, canUnloadNow, method, path};
    return true;
}

bool UnloadInputMethod(LoadedInputMethod& loaded) {
    if (loaded.method != nullptr) loaded.method->Release();
    // A library that still has objects, locks or a menu up stays loaded: its
    // code may yet run.
    const bool closed = loaded.library != nullptr && loaded.canUnloadNow() == S_OK && dlclose(loaded.library) == 0;
    loaded = LoadedInputMethod{};
    return closed;
}
