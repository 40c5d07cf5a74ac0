#include "keyboard/custom_slides.h"

#include <initializer_list>

#include "platform/device_constants.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/device_paths.h"
#include "settings/parameters.h"

const WCHAR* const CustomizationKeyPath = TAPORA_REGISTRY_ROOT u"\\Customization";


namespace {

// Opens the key of the slide code's direction: to read it (see
// OpenSettingsKey), or creating it to write. A registry result; a code
// outside 0 to 15 has no key.
LONG OpenDirectionKey(int slideCode, bool forWriting, HKEY& key) {
    if (!IsSlideCode(slideCode)) return ERROR_INVALID_PARAMETER;
    WCHAR path[MAX_PATH];
    // A path that did not fit would be empty, the root key's.
    if (!BuildPath(path, {CustomizationKeyPath, u"\\", SlideDirections[slideCode].compass})) return ERROR_INVALID_PARAMETER;
    return forWriting ? RegCreateKeyExW(HKEY_CURRENT_USER, path, &key) : OpenSettingsKey(path, &key);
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

StoredText ReadCustomText(WCHAR letter, int slideCode, WCHAR* buffer, int units) {
    HKEY key = nullptr;
    const LONG opened = OpenDirectionKey(slideCode, false, key);
    if (opened != ERROR_SUCCESS) return opened == ERROR_ACCESS_DENIED ? StoredText::Unreadable : StoredText::Missing;
    WCHAR name[8];
    CustomTextValueName(letter, name);
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(units) * sizeof(WCHAR);
    const LONG result =
        RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (result == ERROR_ACCESS_DENIED) return StoredText::Unreadable;
    if (result != ERROR_SUCCESS || type != REG_SZ) return StoredText::Missing;
    // A value stored without its terminator still has to end inside the buffer.
    const DWORD stored = size / sizeof(WCHAR);
    if (stored == 0 || buffer[stored - 1] != 0) {
        if (stored >= static_cast<DWORD>(units)) return StoredText::Missing;
        buffer[stored] = 0;
    }
    return StoredText::Found;
}

bool LookUpCustomText(WCHAR letter, int slideCode, WCHAR* buffer, int units) {
    return ReadCustomText(letter, slideCode, buffer, units) == StoredText::Found;
}

bool DirectionReadable(int slideCode) {
    HKEY key = nullptr;
    const LONG opened = OpenDirectionKey(slideCode, false, key);
    if (opened == ERROR_SUCCESS) RegCloseKey(key);
    return opened == ERROR_SUCCESS || opened == ERROR_FILE_NOT_FOUND;
}

bool WriteCustomText(WCHAR letter, int slideCode, const WCHAR* text) {
    if (text == nullptr) return true;
    HKEY key = nullptr;
    if (OpenDirectionKey(slideCode, true, key) != ERROR_SUCCESS) return false;
    WCHAR name[8];
    CustomTextValueName(letter, name);
    DWORD units = 0;
    while (text[units] != 0) ++units;
    const LONG written = RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                        (units + 1) * sizeof(WCHAR));
    RegCloseKey(key);
    return written == ERROR_SUCCESS;
}

bool ResetDirection(int slideCode) {
    if (RegBeginWrites() != ERROR_SUCCESS) return false;
    bool written = true;
    for (const WCHAR first : {u'a', u'A'}) {
        for (WCHAR letter = first; letter < first + 26 && written; ++letter) {
            const WCHAR text[2] = {letter, 0};
            written = WriteCustomText(letter, slideCode, text);
        }
    }
    return RegCommitWrites() == ERROR_SUCCESS && written;
}
