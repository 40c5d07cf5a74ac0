#include "settings/parameters.h"

#include <cstring>

#include "platform/device_constants.h"
#include "platform/device_paths.h"
#include "platform/registry.h"

const CLSID CLSID_TaporaKeyboard = {0x7C4E2A91, 0x3B6D, 0x4E58, {0xA1, 0xF2, 0x9D, 0x0B, 0x46, 0xC3, 0xE7, 0x18}};
const WCHAR* const TaporaKeyboardName = u"Tapora";

const WCHAR* const GeneralKeyPath = TAPORA_REGISTRY_ROOT;
const WCHAR* const OptionsKeyPath = TAPORA_REGISTRY_ROOT u"\\Options";

const SlideDirection SlideDirections[SlideCodeCount] = {
    {u"North", u"N", u"NorthShort"},         {u"South", u"S", u"SouthShort"},
    {u"East", u"E", u"EastShort"},           {u"West", u"W", u"WestShort"},
    {u"NorthEast", u"NE", u"NorthEastShort"}, {u"NorthWest", u"NW", u"NorthWestShort"},
    {u"SouthEast", u"SE", u"SouthEastShort"}, {u"SouthWest", u"SW", u"SouthWestShort"},
    {u"North", u"N", u"NorthLong"},          {u"South", u"S", u"SouthLong"},
    {u"East", u"E", u"EastLong"},            {u"West", u"W", u"WestLong"},
    {u"NorthEast", u"NE", u"NorthEastLong"}, {u"NorthWest", u"NW", u"NorthWestLong"},
    {u"SouthEast", u"SE", u"SouthEastLong"}, {u"SouthWest", u"SW", u"SouthWestLong"},
};

// The options in table order.
const OptionRow OptionRows[OptionCount] = {
    {u"Produce key at down or up", &Settings::produceKeyAt, 1, ReadingCheck::OneOrTwo, 1},
    {u"Space after expansion", &Settings::spaceAfterExpansion, 1, ReadingCheck::OneOrTwo, 1},
    {u"Side bar position", &Settings::sideBarPosition, 2, ReadingCheck::OneOrTwo, 2},
    {u"Numbers layout", &Settings::numbersLayout, 2, ReadingCheck::OneOrTwo, 2},
    {u"Shifting", &Settings::shifting, 1, ReadingCheck::OneOrTwo, 1},
    {u"Advisory lines", &Settings::advisoryLines, 0, ReadingCheck::UpToTwo, 0},
    {u"Arrows", &Settings::arrows, 1, ReadingCheck::UpToOne, 1},
    {u"Symbols", &Settings::symbols, 0, ReadingCheck::UpToTwo, 0},
    {u"Accents", &Settings::accents, 0, ReadingCheck::UpToTwo, 0},
    {u"Short slide distance", &Settings::shortSlideDistance, 15, ReadingCheck::ShortDistance, 0},
    {u"Long slide distance", &Settings::longSlideDistance, 40, ReadingCheck::LongDistance, 0},
    {u"Panel size", &Settings::panelSize, SmallestPanelSize, ReadingCheck::PanelSize, SmallestPanelSize},
    {u"Word completion", &Settings::wordCompletion, 0, ReadingCheck::ZeroOrOne, 0},
    {u"Learn my words", &Settings::learnWords, 1, ReadingCheck::ZeroOrOne, 1},
};

namespace {

constexpr DWORD DefaultSlideAction = CapitalSlide;

// This process's settings record: filled by ReadAllOptions, touched only by
// the user-interface thread. Starts at the defaults so a getter called before
// the first read answers sensibly.
Settings Record = [] {
    Settings s{};
    for (const OptionRow& row : OptionRows) s.*row.field = row.defaultValue;
    for (DWORD& action : s.slideActions) action = DefaultSlideAction;
    return s;
}();

DWORD CheckedValue(const OptionRow& row, DWORD value) {
    switch (row.check) {
        case ReadingCheck::OneOrTwo: return (value == 1 || value == 2) ? value : row.fallback;
        case ReadingCheck::UpToTwo: return value > 2 ? 0 : value;
        case ReadingCheck::UpToOne: return value > 1 ? 1 : value;
        case ReadingCheck::ShortDistance: return value < MinimumShortDistance ? MinimumShortDistance : value;
        case ReadingCheck::LongDistance: {
            // The short distance was read and checked first, so the pair
            // always ends up at least 10 apart. Added in 64 bits: a stored
            // short distance near the top cannot wrap around.
            std::uint64_t least = std::uint64_t{Record.shortSlideDistance} + LongOverShort;
            return value < least ? static_cast<DWORD>(least > 0xFFFFFFFFu ? 0xFFFFFFFFu : least) : value;
        }
        case ReadingCheck::PanelSize: {
            const bool step = value >= SmallestPanelSize && value <= LargestPanelSize && value % PanelSizeStep == 0;
            return value == FitScreenWidth || step ? value : row.fallback;
        }
        case ReadingCheck::ZeroOrOne: return value <= 1 ? value : row.fallback;
    }
    return value;
}

// Reads one DWORD into `value`; a value missing or of another type leaves
// it as it was. False when the registry cannot read it.
bool ReadDword(HKEY key, const WCHAR* name, DWORD& value) {
    DWORD data = 0;
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG result = RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (result == ERROR_ACCESS_DENIED) return false;
    if (result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof data) value = data;
    return true;
}

void WriteDword(const WCHAR* keyPath, const WCHAR* name, DWORD value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, &key) != ERROR_SUCCESS) return;
    RegSetValueExW(key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

WCHAR* ReadGeneralText(const WCHAR* name) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, GeneralKeyPath, &key) != ERROR_SUCCESS) return nullptr;
    DWORD type = 0;
    DWORD size = 0;
    WCHAR* text = nullptr;
    if (RegQueryValueExW(key, name, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        // Room for the stored bytes and a terminator even if the value lacks one.
        DWORD units = size / sizeof(WCHAR) + 1;
        text = new WCHAR[units]();
        DWORD bufferSize = size;
        if (RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(text), &bufferSize) != ERROR_SUCCESS) {
            delete[] text;
            text = nullptr;
        }
    }
    RegCloseKey(key);
    return text;
}

