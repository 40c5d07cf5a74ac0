#include "options/options_sheet.h"

#include <algorithm>
#include <climits>
#include <string>

#include "options/default_input_method.h"
#include "platform/device_constants.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "platform/virtual_keys.h"
#include "settings/sync_setting.h"

const SheetPageInfo SheetPages[SheetPageCount] = {
    {u"Sliding", 1000},
    {u"Customize", 207},
    {u"Numbers", 208},
    {u"Other", 203},
};

const WCHAR* const SlideModeTexts[3] = {
    u"Slide for Caps only (no customization)",
    u"Customize with short slides",
    u"Customize with long slides",
};
const WCHAR* const SingleDistanceText = u"Sliding distance:";
const WCHAR* const ShortDistanceText = u"Short sliding distance:";
const WCHAR* const LongDistanceText = u"Long sliding distance:";

const DirectionControls Directions[DirectionCount] = {
    {1033, 1047, UmlautSlide},     // North
    {1035, 1051, SameLetter},      // South
    {1037, 1045, CircumflexSlide}, // East
    {1031, 1049, RingSlashSlide},  // West
    {1036, 1046, AcuteSlide},      // NorthEast
    {1030, 1048, GraveSlide},      // NorthWest
    {1038, 1044, SameLetter},      // SouthEast
    {1032, 1050, SameLetter},      // SouthWest
};
const WCHAR* const SampleLetterText = u"a";
const WCHAR* const CustomizeNotes[CustomizeNoteCount] = {
    u"Select accented letters for accent slides.",
    u"Select \u2026 for custom slides and tap on",
    u"the button of the direction.",
    u"Select \u2014 otherwise.",
};

const WCHAR* const ActionItems[ActionItemCount] = {
    u"\u2013", u"\u00E0", u"\u00E1", u"\u00E4", u"\u00E2", u"\u00E5", u"\u00E6", u"\u00E3", u"\u2026",
};

namespace {

// What a combo box shows for each slide action 0 to 9.
const WCHAR* const ActionCharacters[10] = {
    u"\u2013",  // SameLetter
    u"\u00E0",  // GraveSlide
    u"\u00E1",  // AcuteSlide
    u"\u00E2",  // CircumflexSlide
    u"\u00E4",  // UmlautSlide
    u"\u00E5",  // RingSlashSlide
    u"\u2013",  // CapitalSlide
    u"\u00E6",  // LigatureSlide
    u"\u00E3",  // TildeSlide
    u"\u2026",  // CustomTextSlide
};

const RadioChoice NumbersLayoutChoices[] = {
    {1004, u"Phone", &SheetValues::numbersLayout, 1},
    {1005, u"Calculator", &SheetValues::numbersLayout, 2},
};
const RadioChoice SymbolChoices[] = {
    {1053, u"half cells", &SheetValues::symbols, 0},
    {1054, u"numbers direct", &SheetValues::symbols, 1},
    {1008, u"numbers by sliding", &SheetValues::symbols, 2},
};
const RadioChoice SideBarChoices[] = {
    {1001, u"Left", &SheetValues::sideBar, 1},
    {1002, u"Right", &SheetValues::sideBar, 2},
};
const RadioChoice ProduceChoices[] = {
    {1008, u"Key down", &SheetValues::produce, 1},
    {1009, u"Key up", &SheetValues::produce, 2},
};
const RadioChoice ShiftingChoices[] = {
    {1006, u"Show", &SheetValues::shifting, 1},
    {1007, u"Don't Show", &SheetValues::shifting, 2},
};
const RadioChoice SpaceChoices[] = {
    {1056, u"Yes", &SheetValues::spaceAfterExpansion, 1},
    {1058, u"No", &SheetValues::spaceAfterExpansion, 2},
};
const RadioChoice CompletionChoices[] = {
    {1071, u"Off", &SheetValues::wordCompletion, 0},
    {1072, u"On", &SheetValues::wordCompletion, 1},
};
const RadioChoice LearningChoices[] = {
    {1073, u"Off", &SheetValues::learnWords, 0},
    {1074, u"On", &SheetValues::learnWords, 1},
};

}  // namespace

