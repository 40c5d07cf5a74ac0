// Loading an input method from its in-process server library, and letting it
// go again: the COM half of the host's work, without windows.
#pragma once
#include <string>

#include "platform/input_method_interface.h"
#include "settings/parameters.h"  // CLSID_TaporaKeyboard, the keyboard this host is for

struct LoadedInputMethod {
    void* library = nullptr;  // dlopen handle
    DllCanUnloadNowFunction canUnloadNow = nullptr;
    IInputMethod* method = nullptr;  // one reference, the host's
    std::string path;
};

// The library to load for `clsid`: the one registered for it, else
// libTaporaInput.so that came with this executable (in its folder, in the
// installed package ../lib/tapora/package, or where the build puts it);
// empty when none exists.
std::string DefaultInputMethodLibrary(const CLSID& clsid);

// dlopen, DllGetClassObject for `clsid` and IID_IClassFactory, CreateInstance
// for IID_IInputMethod, and the factory released. False with the reason in
// `error`; nothing stays loaded then.
[[nodiscard]] bool LoadInputMethod(const std::string& path, const CLSID& clsid, LoadedInputMethod& loaded, std::string& error);

// Releases the object, then closes the library when DllCanUnloadNow agrees.
// Returns whether the library was closed; `loaded` is cleared either way.
bool UnloadInputMethod(LoadedInputMethod& loaded);
