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

// Classification of one stroke: -1 a tap, 0 to 7 a short slide, plus 8 a long one.
enum SlideCode : int {
    TapCode = -1,
    North = 0, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest,
};
constexpr int LongSlide = 8;

// A slide on a space key deletes forward when it goes east (east, north-east
// or south-east, short or long); any other slide there is a backspace.
constexpr bool SpaceSlideDeletes(int slideCode) {
    const int direction = slideCode % LongSlide;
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
