// The static model of the soft keyboard: panel and picture ids, key kinds,
// slide codes and actions, and the constant tables behind every panel.
#pragma once
#include "keyboard/keyboard_grid.h"
#include "settings/parameters.h"

// Panel ids 11 to 42 (each shown by one zone) and the slide-feedback picture
// ids 43 to 63 that continue their numbering. The name of each is also the base
// name of its picture.
enum PictureId : BYTE {
    NoPanel = 0,
    LetterNormal = 11, LetterGrave, LetterAcute, LetterCircum, LetterUmlaut,
    CapsNormal, CapsGrave, CapsAcute, CapsCircum, CapsUmlaut,
    NumberCalcul, NumberPhone, NumberShifted,
    SymbolNormal, SymbolPunctuation, SymbolNumber, SymbolGrave, SymbolAcute, SymbolCircum,
    SymbolUmlaut, SymbolShifted,
    LeftAbc, Left123, LeftAccents, LeftArrows,
    RightAbc, Right123, RightAccents, RightArrows,
    SidebarAccents, LeftSidebarArrows, RightSidebarArrows,
    AltLS, AltRS, Backspace, Delete, DeleteLS, DeleteRS,
    LetterARing, CapsARing, LetterOSlash, CapsOSlash, LetterALigature, CapsALigature,
    LetterOLigature, CapsOLigature, LetterATilda, CapsATilda, LetterOTilda, CapsOTilda,
    LetterNTilda, CapsNTilda,
    CustomSlide,
};
constexpr int FirstPictureId = LetterNormal;
constexpr int LastPanelId = RightSidebarArrows;
constexpr int LastPictureId = CustomSlide;

// Base name of picture `id` (11 to 63), null for any other id.
const WCHAR* PictureName(int id);

enum KeyKind : BYTE {
    CharacterKey = 0,
    CapsLockKey = 1,
    ShiftKey = 2,
    CtrlKey = 3,
    EscapeAltKey = 5,
    TabKey = 6,
    EnterKey = 7,
    BackspaceDeleteKey = 8,
    ForwardDeleteSlide = 9,  // only ever the result of an east-going slide on a space key
    GraveKey = 10,
    AcuteKey = 11,
    CircumflexKey = 12,
    UmlautKey = 13,
    LeftArrowKey = 14,
    RightArrowKey = 15,
    HomeUpKey = 16,
    EndDownKey = 17,
    LettersKey = 18,
    NumbersKey = 19,
    ShowAccentsKey = 20,
    ShowArrowsKey = 21,
    GlossaryEditorKey = 22,
    ExpandKey = 23,
    HideKeyboardKey = 24,
    MenuKey = 27,
};

// Classification of one stroke (a slide code): -1 a tap, 0 to 7 a short
// slide in one of the eight directions, and the direction plus LongSlideOffset
// (8 to 15) a long one. Settings and custom texts are indexed by it.
enum SlideCode : int {
    TapCode = -1,
    North = 0, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest,
};
// Added to a direction for a long slide: not a slide of its own.
constexpr int LongSlideOffset = 8;

// A slide on a space key deletes forward when it goes east (east, north-east
// or south-east, short or long); any other slide there is a backspace.
constexpr bool SpaceSlideDeletes(int slideCode) {
    const int direction = slideCode % LongSlideOffset;
    return slideCode >= 0 && (direction == East || direction == NorthEast || direction == SouthEast);
}

// Which span and inset tables a panel's family uses.
enum SpanTable : BYTE { LetterSpans, NumberSpans, SingleCellSpans, BarRowSpans, BarSplitSpans };
enum InsetTable : BYTE { LetterInsets, NumberInsets, SymbolInsets, BarRowInsets, BarSplitInsets, SidebarInsets };

// The key a cell belongs to, in zone-local cells, both ends inclusive.
struct KeySpan {
    BYTE firstColumn;
    BYTE firstRow;
    BYTE lastColumn;
    BYTE lastRow;
};

// Pixels taken off a key's rectangle when it is drawn pressed.
struct CellInsets {
    BYTE left;
    BYTE top;
    BYTE right;
    BYTE bottom;
};

// What a panel is: its zone and its tables.
struct PanelInfo {
    ZoneId zone;
    SpanTable spans;
    InsetTable insets;
};
// For panel ids 11 to 42.
const PanelInfo& PanelOf(int panelId);

KeySpan SpanOf(SpanTable table, int row, int column);
CellInsets InsetsOf(InsetTable table, int row, int column);

// The arrangement of the letters on LetterNormal, row by row, 30 units; the
// two double-width space keys are row 2, columns 0 and 1 and columns 4 and 5.
extern const char16_t LetterArrangement[31];

// Character of a character panel (11 to 31, 24 excepted) at zone-local cell.
WCHAR PanelCharacter(int panelId, int row, int column);
// Kind of a kind panel (32 to 42) at zone-local cell.
KeyKind PanelKind(int panelId, int row, int column);

// What a cell stands for: a character or a key kind, at most one non-zero.
struct CellContent {
    WCHAR character;
    KeyKind kind;
};
// What panel `panelId` (NoPanel: nothing) gives at a zone-local cell. On
// SymbolNormal the "Symbols" setting picks the panel read: "half cells" (0)
// the punctuation where `halfFlag` is 1 and the digit otherwise.
CellContent PanelCell(int panelId, int row, int column, int halfFlag);

// The letter test of custom slides: ASCII letters only.
bool IsLetter(WCHAR unit);

// The special letter that `action` makes of `letter` (A, N, O, a, n, o with the
// ring-or-slash, ligature or tilde action), with its feedback picture; a
// character of 0 when the pair has none.
struct SpecialLetter {
    WCHAR character;
    PictureId picture;
};
SpecialLetter SpecialLetterOf(WCHAR letter, DWORD action);

// The key-sized picture that slide `slideCode` (0 to 15) with slide action
// `action` shows over a key whose tap gives `tap`, at side-bar position
// `sideBarPosition`; NoPanel when the slide shows a part of a panel instead.
PictureId SlideFeedbackPicture(int slideCode, DWORD action, DWORD sideBarPosition, const CellContent& tap);

// Key-sized pictures leave out the border pixel a missing inset would show:
// a key's part of one is copied from one pixel in on each side whose inset is 0.
constexpr int FeedbackSourceX(const CellInsets& insets) { return insets.left == 0 ? 1 : 0; }
constexpr int FeedbackSourceY(const CellInsets& insets) { return insets.top == 0 ? 1 : 0; }

// The panels the keyboard's modes choose. MainZone: letters (capitals when
// `capitals`) with the accent mode's forms (1 grave to 4 umlaut, 0 none), or
// with `numberMode` 1 the digits, shifted or in the "Numbers layout" setting's
// arrangement `numbersLayout`.
int MainPanel(int numberMode, bool capitals, bool shift, int accentMode, DWORD numbersLayout);
// SymbolZone: an accent mode's marks, the shifted symbols, or beside the digits
// the punctuation and beside the letters the half-cell panel.
int SymbolPanel(int numberMode, bool shift, int accentMode);
// The bar beside the side-bar column, with accents or arrows, and the side-bar
// column, which offers the switch to the other.
int WideBarPanel(DWORD sideBarPosition, bool accents);
int SidebarPanel(DWORD sideBarPosition, bool accents);
// The bar on the other side, with the 123 key (`numbersKey`) or the Abc key.
int SwitchBarPanel(DWORD sideBarPosition, bool numbersKey);
