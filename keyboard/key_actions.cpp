#include "keyboard/key_actions.h"

#include "keyboard/companion_launch.h"
#include "keyboard/custom_slides.h"
#include "glossary/expansion_macros.h"
#include "keyboard/key_output.h"
#include "keyboard/keyboard_zones.h"
#include "settings/parameters.h"
#include "keyboard/rendering.h"
#include "keyboard/word_tracking.h"
#include "platform/text_field.h"

namespace {

// The one keyboard's modes; reset at every start. Keyboard window's thread only.
KeyboardModes Modes = {};
// Installed by the keyboard window; null while there is none.
KeyboardMenuOpener MenuOpener = nullptr;
// The field last followed, and whether its purpose put the numbers panel up.
bool FieldKnown = false;
TextPurpose FieldPurpose = TextPurpose::Normal;
bool NumbersForField = false;

constexpr WCHAR Tab = u'\t';
constexpr WCHAR Enter = u'\r';
constexpr WCHAR BackspaceCharacter = u'\b';

bool ProduceAtDown() { return GetProduceKeyAt() == 1; }
bool ProduceAtUp() { return GetProduceKeyAt() == 2; }
bool CtrlOrAlt() { return Modes.ctrl || Modes.alt; }

void ShowWideBar(bool accents) {
    ShowPanel(WideBarPanel(GetSideBarPosition(), accents));
    ShowPanel(SidebarPanel(GetSideBarPosition(), accents));
}

void ShowSwitchBar(bool numbersKey) { ShowPanel(SwitchBarPanel(GetSideBarPosition(), numbersKey)); }

// A latching key's look and its modifier follow its mode.
void ShowLatch(bool on, GridCell cell, Modifier modifier) {
    if (on) {
        PressKey(cell);
        PressModifier(modifier);
    } else {
        ReleaseKey(cell);
        ReleaseModifier(modifier);
    }
}

void ToggleCapsLock() {
    Modes.capsLock = !Modes.capsLock;
    SelectMainPanel(true);
    SelectSymbolPanel();
    ShowLatch(Modes.capsLock, Modes.capsLockCell, CapsLockModifier);
}

void ToggleShift() {
    Modes.shift = !Modes.shift;
    // "Don't show" keeps the lowercase picture while Shift is on.
    SelectMainPanel(!(Modes.shift && GetShifting() == 2));
    SelectSymbolPanel();
    ShowLatch(Modes.shift, Modes.shiftCell, ShiftModifier);
}

void ToggleCtrl() {
    Modes.ctrl = !Modes.ctrl;
    ShowLatch(Modes.ctrl, Modes.ctrlCell, CtrlModifier);
}

// Presses or releases the key holding the cell unless it is drawn so already.
bool IsPressed(GridCell cell) {
    ZoneCell found;
    return FindZone(cell.row, cell.column, found) && IsMarked(found);
}
void KeepPressed(GridCell cell) {
    if (!IsPressed(cell)) PressKey(cell);
}
void KeepReleased(GridCell cell) {
    if (IsPressed(cell)) ReleaseKey(cell);
}

// A latched Alt keeps its key pressed, as Shift and Ctrl do: a one-shot
// modifier that nothing shows would change the next key unseen.
void ToggleAlt() {
    Modes.alt = !Modes.alt;
    if (Modes.alt) {
        KeepPressed(Modes.altCell);
        PressModifier(AltModifier);
    } else {
        KeepReleased(Modes.altCell);
        ReleaseModifier(AltModifier);
    }
}

void ToggleAccent(int accent) {
    Modes.previousAccentMode = Modes.accentMode;
    Modes.accentMode = Modes.accentMode == accent ? 0 : accent;
    if (Modes.numberMode == 0) SelectMainPanel(true);
    SelectSymbolPanel();
    if (Modes.accentMode == accent) PressKey(Modes.accentCells[accent - 1]);
    if (Modes.previousAccentMode != 0) ReleaseKey(Modes.accentCells[Modes.previousAccentMode - 1]);
}

// Letters or numbers in MainZone, with the other key on the switch bar.
void SwitchMainZone(int numberMode) {
    Modes.numberMode = numberMode;
    Modes.previousAccentMode = Modes.accentMode;
    Modes.accentMode = 0;
    SelectMainPanel(true);
    SelectSymbolPanel();
    ShowSwitchBar(numberMode == 0);
    if (Modes.capsLock) PressKey(Modes.capsLockCell);
    if (Modes.ctrl) PressKey(Modes.ctrlCell);
    if (Modes.alt) KeepPressed(Modes.altCell);  // its bar may have been drawn afresh
    if (Modes.previousAccentMode != 0) ReleaseKey(Modes.accentCells[Modes.previousAccentMode - 1]);
}

void ShowAccents() {
    SetArrows(1);
    ShowWideBar(true);
    if (Modes.shift) PressKey(Modes.shiftCell);
    if (Modes.alt) KeepPressed(Modes.altCell);
}

void ShowArrows() {
    SetArrows(0);
    Modes.previousAccentMode = Modes.accentMode;
    Modes.accentMode = 0;
    SelectMainPanel(true);
    SelectSymbolPanel();
    ShowWideBar(false);
    if (Modes.shift) PressKey(Modes.shiftCell);
    if (Modes.alt) KeepPressed(Modes.altCell);
}

// A character typed by a tap: at pen-up when the setting says so, and always
// followed by the glossary.
void FinishTap(WCHAR tap) {
    if (ProduceAtUp()) SendCharacter(tap);
    TrackCharacter(tap);
}

// The user's text for a slide from a letter; false when none is stored.
bool TypeCustomText(WCHAR letter, int slideCode) {
    WCHAR text[CustomTextUnits];
    if (!LookUpCustomText(letter, slideCode, text)) return false;
    if (ProduceAtDown()) SendCharacter(BackspaceCharacter);
    const WCHAR* expanded = ExpandMacros(text);
    SendText(expanded);
    TrackText(expanded);
    return true;
}

void CharacterKeyUp(const PenState& pen) {
    const int slideCode = pen.slideCode;
    const WCHAR tap = pen.tapCharacter;
    if (CtrlOrAlt()) {
        // Slides mean nothing under Ctrl or Alt, and the glossary follows no command keys.
        if (ProduceAtUp()) SendCharacter(tap);
    } else if (slideCode == TapCode) {
        FinishTap(tap);
    } else if (IsLetter(tap) && GetSlideAction(slideCode) == CustomTextSlide) {
        if (!TypeCustomText(tap, slideCode)) FinishTap(tap);
    } else {
        const CellContent slid = EvaluateCell(pen.downCell.row, pen.downCell.column, slideCode, pen.halfFlag);
        if (slid.character != 0 || slid.kind != CharacterKey) {
            if (ProduceAtDown()) SendCharacter(BackspaceCharacter);
            if (slid.character != 0) {
                SendCharacter(slid.character);
                TrackCharacter(slid.character);
            }
            if (slid.kind == ForwardDeleteSlide) SendKeyTap(VK_DELETE);
        } else {
            FinishTap(tap);
        }
    }
    ReleaseKey(pen.previousCell);
    ReleaseOneShots();
}

// Tab and Enter at pen-up.
void TypedKeyUp(WCHAR ch, GridCell cell) {
    if (ProduceAtUp()) SendCharacter(ch);
    if (!CtrlOrAlt()) TrackCharacter(ch);
    ReleaseKey(cell);
    ReleaseOneShots();
}

void EndDown(int repeatCount) {
    if (repeatCount == 1) {
        SendCursorKey(EndCursorKey);
    } else {
        SendCursorKey(DownCursorKey);
        if (repeatCount == 2) SendCursorKey(HomeCursorKey);
    }
}

}  // namespace