const RadioGroup NumbersGroups[NumbersGroupCount] = {
    {u"123 Numbers layout", NumbersLayoutChoices, 2},
    {u"Symbol panel ", SymbolChoices, 3},
};
const RadioGroup OtherGroups[OtherGroupCount] = {
    {u"Side bar position", SideBarChoices, 2},
    {u"Generate key at", ProduceChoices, 2},
    {u"Shifting", ShiftingChoices, 2},
    {u"Space after expansion", SpaceChoices, 2},
    {u"Word completion", CompletionChoices, 2},
    {u"Learn my words", LearningChoices, 2},
};
const WCHAR* const DefaultImLabel = u"Default IM:";

const WCHAR* const PanelSizeLabel = u"Panel size:";
// In the order the sorted list shows them: the percentages, then the width.
const PanelSizeItem PanelSizeItems[PanelSizeItemCount] = {
    {100, u"100%"}, {125, u"125%"}, {150, u"150%"}, {175, u"175%"}, {200, u"200%"},
    {225, u"225%"}, {250, u"250%"}, {275, u"275%"}, {300, u"300%"}, {325, u"325%"},
    {350, u"350%"}, {375, u"375%"}, {400, u"400%"}, {FitScreenWidth, u"Fit the screen's width"},
};

const WCHAR* const OptionsCaption = OptionsWindowTitle;

const ACCEL SheetKeys[SheetKeyCount] = {
    {FVIRTKEY, VK_RETURN, IDOK},
    {FVIRTKEY, VK_ESCAPE, IDCANCEL},
    {FVIRTKEY | FCONTROL, VK_TAB, NextPageCommand},
    {FVIRTKEY | FCONTROL | FSHIFT, VK_TAB, PreviousPageCommand},
};

int TurnedPage(int current, int command) {
    if (command == NextPageCommand) return (current + 1) % SheetPageCount;
    if (command == PreviousPageCommand) return (current + SheetPageCount - 1) % SheetPageCount;
    return current;
}

