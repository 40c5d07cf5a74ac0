// The settings store: every user-visible option, kept in the registry under
// HKEY_CURRENT_USER "Software\Norvane\Tapora" and mirrored in one settings
// record per process. Every operation opens its key (create-or-open) and closes
// it before returning; registry failures are silent, save that ReadAllOptions
// says whether it could read.
#pragma once
#include "platform/com.h"
#include "platform/registry.h"
#include "platform/win_types.h"

// The keyboard's class identifier {7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718} and the
// name it is installed under ("Tapora").
extern const CLSID CLSID_TaporaKeyboard;
extern const WCHAR* const TaporaKeyboardName;

// The keyboard window's two private messages, which companions post to it
// (wParam 0, lParam 0): forget the word being typed, and reread all options.
constexpr UINT WordResetMessage = 0x8001;
constexpr UINT SettingsReloadMessage = 0x8002;

constexpr int SlideCodeCount = 16;
// The handheld's 11 options, the desktop's one, then word completion's two.
constexpr int OptionCount = 14;

// The in-memory settings record: one field per option in table order, then the
// per-direction slide actions indexed by slide code.
struct Settings {
    DWORD produceKeyAt;        // 1 at pen-down, 2 at pen-up
    DWORD spaceAfterExpansion; // 1 yes, 2 no
    DWORD sideBarPosition;     // 1 left, 2 right
    DWORD numbersLayout;       // 1 phone, 2 calculator
    DWORD shifting;            // 1 show capitals while Shift is held, 2 don't
    DWORD advisoryLines;       // 0, 1 or 2 lines shown
    DWORD arrows;              // 1 accents in the wide side bar, 0 arrows
    DWORD symbols;             // 0 half cells, 1 numbers direct, 2 numbers by sliding
    DWORD accents;             // 0 caps only, 1 short slides customizable, 2 long
    DWORD shortSlideDistance;  // pixels
    DWORD longSlideDistance;   // pixels
    DWORD panelSize;           // desktop only: 0 fits the screen's width, else percent
    DWORD wordCompletion;      // 1: the lines the glossary leaves empty finish words, 0 off
    DWORD learnWords;          // 1: the words typed are learnt for completion, 0 not
    DWORD slideActions[SlideCodeCount];
};

// The sliding distances' limits, in pixels: the short distance is at least
// MinimumShortDistance, the long one at least LongOverShort above the short.
constexpr DWORD MinimumShortDistance = 10;
constexpr DWORD LongOverShort = 10;

// "Panel size", how large the panel shows on a desktop: FitScreenWidth, or a
// percentage from SmallestPanelSize to LargestPanelSize in steps of
// PanelSizeStep. The handheld's screen always shows the panel as it is.
constexpr DWORD FitScreenWidth = 0;
constexpr DWORD SmallestPanelSize = 100;
constexpr DWORD LargestPanelSize = 400;
constexpr DWORD PanelSizeStep = 25;

// How a stored option is checked when read.
enum class ReadingCheck {
    OneOrTwo,      // 0 or above 2 becomes the fallback
    UpToTwo,       // above 2 becomes 0
    UpToOne,       // above 1 becomes 1
    ShortDistance, // below MinimumShortDistance becomes MinimumShortDistance
    LongDistance,  // below short + LongOverShort becomes short + LongOverShort
    PanelSize,     // anything but FitScreenWidth or a panel size step becomes the fallback
    ZeroOrOne,     // anything but 0 or 1 becomes the fallback
};

// The master table of the options: everything the store, the getters and
// setters and the listings know of an option comes from its row.
struct OptionRow {
    const WCHAR* valueName;  // under OptionsKeyPath
    DWORD Settings::*field;
    DWORD defaultValue;
    ReadingCheck check;
    DWORD fallback;          // for OneOrTwo, PanelSize and ZeroOrOne
};
enum OptionIndex : int {
    ProduceKeyAtOption, SpaceAfterExpansionOption, SideBarPositionOption, NumbersLayoutOption,
    ShiftingOption, AdvisoryLinesOption, ArrowsOption, SymbolsOption, AccentsOption,
    ShortSlideDistanceOption, LongSlideDistanceOption, PanelSizeOption,
    WordCompletionOption, LearnWordsOption,
};
extern const OptionRow OptionRows[OptionCount];

// The sixteen slide directions, indexed by slide code: the eight short slides
// North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest, then
// the same eight long.
struct SlideDirection {
    const WCHAR* compass;       // "North": the direction's customization key
    const WCHAR* abbreviation;  // "N": the customizer's title, the options sheet
    const WCHAR* valueName;     // "NorthShort": the direction's option value
};
extern const SlideDirection SlideDirections[SlideCodeCount];

constexpr bool IsSlideCode(long long code) { return code >= 0 && code < SlideCodeCount; }

// The meaning of a per-direction setting.
enum SlideAction : DWORD {
    SameLetter, GraveSlide, AcuteSlide, CircumflexSlide, UmlautSlide,
    RingSlashSlide, CapitalSlide, LigatureSlide, TildeSlide, CustomTextSlide,
};