const KeyboardModes& CurrentModes() { return Modes; }

void SetKeyboardMenuOpener(KeyboardMenuOpener opener) { MenuOpener = opener; }

void StartKeyboard() {
    Modes = KeyboardModes{};
    ReleaseAllModifiers();
    CreateZones();
    ShowPanel(LetterNormal);
    ShowPanel(SymbolNormal);
    ShowSwitchBar(true);
    ShowWideBar(GetArrows() == 1);
}

void StopKeyboard() {
    ReleaseZones();
    ReleaseAllModifiers();
}

void FollowFieldPurpose() {
    const TextField& field = FocusedTextField();
    const bool taken = field.known && (!FieldKnown || field.purpose != FieldPurpose);
    FieldKnown = field.known;
    FieldPurpose = field.purpose;
    if (!taken) return;
    if (field.purpose == TextPurpose::Digits) {
        if (Modes.numberMode != 1) SwitchMainZone(1);
        NumbersForField = true;
    } else if (NumbersForField) {
        if (Modes.numberMode != 0) SwitchMainZone(0);
        NumbersForField = false;
    }
}

void ForgetFieldPurpose() {
    FieldKnown = false;
    FieldPurpose = TextPurpose::Normal;
    NumbersForField = false;
}

void SelectMainPanel(bool draw) {
    ShowPanel(MainPanel(Modes.numberMode, Modes.capsLock != Modes.shift, Modes.shift, Modes.accentMode,
                        GetNumbersLayout()),
              Modes.numberMode == 0 ? draw : true);
}

