#include "keyboard/custom_slides.h"

#include <initializer_list>

#include "platform/device_constants.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/device_paths.h"
#include "settings/parameters.h"

const WCHAR* const CustomizationKeyPath = TAPORA_REGISTRY_ROOT u"\\Customization";


namespace {

// Opens (creating) the key of the slide code's direction; null on failure or
// for a code outside 0 to 15.
HKEY OpenDirectionKey(int slideCode) {
    if (!IsSlideCode(slideCode)) return nullptr;
    WCHAR path[MAX_PATH];
    // A path that did not fit would be empty, the root key's.
    if (!BuildPath(path, {CustomizationKeyPath, u"\\", SlideDirections[slideCode].compass})) return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

}  // namespace

// The case comes from Unicode's tables, not the process locale's, so that a
// letter has one value name whichever locale the program runs in.
void CustomTextValueName(WCHAR letter, WCHAR* name) {
    const WCHAR* suffix = IsLowerUnit(letter) ? u"_lower" : u"_upper";
    int length = 0;
    name[length++] = letter;
    for (; *suffix != 0; ++suffix) name[length++] = *suffix;
    name[length] = 0;
}

bool LookUpCustomText(WCHAR letter, int slideCode, WCHAR* buffer, int units) {
    HKEY key = OpenDirectionKey(slideCode);
    if (key == nullptr) return false;
    WCHAR name[8];
    CustomTextValueName(letter, name);
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(units) * sizeof(WCHAR);
    const LONG result =
        RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ) return false;
    // A value stored without its terminator still has to end inside the buffer.
    const DWORD stored = size / sizeof(WCHAR);
    if (stored == 0 || buffer[stored - 1] != 0) {
        if (stored >= static_cast<DWORD>(units)) return false;
        buffer[stored] = 0;
    }
    return true;
}

bool DirectionReadable(int slideCode) {
    HKEY key = OpenDirectionKey(slideCode);
    if (key == nullptr) return false;
    RegCloseKey(key);
    return true;
}

void WriteCustomText(WCHAR letter, int slideCode, const WCHAR* text) {
    if (text == nullptr) return;
    HKEY key = OpenDirectionKey(slideCode);
    if (key == nullptr) return;
    WCHAR name[8];
    CustomTextValueName(letter, name);
    DWORD units = 0;
    while (text[units] != 0) ++units;
    RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   (units + 1) * sizeof(WCHAR));
    RegCloseKey(key);
}

void ResetDirection(int slideCode) {
    for (const WCHAR first : {u'a', u'A'}) {
        for (WCHAR letter = first; letter < first + 26; ++letter) {
            const WCHAR text[2] = {letter, 0};
            WriteCustomText(letter, slideCode, text);
        }
    }
}