namespace {

const WCHAR* const CustomizerFileName = u"TaporaCustomizer.exe";
constexpr int CommandLineUnits = 8;  // "%d" of a slide code, at most 7 units and the terminator

// The sheet's state, once per process: the program runs one sheet on its
// user-interface thread, and every page event arrives there.
SheetValues Values;
bool Applied = false;
bool OffersPanelSize = false;  // decided when the sheet starts
SheetPage* Pages[SheetPageCount] = {};  // null until the page's window exists
HFONT BoldFont = nullptr;

int SpinPosition(DWORD value) { return static_cast<int>(std::min<DWORD>(value, INT_MAX)); }

// The slide code a direction edits in the current mode, or -1 in caps-only mode.
int CustomizedSlideCode(int direction) {
    if (Values.slideMode == 1) return direction;
    if (Values.slideMode == 2) return direction + DirectionCount;
    return -1;
}

void UpdateDistanceLabels(SheetPage& page) {
    const bool single = Values.slideMode == 0;
    page.SetControlText(ShortDistanceLabel, single ? SingleDistanceText : ShortDistanceText);
    for (int id : {LongDistanceLabel, LongDistanceBox, LongDistanceSpin}) page.ShowControl(id, !single);
}

// Shows the actions of the customized length; caps-only mode leaves the page as it is.
void RefreshDirections(SheetPage& page) {
    if (CustomizedSlideCode(0) < 0) return;
    for (int d = 0; d < DirectionCount; ++d) {
        const DWORD action = Values.actions[CustomizedSlideCode(d)];
        page.EnableControl(Directions[d].buttonId, action == CustomTextSlide);
        page.SetComboText(Directions[d].comboId, ActionCharacter(action));
    }
}

void EnableDirectionCombos(SheetPage& page) {
    const bool customizing = Values.slideMode == 1 || Values.slideMode == 2;
    for (const DirectionControls& direction : Directions) page.EnableControl(direction.comboId, customizing);
}

// A slide-mode radio was clicked, also the one already checked: that brings
// back the default actions of its length.
void ChooseSlideMode(DWORD mode) {
    DWORD* actions = Values.actions;
    if (mode == 0) {
        std::fill_n(actions, SlideCodeCount, CapitalSlide);
    } else {
        const int edited = mode == 1 ? 0 : DirectionCount;  // first code of the customized length
        const int other = DirectionCount - edited;
        const bool carry = Values.slideMode == 3 - mode;  // switching between short and long
        for (int d = 0; d < DirectionCount; ++d)
            actions[edited + d] = carry ? actions[other + d] : Directions[d].defaultAction;
        std::fill_n(actions + other, DirectionCount, CapitalSlide);
    }
    Values.slideMode = mode;
    if (SheetPage* sliding = Pages[SlidingPage]) UpdateDistanceLabels(*sliding);
    if (SheetPage* customize = Pages[CustomizePage]) {
        RefreshDirections(*customize);
        EnableDirectionCombos(*customize);
    }
}

void InitialiseSliding(SheetPage& page) {
    for (DWORD mode = 0; mode < 3; ++mode) page.CheckButton(SlideModeRadios[mode], Values.slideMode == mode);
    page.SetSpinRange(ShortDistanceSpin, ShortDistanceLow, DistanceHigh);
    page.SetSpinPosition(ShortDistanceSpin, SpinPosition(Values.shortDistance));
    page.SetSpinRange(LongDistanceSpin, LongDistanceLow, DistanceHigh);
    page.SetSpinPosition(LongDistanceSpin, SpinPosition(Values.longDistance));
    UpdateDistanceLabels(page);
}

void InitialiseCustomize(SheetPage& page) {
    page.SetControlFont(SampleLetter, BoldFont);
    for (const DirectionControls& direction : Directions) {
        page.SetControlFont(direction.comboId, BoldFont);
        for (const WCHAR* item : ActionItems) page.AddComboItem(direction.comboId, item);
        page.EnableControl(direction.buttonId, false);
    }
    RefreshDirections(page);
    EnableDirectionCombos(page);
}

void CheckRadioGroups(SheetPage& page, const RadioGroup* groups, int count) {
    for (int g = 0; g < count; ++g) {
        for (int c = 0; c < groups[g].count; ++c) {
            const RadioChoice& choice = groups[g].choices[c];
            page.CheckButton(choice.id, Values.*choice.field == choice.value);
        }
    }
}

bool ChooseRadio(const RadioGroup* groups, int count, int id) {
    for (int g = 0; g < count; ++g) {
        for (int c = 0; c < groups[g].count; ++c) {
            const RadioChoice& choice = groups[g].choices[c];
            if (choice.id != id) continue;
            Values.*choice.field = choice.value;
            return true;
        }
    }
    return false;
}

int DirectionOfCombo(int id) {
    for (int d = 0; d < DirectionCount; ++d) {
        if (Directions[d].comboId == id) return d;
    }
    return -1;
}

int DirectionOfButton(int id) {
    for (int d = 0; d < DirectionCount; ++d) {
        if (Directions[d].buttonId == id) return d;
    }
    return -1;
}

void ApplyPage(SheetPageIndex index, SheetPage& page) {
    Applied = true;
    LONG options[OptionCount];
    std::fill_n(options, OptionCount, -1);  // other pages' options stay as they are
    const DWORD* actions = nullptr;
    switch (index) {
        case SlidingPage:
            options[AccentsOption] = static_cast<LONG>(Values.slideMode);
            options[ShortSlideDistanceOption] = static_cast<LONG>(Values.shortDistance);
            options[LongSlideDistanceOption] = static_cast<LONG>(Values.longDistance);
            actions = Values.actions;
            break;
        case CustomizePage: actions = Values.actions; break;
        case NumbersPage:
            options[NumbersLayoutOption] = static_cast<LONG>(Values.numbersLayout);
            options[SymbolsOption] = static_cast<LONG>(Values.symbols);
            break;
        case OtherPage:
            options[ProduceKeyAtOption] = static_cast<LONG>(Values.produce);
            options[SpaceAfterExpansionOption] = static_cast<LONG>(Values.spaceAfterExpansion);
            options[SideBarPositionOption] = static_cast<LONG>(Values.sideBar);
            options[ShiftingOption] = static_cast<LONG>(Values.shifting);
            if (OffersPanelSize) options[PanelSizeOption] = static_cast<LONG>(Values.panelSize);
            options[WordCompletionOption] = static_cast<LONG>(Values.wordCompletion);
            options[LearnWordsOption] = static_cast<LONG>(Values.learnWords);
            break;
        default: return;
    }
    WriteAllOptions(options, actions);
    if (index == OtherPage) ApplyDefaultInputMethod(page);
}

}  // namespace