extern const WCHAR* const GeneralKeyPath;  // "Software\Norvane\Tapora"
extern const WCHAR* const OptionsKeyPath;  // "Software\Norvane\Tapora\Options"

// Fills the record with the defaults, then every stored option with its reading
// check; creates the options key when missing and the registry can be
// written. False when the registry cannot be read: the record then holds the
// defaults, which the keyboard works on, while a caller that asks can tell
// "not stored" (true, defaults) from "cannot read".
bool ReadAllOptions();

// Opens a key below HKEY_CURRENT_USER to read it, creating it when missing
// as the keyboard's readers do; where the registry cannot be written, a
// missing key is ERROR_FILE_NOT_FOUND: nothing is stored there. The caller
// closes the key.
LONG OpenSettingsKey(const WCHAR* path, HKEY* key);

// The whole record, read-only, for callers that list it.
const Settings& CurrentSettings();

// Getters return the in-memory field of option `index` (OptionIndex).
DWORD GetOption(int index);
inline DWORD GetProduceKeyAt() { return GetOption(ProduceKeyAtOption); }
inline DWORD GetSpaceAfterExpansion() { return GetOption(SpaceAfterExpansionOption); }
inline DWORD GetSideBarPosition() { return GetOption(SideBarPositionOption); }
inline DWORD GetNumbersLayout() { return GetOption(NumbersLayoutOption); }
inline DWORD GetShifting() { return GetOption(ShiftingOption); }
inline DWORD GetAdvisoryLines() { return GetOption(AdvisoryLinesOption); }
inline DWORD GetArrows() { return GetOption(ArrowsOption); }
inline DWORD GetSymbols() { return GetOption(SymbolsOption); }
inline DWORD GetAccents() { return GetOption(AccentsOption); }
inline DWORD GetShortSlideDistance() { return GetOption(ShortSlideDistanceOption); }
inline DWORD GetLongSlideDistance() { return GetOption(LongSlideDistanceOption); }
inline DWORD GetPanelSize() { return GetOption(PanelSizeOption); }
inline DWORD GetWordCompletion() { return GetOption(WordCompletionOption); }
inline DWORD GetLearnWords() { return GetOption(LearnWordsOption); }
// slideCode 0 to 15; any other code gives the default action.
DWORD GetSlideAction(int slideCode);

// Setters: -1 does nothing; any other value goes into the record and is written
// as REG_DWORD, unchecked.
void SetOption(int index, LONG value);
inline void SetProduceKeyAt(LONG value) { SetOption(ProduceKeyAtOption, value); }
inline void SetSpaceAfterExpansion(LONG value) { SetOption(SpaceAfterExpansionOption, value); }
inline void SetSideBarPosition(LONG value) { SetOption(SideBarPositionOption, value); }
inline void SetNumbersLayout(LONG value) { SetOption(NumbersLayoutOption, value); }
inline void SetShifting(LONG value) { SetOption(ShiftingOption, value); }
inline void SetAdvisoryLines(LONG value) { SetOption(AdvisoryLinesOption, value); }
inline void SetArrows(LONG value) { SetOption(ArrowsOption, value); }
inline void SetSymbols(LONG value) { SetOption(SymbolsOption, value); }
inline void SetAccents(LONG value) { SetOption(AccentsOption, value); }
inline void SetShortSlideDistance(LONG value) { SetOption(ShortSlideDistanceOption, value); }
inline void SetLongSlideDistance(LONG value) { SetOption(LongSlideDistanceOption, value); }
inline void SetPanelSize(LONG value) { SetOption(PanelSizeOption, value); }
inline void SetWordCompletion(LONG value) { SetOption(WordCompletionOption, value); }
inline void SetLearnWords(LONG value) { SetOption(LearnWordsOption, value); }

// Puts `value` in the record alone, written nowhere: what a batch run of the
// keyboard's code (`tapora words suggest`) assumes for itself.
void HoldOption(int index, DWORD value);

// Stores and writes all 16 per-direction actions; null does nothing.
void SetAllSlideActions(const DWORD* actions);

// The OptionCount options in table order (each -1 for no change), then the 16 actions.
void WriteAllOptions(const LONG* options, const DWORD* actions);

// "Installation directory": a new zero-terminated copy that the caller frees
// with delete[], or null when the value is missing or unreadable.
WCHAR* ReadInstallationDirectory();
void WriteInstallationDirectory(const WCHAR* directory);

// Where a companion program is started from: the installation directory, "\"
// and `fileName`, or the bare file name when no directory is recorded. False,
// with `path` emptied, when that does not fit the buffer.
[[nodiscard]] bool CompanionPath(const WCHAR* fileName, WCHAR (&path)[MAX_PATH]);

// What a failed companion start tells the user.
extern const WCHAR* const MissingComponentsText;

// "Current glossary file name": as the installation directory.
WCHAR* ReadGlossaryFileName();
void WriteGlossaryFileName(const WCHAR* fileName);

// "Current glossary modified": 1 when the key or value cannot be read.
DWORD ReadGlossaryModified();
void WriteGlossaryModified(DWORD modified);
