// The options sheet: the working values its four pages edit, the pages' rules,
// and what acceptance writes. The rules talk to a page only through SheetPage,
// the few things a page does with its controls; the Qt sheet implements it and
// hands every control event here.
#pragma once
#include <optional>
#include <string>

#include "settings/parameters.h"
#include "platform/window.h"

// The pages, in sheet order.
enum SheetPageIndex { SlidingPage, CustomizePage, NumbersPage, OtherPage, SheetPageCount };

struct SheetPageInfo {
    const WCHAR* title;
    int dialogId;
};
extern const SheetPageInfo SheetPages[SheetPageCount];

// Control ids name the controls of one page; two pages may use the same id.
// Sliding page.
constexpr int SlidingGroupBox = 1034;
constexpr int CapsOnlyRadio = 1027;
constexpr int ShortSlidesRadio = 1028;
constexpr int LongSlidesRadio = 1029;
constexpr int ShortDistanceLabel = 1039;
constexpr int LongDistanceLabel = 1040;
constexpr int ShortDistanceSpin = 1022;
constexpr int LongDistanceSpin = 1023;
constexpr int ShortDistanceBox = 1025;  // the spins' read-only number boxes
constexpr int LongDistanceBox = 1026;
// Customize page.
constexpr int CustomizeGroupBox = 1041;
constexpr int SampleLetter = 1042;
// Other page.
constexpr int DefaultImCombo = 1043;
constexpr int PanelSizeCombo = 1060;  // on a desktop only
constexpr int SyncFolderLine = 1061;  // the device's sync folder, shown, not edited
constexpr int NoControlId = -1;  // labels and group boxes nobody addresses

// The slide-mode radios, by mode 0 to 2, and their texts.
constexpr int SlideModeRadios[3] = {CapsOnlyRadio, ShortSlidesRadio, LongSlidesRadio};
extern const WCHAR* const SlideModeTexts[3];
extern const WCHAR* const SingleDistanceText;  // "Sliding distance:"
extern const WCHAR* const ShortDistanceText;   // "Short sliding distance:"
extern const WCHAR* const LongDistanceText;    // "Long sliding distance:"
// The spins' ranges: the settings' limits below, 200 pixels above.
constexpr int ShortDistanceLow = MinimumShortDistance;
constexpr int DistanceGap = LongOverShort;  // the long distance stays at least this far above the short one
constexpr int LongDistanceLow = ShortDistanceLow + DistanceGap;
constexpr int DistanceHigh = 200;

constexpr int DirectionCount = 8;
// The eight directions in slide-code order (North, South, East, West,
// NorthEast, NorthWest, SouthEast, SouthWest).
struct DirectionControls {
    int comboId;
    int buttonId;  // its text is the direction's abbreviation
    DWORD defaultAction;  // what a direction starts with when customization is switched on
};
extern const DirectionControls Directions[DirectionCount];
extern const WCHAR* const SampleLetterText;  // "a"
constexpr int CustomizeNoteCount = 4;
extern const WCHAR* const CustomizeNotes[CustomizeNoteCount];

// The nine items of every direction combo box, in the order they are added.
constexpr int ActionItemCount = 9;
extern const WCHAR* const ActionItems[ActionItemCount];
// What a combo box shows for a slide action: "–" for SameLetter, CapitalSlide
// and anything unknown.
const WCHAR* ActionCharacter(DWORD action);
// The action a combo box item stands for: 0 for a first character that is none of the eight.
DWORD ActionOfCharacter(WCHAR character);

// The lists grow to this height when they open, so that more items show.
constexpr int DroppedComboHeight = 200;

// The working values: filled from the settings store when the sheet starts and
// written on acceptance.
struct SheetValues {
    DWORD slideMode;  // "Accents": 0 caps only, 1 short slides customized, 2 long
    DWORD shortDistance;
    DWORD longDistance;
    DWORD actions[SlideCodeCount];
    DWORD numbersLayout;
    DWORD symbols;
    DWORD sideBar;
    DWORD produce;
    DWORD shifting;
    DWORD spaceAfterExpansion;
    DWORD panelSize;  // "Panel size", edited on a desktop only
    DWORD wordCompletion;  // "Word completion": 0 off, 1 on
    DWORD learnWords;      // "Learn my words": 0 off, 1 on
};