const WCHAR* ActionCharacter(DWORD action) {
    return action < std::size(ActionCharacters) ? ActionCharacters[action] : ActionCharacters[0];
}

const WCHAR* PanelSizeText(DWORD panelSize) {
    for (const PanelSizeItem& item : PanelSizeItems) {
        if (item.panelSize == panelSize) return item.text;
    }
    return PanelSizeItems[0].text;
}

bool SheetOffersPanelSize() { return OffersPanelSize; }

std::u16string SyncFolderText() {
    std::u16string folder;
    if (!ReadSyncFolder(folder)) return u"Sync folder: cannot be read";
    return folder.empty() ? u"Sync folder: none (tapora sync folder PATH sets one)" : u"Sync folder: " + folder;
}

DWORD ActionOfCharacter(WCHAR character) {
    for (DWORD action = 1; action < std::size(ActionCharacters); ++action) {
        if (action != CapitalSlide && ActionCharacters[action][0] == character) return action;
    }
    return 0;
}

void BeginSheet() {
    ReadAllOptions();
    const Settings& settings = CurrentSettings();
    Values.slideMode = settings.accents;
    Values.shortDistance = settings.shortSlideDistance;
    Values.longDistance = settings.longSlideDistance;
    std::copy_n(settings.slideActions, SlideCodeCount, Values.actions);
    Values.numbersLayout = settings.numbersLayout;
    Values.symbols = settings.symbols;
    Values.sideBar = settings.sideBarPosition;
    Values.produce = settings.produceKeyAt;
    Values.shifting = settings.shifting;
    Values.spaceAfterExpansion = settings.spaceAfterExpansion;
    Values.panelSize = settings.panelSize;
    Values.wordCompletion = settings.wordCompletion;
    Values.learnWords = settings.learnWords;
    OffersPanelSize = !OnHandheldScreen();
    Applied = false;
    std::fill_n(Pages, SheetPageCount, nullptr);
}

const SheetValues& WorkingValues() { return Values; }

bool SheetApplied() { return Applied; }

void InitialisePage(SheetPageIndex index, SheetPage& page) {
    if (index < 0 || index >= SheetPageCount) return;
    Pages[index] = &page;
    switch (index) {
        case SlidingPage: InitialiseSliding(page); break;
        case CustomizePage: InitialiseCustomize(page); break;
        case NumbersPage: CheckRadioGroups(page, NumbersGroups, NumbersGroupCount); break;
        case OtherPage:
            CheckRadioGroups(page, OtherGroups, OtherGroupCount);
            if (OffersPanelSize) {
                for (const PanelSizeItem& item : PanelSizeItems) page.AddComboItem(PanelSizeCombo, item.text);
                page.SetComboText(PanelSizeCombo, PanelSizeText(Values.panelSize));
            }
            InitialiseDefaultInputMethod(page);
            page.SetControlText(SyncFolderLine, SyncFolderText().c_str());
            break;
        default: break;
    }
}

void ForgetPage(SheetPageIndex index) {
    if (index >= 0 && index < SheetPageCount) Pages[index] = nullptr;
}

bool PageOpened(SheetPageIndex index) { return index >= 0 && index < SheetPageCount && Pages[index]; }

void ClickControl(SheetPageIndex index, int id) {
    if (!PageOpened(index)) return;
    switch (index) {
        case SlidingPage:
            for (DWORD mode = 0; mode < 3; ++mode) {
                if (SlideModeRadios[mode] == id) ChooseSlideMode(mode);
            }
            break;
        case CustomizePage: {
            const int direction = DirectionOfButton(id);
            const int code = direction < 0 ? -1 : CustomizedSlideCode(direction);
            if (code >= 0) StartCustomizer(*Pages[index], code);
            break;
        }
        case NumbersPage: ChooseRadio(NumbersGroups, NumbersGroupCount, id); break;
        case OtherPage: ChooseRadio(OtherGroups, OtherGroupCount, id); break;
        default: break;
    }
}