void WriteGeneralText(const WCHAR* name, const WCHAR* text) {
    if (!text) return;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, GeneralKeyPath, &key) != ERROR_SUCCESS) return;
    DWORD length = 0;
    while (text[length]) ++length;
    RegSetValueExW(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text), (length + 1) * sizeof(WCHAR));
    RegCloseKey(key);
}

void FillDefaults() {
    for (const OptionRow& row : OptionRows) Record.*row.field = row.defaultValue;
    for (DWORD& action : Record.slideActions) action = DefaultSlideAction;
}

}  // namespace

LONG OpenSettingsKey(const WCHAR* path, HKEY* key) {
    const LONG created = RegCreateKeyExW(HKEY_CURRENT_USER, path, key);
    return created == ERROR_ACCESS_DENIED ? RegOpenKeyExW(HKEY_CURRENT_USER, path, key) : created;
}

bool ReadAllOptions() {
    FillDefaults();
    HKEY key = nullptr;
    const LONG opened = OpenSettingsKey(OptionsKeyPath, &key);
    if (opened != ERROR_SUCCESS) return opened == ERROR_FILE_NOT_FOUND;
    bool read = true;
    for (int i = 0; i < OptionCount && read; ++i) {
        const OptionRow& row = OptionRows[i];
        DWORD& field = Record.*row.field;
        read = ReadDword(key, row.valueName, field);
        field = CheckedValue(row, field);
    }
    for (int code = 0; code < SlideCodeCount && read; ++code) {
        DWORD& action = Record.slideActions[code];
        read = ReadDword(key, SlideDirections[code].valueName, action);
        if (action > CustomTextSlide) action = DefaultSlideAction;
    }
    RegCloseKey(key);
    if (!read) FillDefaults();
    return read;
}


const Settings& CurrentSettings() { return Record; }

DWORD GetOption(int index) { return Record.*OptionRows[index].field; }

void SetOption(int index, LONG value) {
    if (value == -1) return;
    Record.*OptionRows[index].field = static_cast<DWORD>(value);
    WriteDword(OptionsKeyPath, OptionRows[index].valueName, static_cast<DWORD>(value));
}

void HoldOption(int index, DWORD value) { Record.*OptionRows[index].field = value; }

DWORD GetSlideAction(int slideCode) {
    if (!IsSlideCode(slideCode)) return DefaultSlideAction;
    return Record.slideActions[slideCode];
}

void SetAllSlideActions(const DWORD* actions) {
    if (!actions) return;
    std::memcpy(Record.slideActions, actions, sizeof Record.slideActions);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, OptionsKeyPath, &key) != ERROR_SUCCESS) return;
    for (int code = 0; code < SlideCodeCount; ++code) {
        RegSetValueExW(key, SlideDirections[code].valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&actions[code]),
                       sizeof(DWORD));
    }
    RegCloseKey(key);
}

void WriteAllOptions(const LONG* options, const DWORD* actions) {
    if (options) {
        for (int i = 0; i < OptionCount; ++i) SetOption(i, options[i]);
    }
    SetAllSlideActions(actions);
}

WCHAR* ReadInstallationDirectory() { return ReadGeneralText(u"Installation directory"); }
void WriteInstallationDirectory(const WCHAR* directory) { WriteGeneralText(u"Installation directory", directory); }

const WCHAR* const MissingComponentsText = u"Some program components are missing. Please reinstall Tapora";

bool CompanionPath(const WCHAR* fileName, WCHAR (&path)[MAX_PATH]) {
    WCHAR* directory = ReadInstallationDirectory();
    bool fits = directory ? BuildPath(path, {directory, u"\\", fileName}) : BuildPath(path, {fileName});
    delete[] directory;
    return fits;
}

WCHAR* ReadGlossaryFileName() { return ReadGeneralText(u"Current glossary file name"); }
void WriteGlossaryFileName(const WCHAR* fileName) { WriteGeneralText(u"Current glossary file name", fileName); }

DWORD ReadGlossaryModified() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, GeneralKeyPath, &key) != ERROR_SUCCESS) return 1;
    DWORD modified = 1;
    ReadDword(key, u"Current glossary modified", modified);
    RegCloseKey(key);
    return modified;
}

void WriteGlossaryModified(DWORD modified) { WriteDword(GeneralKeyPath, u"Current glossary modified", modified); }