void SelectSymbolPanel() { ShowPanel(SymbolPanel(Modes.numberMode, Modes.shift, Modes.accentMode)); }

void ReleaseOneShots() {
    if (Modes.shift) ToggleShift();
    if (Modes.ctrl) ToggleCtrl();
    if (Modes.alt) ToggleAlt();
    if (Modes.accentMode != 0) ToggleAccent(Modes.accentMode);
}

void PressKey(GridCell cell) {
    ZoneCell found;
    if (!FindZone(cell.row, cell.column, found)) return;
    InvertPressedKey(found);
    MarkPressed(found);
}

void ReleaseKey(GridCell cell) {
    ZoneCell found;
    if (!FindZone(cell.row, cell.column, found)) return;
    InvertPressedKey(found);
    ClearKey(found);
}

void PenDownAction(const PenState& pen) {
    const GridCell cell = pen.previousCell;
    switch (pen.tapKind) {
    case CharacterKey:
        PressKey(cell);
        if (ProduceAtDown()) SendCharacter(pen.tapCharacter);
        break;
    case CapsLockKey:
        Modes.capsLockCell = cell;
        ToggleCapsLock();
        ShowAdvisories();
        break;
    case ShiftKey:
        Modes.shiftCell = cell;
        ToggleShift();
        break;
    case CtrlKey:
        Modes.ctrlCell = cell;
        ToggleCtrl();
        ResetWord();
        break;
    case EscapeAltKey:
        KeepPressed(cell);  // a latched Alt shows it pressed already
        break;
    case BackspaceDeleteKey:
        PressKey(cell);
        break;
    case TabKey:
    case EnterKey:
        PressKey(cell);
        if (ProduceAtDown()) SendCharacter(pen.tapKind == TabKey ? Tab : Enter);
        break;
    case GraveKey:
    case AcuteKey:
    case CircumflexKey:
    case UmlautKey:
        Modes.accentCells[pen.tapKind - GraveKey] = cell;
        ToggleAccent(pen.tapKind - GraveKey + 1);
        break;
    case LeftArrowKey:
    case RightArrowKey:
        PressKey(cell);
        ResetWord();
        SendCursorKey(pen.tapKind == LeftArrowKey ? LeftCursorKey : RightCursorKey);
        break;
    case HomeUpKey:
        PressKey(cell);
        ResetWord();
        SendCursorKey(pen.repeatCount == 1 ? HomeCursorKey : UpCursorKey);
        break;
    case EndDownKey:
        PressKey(cell);
        ResetWord();
        EndDown(pen.repeatCount);
        break;
    case LettersKey:
        SwitchMainZone(0);
        break;
    case NumbersKey:
        SwitchMainZone(1);
        break;
    case ShowAccentsKey:
        ShowAccents();
        break;
    case ShowArrowsKey:
        ShowArrows();
        break;
    case GlossaryEditorKey:
        StartGlossaryEditor();
        break;
    case ExpandKey:
        PressKey(cell);
        AcceptAdvisory(0);
        break;
    case HideKeyboardKey:
        HidePanel();
        break;
    case MenuKey:
        ResetWord();
        if (MenuOpener != nullptr) MenuOpener(cell);
        break;
    default:
        break;
    }
}

void PenUpAction(const PenState& pen) {
    const int slideCode = pen.slideCode;
    const GridCell cell = pen.previousCell;
    switch (pen.tapKind) {
    case CharacterKey:
        CharacterKeyUp(pen);
        break;
    case EscapeAltKey:
        if (!Modes.alt && slideCode == TapCode) {
            ResetWord();
            SendKeyTap(VK_ESCAPE);
            ReleaseOneShots();
            ReleaseKey(cell);
        } else {
            // Turning on keeps the key pressed; turning off releases it.
            Modes.altCell = cell;
            ToggleAlt();
        }
        break;
    case TabKey:
        TypedKeyUp(Tab, cell);
        break;
    case EnterKey:
        TypedKeyUp(Enter, cell);
        break;
    case BackspaceDeleteKey:
        if (slideCode == TapCode) {
            SendCharacter(BackspaceCharacter);
            if (!CtrlOrAlt()) TrackCharacter(BackspaceCharacter);
        } else {
            SendKeyTap(VK_DELETE);
        }
        ReleaseKey(cell);
        ReleaseOneShots();
        break;
    case LeftArrowKey:
    case RightArrowKey:
    case HomeUpKey:
    case EndDownKey:
    case ExpandKey:
        ReleaseKey(cell);
        break;
    default:
        break;
    }
}