void ChooseComboItem(SheetPageIndex index, int id) {
    if (index == OtherPage && id == PanelSizeCombo && PageOpened(index) && OffersPanelSize) {
        const std::optional<std::u16string> chosen = Pages[index]->ChosenComboItem(id);
        for (const PanelSizeItem& item : PanelSizeItems) {
            if (chosen && *chosen == item.text) Values.panelSize = item.panelSize;
        }
        return;
    }
    if (index != CustomizePage || !PageOpened(index)) return;
    const int direction = DirectionOfCombo(id);
    const int code = direction < 0 ? -1 : CustomizedSlideCode(direction);
    if (code < 0) return;
    SheetPage& page = *Pages[index];
    const std::optional<std::u16string> chosen = page.ChosenComboItem(id);
    if (!chosen || chosen->empty()) return;
    const DWORD action = ActionOfCharacter((*chosen)[0]);
    page.EnableControl(Directions[direction].buttonId, action == CustomTextSlide);
    Values.actions[code] = action;
}

void DropComboList(SheetPageIndex index, int id) {
    if (!PageOpened(index)) return;
    if ((index == CustomizePage && DirectionOfCombo(id) >= 0) ||
        (index == OtherPage && (id == DefaultImCombo || id == PanelSizeCombo)))
        Pages[index]->SetComboDroppedHeight(id, DroppedComboHeight);
}

void ChangeDistance(int spinId, int position) {
    SheetPage* page = Pages[SlidingPage];
    if (spinId == ShortDistanceSpin) {
        // An arrow pressed at the end of the range asks for one step beyond it.
        const DWORD distance = static_cast<DWORD>(std::clamp(position, ShortDistanceLow, DistanceHigh));
        Values.shortDistance = distance;
        if (Values.longDistance < distance + DistanceGap) {
            Values.longDistance = distance + DistanceGap;
            if (page) page->SetSpinPosition(LongDistanceSpin, SpinPosition(Values.longDistance));
        }
    } else if (spinId == LongDistanceSpin) {
        const DWORD distance = static_cast<DWORD>(std::clamp(position, LongDistanceLow, DistanceHigh));
        Values.longDistance = distance;
        if (Values.shortDistance > distance - DistanceGap) {
            Values.shortDistance = distance - DistanceGap;
            if (page) page->SetSpinPosition(ShortDistanceSpin, SpinPosition(Values.shortDistance));
        }
    }
}

void AcceptSheet() {
    for (int index = 0; index < SheetPageCount; ++index) {
        if (Pages[index]) ApplyPage(static_cast<SheetPageIndex>(index), *Pages[index]);
    }
}

void CreateSheetFont() {
    LOGFONTW font{};
    font.lfHeight = -(10 * GetDeviceCaps(nullptr, LOGPIXELSY) / 72);
    font.lfWeight = FW_BOLD;
    font.lfPitchAndFamily = FF_SWISS;
    std::char_traits<WCHAR>::copy(font.lfFaceName, u"Tahoma", 7);
    BoldFont = CreateFontIndirectW(&font);
}

void DeleteSheetFont() {
    if (BoldFont) DeleteObject(BoldFont);
    BoldFont = nullptr;
}

HFONT SheetFont() { return BoldFont; }

// A path too long for the buffer cannot name the program, so it counts as a failed start.
void StartCustomizer(SheetPage& page, int slideCode) {
    WCHAR path[MAX_PATH] = {};
    bool fits = CompanionPath(CustomizerFileName, path);
    WCHAR commandLine[CommandLineUnits] = {};
    const std::string digits = std::to_string(slideCode);
    fits = fits && digits.size() < CommandLineUnits;
    if (fits) std::copy(digits.begin(), digits.end(), commandLine);
    if (!fits || !CreateProcessW(path, commandLine))
        page.ShowMessage(MissingComponentsText, OptionsCaption, MB_SETFOREGROUND);
}