// One radio button that sets a working value. The groups of the Numbers and
// Other pages are tables of these.
struct RadioChoice {
    int id;
    const WCHAR* text;
    DWORD SheetValues::*field;
    DWORD value;
};
struct RadioGroup {
    const WCHAR* title;
    const RadioChoice* choices;
    int count;
};
constexpr int NumbersGroupCount = 2;
extern const RadioGroup NumbersGroups[NumbersGroupCount];
constexpr int OtherGroupCount = 6;
extern const RadioGroup OtherGroups[OtherGroupCount];
extern const WCHAR* const DefaultImLabel;  // "Default IM:"

// The Other page's "Panel size" box, offered where the option applies: on a
// desktop, not on the handheld's screen. Its items, in list order: each
// panel size and the text that shows it.
extern const WCHAR* const PanelSizeLabel;  // "Panel size:"
struct PanelSizeItem {
    DWORD panelSize;
    const WCHAR* text;
};
constexpr int PanelSizeItemCount = 14;
extern const PanelSizeItem PanelSizeItems[PanelSizeItemCount];
// The item showing `panelSize`; the smallest size's for a value it lacks.
const WCHAR* PanelSizeText(DWORD panelSize);
bool SheetOffersPanelSize();

// The Other page's line naming the device's sync folder, which `tapora sync
// folder` sets: "Sync folder: PATH", or that there is none.
std::u16string SyncFolderText();

extern const WCHAR* const OptionsCaption;  // "Tapora Options": the sheet's title and its message boxes'

// Commands of the sheet's window (WM_COMMAND) besides IDOK and IDCANCEL: turn
// to the next or the previous page, round from the last to the first.
constexpr int NextPageCommand = 40001;
constexpr int PreviousPageCommand = 40002;
// The page that a turn gives from `current`; `current` for any other command.
int TurnedPage(int current, int command);
// The sheet's accelerators, for a physical keyboard: Return accepts it,
// Escape cancels it, Ctrl+Tab and Ctrl+Shift+Tab turn its pages.
constexpr int SheetKeyCount = 4;
extern const ACCEL SheetKeys[SheetKeyCount];

// What a page does with its controls, by control id.
struct SheetPage {
    // Radio buttons: checking one unchecks nothing by itself; the rules check
    // and uncheck every button of a group.
    virtual void CheckButton(int id, bool checked) = 0;
    virtual void SetControlText(int id, const WCHAR* text) = 0;
    virtual void ShowControl(int id, bool shown) = 0;
    virtual void EnableControl(int id, bool enabled) = 0;
    virtual void SetControlFont(int id, HFONT font) = 0;
    virtual void SetSpinRange(int id, int low, int high) = 0;
    // Sets the position (the spin shows it within its range) without a change event.
    virtual void SetSpinPosition(int id, int position) = 0;
    // Combo boxes keep their list sorted. Setting the text shows it in the box
    // without choosing a list item; the chosen item is the one the user picked.
    virtual void AddComboItem(int id, const WCHAR* text) = 0;
    virtual void SetComboText(int id, const WCHAR* text) = 0;
    virtual std::optional<std::u16string> ChosenComboItem(int id) = 0;
    virtual void SetComboDroppedHeight(int id, int height) = 0;
    virtual int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) = 0;

protected:
    ~SheetPage() = default;
};

// Starts a sheet: reads all options into the working values; no page is open
// and nothing is applied yet.
void BeginSheet();
const SheetValues& WorkingValues();
// True once any page has received the acceptance.
bool SheetApplied();

// A page's window was created: remembers it and sets its controls up.
void InitialisePage(SheetPageIndex index, SheetPage& page);
// A page's window is gone.
void ForgetPage(SheetPageIndex index);
bool PageOpened(SheetPageIndex index);

// Control events of the pages.
void ClickControl(SheetPageIndex index, int id);     // a button or radio button was clicked
void ChooseComboItem(SheetPageIndex index, int id);  // a combo box closed its list on a choice
void DropComboList(SheetPageIndex index, int id);    // a combo box is opening its list
void ChangeDistance(int spinId, int position);       // a Sliding page spin asks for a new position

// Acceptance: every opened page, in sheet order, writes its options.
void AcceptSheet();

// The bold font of the Customize page's sample letter and combo boxes: created
// when the program starts, deleted when it ends.
void CreateSheetFont();
void DeleteSheetFont();
HFONT SheetFont();

// Starts the customizer for one slide code; tells the user, through `page`,
// when it cannot be started.
void StartCustomizer(SheetPage& page, int slideCode);
