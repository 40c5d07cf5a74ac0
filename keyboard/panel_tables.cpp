#include "keyboard/panel_tables.h"

#include <array>

// The letter arrangement, row by row; every other letter panel is derived from
// it. Chosen by bench/letter_layout (Fitts-digraph model over English text):
// predicted expert speed 46.4 words per minute, against 45.9 for FITALY's
// letters, 38.1 for QWERTY order and 37.3 for alphabetical order on the same grid.
constexpr char16_t LetterArrangement[31] = u"zhcgkqwtindb  se  foralyjumpvx";

namespace {

constexpr int MainCells = 30;
constexpr int MainColumns = 6;
constexpr int BarCells = 10;
using MainTable = std::array<WCHAR, MainCells>;
using BarKinds = std::array<BYTE, BarCells>;

constexpr bool IsSpaceCell(int cell) { return cell == 12 || cell == 13 || cell == 16 || cell == 17; }

constexpr bool ArrangementIsSound() {
    bool seen[26] = {};
    for (int cell = 0; cell < MainCells; ++cell) {
        const char16_t unit = LetterArrangement[cell];
        if (IsSpaceCell(cell)) {
            if (unit != u' ') return false;
        } else {
            if (unit < u'a' || unit > u'z' || seen[unit - u'a']) return false;
            seen[unit - u'a'] = true;
        }
    }
    return LetterArrangement[MainCells] == 0;
}
static_assert(ArrangementIsSound(), "each letter once, spaces in the four space cells");

constexpr WCHAR CapitalOf(WCHAR unit) { return unit >= u'a' && unit <= u'z' ? WCHAR(unit - 32) : unit; }

// An accent panel: the letters that change, and the marks in the space cells
// of columns 0 and 1 and of columns 4 and 5.
struct AccentForms {
    const char16_t* plain;
    const char16_t* accented;
    WCHAR leftMark;
    WCHAR rightMark;
    bool capitals;
};

constexpr AccentForms GraveForms = {u"aeioudt", u"\u00E0\u00E8\u00EC\u00F2\u00F9\u00F0\u00FE", u'`', u'`', false};
constexpr AccentForms CapsGraveForms = {u"AEIOUDT", u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00D0\u00DE", u'`', u'`', true};
constexpr AccentForms AcuteForms = {u"aeiouyc", u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00E7", u'\'', u'\u00B0', false};
constexpr AccentForms CapsAcuteForms = {u"AEIOUYC", u"\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD\u00C7", u'\u00B4', u'\u00B8', true};
constexpr AccentForms CircumForms = {u"aeiousz", u"\u00E2\u00EA\u00EE\u00F4\u00FB\u0161\u017E", u'^', u'^', false};
constexpr AccentForms CapsCircumForms = {u"AEIOUSZ", u"\u00C2\u00CA\u00CE\u00D4\u00DB\u0160\u017D", u'\u02C6', u'\u02C6', true};
constexpr AccentForms UmlautForms = {u"aeiouynsm", u"\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00F1\u00DF\u00B5", u'~', u'"', false};
// No capital of sharp s or of micro: the capital panel keeps sharp s and plain M.
constexpr AccentForms CapsUmlautForms = {u"AEIOUYNS", u"\u00C4\u00CB\u00CF\u00D6\u00DC\u0178\u00D1\u00DF", u'\u02DC', u'\u00A8', true};

constexpr MainTable DerivePanel(const AccentForms* forms, bool capitals) {
    MainTable table{};
    for (int cell = 0; cell < MainCells; ++cell) {
        const WCHAR letter = capitals ? CapitalOf(LetterArrangement[cell]) : LetterArrangement[cell];
        table[cell] = letter;
        if (forms == nullptr) continue;
        if (IsSpaceCell(cell)) {
            table[cell] = cell % MainColumns < 2 ? forms->leftMark : forms->rightMark;
            continue;
        }
        for (int i = 0; forms->plain[i] != 0; ++i) {
            if (forms->plain[i] == letter) table[cell] = forms->accented[i];
        }
    }
    return table;
}

constexpr MainTable LetterPanels[10] = {
    DerivePanel(nullptr, false),          DerivePanel(&GraveForms, false),
    DerivePanel(&AcuteForms, false),      DerivePanel(&CircumForms, false),
    DerivePanel(&UmlautForms, false),     DerivePanel(nullptr, true),
    DerivePanel(&CapsGraveForms, true),   DerivePanel(&CapsAcuteForms, true),
    DerivePanel(&CapsCircumForms, true),  DerivePanel(&CapsUmlautForms, true),
};

constexpr MainTable NumberPanels[3] = {
    {{u'<', u'>', u'=', u'\u00D7', u'\u00F7', u'+',
      u'\u00A4', u'\u00B0', u'@', u'7', u'8', u'9',
      u' ', u' ', u'&', u'4', u'5', u'6',
      u'\u00A5', u'\u00A2', u'%', u'1', u'2', u'3',
      u'\u20AC', u'\u00A3', u'$', u'*', u'0', u'#'}},
    {{u'<', u'>', u'=', u'\u00D7', u'\u00F7', u'+',
      u'\u00A4', u'\u00B0', u'@', u'1', u'2', u'3',
      u' ', u' ', u'&', u'4', u'5', u'6',
      u'\u00A5', u'\u00A2', u'%', u'7', u'8', u'9',
      u'\u20AC', u'\u00A3', u'$', u'*', u'0', u'#'}},
    {{u'\u2020', u'\u009D', u'\u00AA', u'\u00AC', u'\u00BA', u'\u00B1',
      u'\u2021', u'\u0081', u'|', u'\u00B9', u'\u00B2', u'\u00B3',
      u'\u00A0', u'\u00A0', u'\u00A6', u'\u00BC', u'\u00BD', u'\u00BE',
      u'\u00E3', u'\u00F5', u'\u2030', u'\u201A', u'\u00AF', u'\u00B7',
      u'\u00C3', u'\u00D5', u'\u0192', u'\u201E', u'\u00AD', u'\u2026'}},
};

// Panels 25 to 31, left cell then right cell, row by row.
constexpr const char16_t* SymbolPanels[7] = {
    u"-!,?.:'(/)",
    u"1234567890",
    u"\u00E5\u00C5\u00E6\u00C6\u00F8\u00D8\u0153\u0152\u2013\u2014",
    u"\u00A2\u00A9\u00A3\u00AE$\u2122\u00A5\u00B6\u20AC\u00A7",
    u"\u2039\u203A<>\u00AB\u00BB{}[]",
    u"=#*@\u2022&+%|\u00A6",
    u"_\u00A1\u2018\u00BF\u2019;\"\u201C\\\u201D",
};

// Panels 32 to 39, left cell then right cell, row by row.
constexpr BarKinds BarPanels[8] = {
    {{5, 5, 6, 6, 1, 1, 3, 3, 18, 18}},     // LeftAbc
    {{5, 5, 6, 6, 1, 1, 3, 3, 19, 19}},     // Left123
    {{5, 5, 6, 6, 2, 2, 10, 11, 12, 13}},   // LeftAccents
    {{5, 5, 6, 6, 2, 2, 16, 14, 17, 15}},   // LeftArrows
    {{8, 8, 7, 7, 1, 1, 3, 3, 18, 18}},     // RightAbc
    {{8, 8, 7, 7, 1, 1, 3, 3, 19, 19}},     // Right123
    {{8, 8, 7, 7, 2, 2, 11, 10, 13, 12}},   // RightAccents
    {{8, 8, 7, 7, 2, 2, 14, 16, 15, 17}},   // RightArrows
};

constexpr BYTE SidebarAccentKinds[GridRows] = {24, 22, 23, 20, 27};
constexpr BYTE SidebarArrowKinds[GridRows] = {24, 22, 23, 21, 27};

// The build reads the names of this table too (tapora_table_names): the
// generator's outputs, the package and the installer's list follow it.
constexpr const WCHAR* PictureNames[LastPictureId - FirstPictureId + 1] = {
    u"LetterNormal", u"LetterGrave", u"LetterAcute", u"LetterCircum", u"LetterUmlaut",
    u"CapsNormal", u"CapsGrave", u"CapsAcute", u"CapsCircum", u"CapsUmlaut",
    u"NumberCalcul", u"NumberPhone", u"NumberShifted",
    u"SymbolNormal", u"SymbolPunctuation", u"SymbolNumber", u"SymbolGrave", u"SymbolAcute",
    u"SymbolCircum", u"SymbolUmlaut", u"SymbolShifted",
    u"LeftAbc", u"Left123", u"LeftAccents", u"LeftArrows",
    u"RightAbc", u"Right123", u"RightAccents", u"RightArrows",
    u"SidebarAccents", u"LeftSidebarArrows", u"RightSidebarArrows",
    u"AltLS", u"AltRS", u"Backspace", u"Delete", u"DeleteLS", u"DeleteRS",
    u"LetterARing", u"CapsARing", u"LetterOSlash", u"CapsOSlash", u"LetterALigature",
    u"CapsALigature", u"LetterOLigature", u"CapsOLigature", u"LetterATilda", u"CapsATilda",
    u"LetterOTilda", u"CapsOTilda", u"LetterNTilda", u"CapsNTilda",
    u"CustomSlide",
};

// Panels 11 to 42 by family.
constexpr PanelInfo LetterPanelInfo = {MainZone, LetterSpans, LetterInsets};
constexpr PanelInfo NumberPanelInfo = {MainZone, NumberSpans, NumberInsets};
constexpr PanelInfo SymbolPanelInfo = {SymbolZone, SingleCellSpans, SymbolInsets};
constexpr PanelInfo LeftRowsInfo = {LeftZone, BarRowSpans, BarRowInsets};
constexpr PanelInfo LeftSplitInfo = {LeftZone, BarSplitSpans, BarSplitInsets};
constexpr PanelInfo RightRowsInfo = {RightZone, BarRowSpans, BarRowInsets};
constexpr PanelInfo RightSplitInfo = {RightZone, BarSplitSpans, BarSplitInsets};
constexpr PanelInfo SidebarInfo = {SidebarZone, SingleCellSpans, SidebarInsets};

constexpr PanelInfo Panels[LastPanelId - FirstPictureId + 1] = {
    LetterPanelInfo, LetterPanelInfo, LetterPanelInfo, LetterPanelInfo, LetterPanelInfo,
    LetterPanelInfo, LetterPanelInfo, LetterPanelInfo, LetterPanelInfo, LetterPanelInfo,
    NumberPanelInfo, NumberPanelInfo, NumberPanelInfo,
    SymbolPanelInfo, SymbolPanelInfo, SymbolPanelInfo, SymbolPanelInfo,
    SymbolPanelInfo, SymbolPanelInfo, SymbolPanelInfo, SymbolPanelInfo,
    LeftRowsInfo, LeftRowsInfo, LeftSplitInfo, LeftSplitInfo,
    RightRowsInfo, RightRowsInfo, RightSplitInfo, RightSplitInfo,
    SidebarInfo, SidebarInfo, SidebarInfo,
};

// Keys wider than one cell, per span table; every other cell is a key of its own.
struct WideKeys {
    KeySpan keys[5];
    int count;
};
constexpr WideKeys WideKeyTables[5] = {
    {{{0, 2, 1, 2}, {4, 2, 5, 2}}, 2},                                         // letters
    {{{0, 2, 1, 2}}, 1},                                                       // numbers
    {{}, 0},                                                                   // single cells
    {{{0, 0, 1, 0}, {0, 1, 1, 1}, {0, 2, 1, 2}, {0, 3, 1, 3}, {0, 4, 1, 4}}, 5},  // bar rows
    {{{0, 0, 1, 0}, {0, 1, 1, 1}, {0, 2, 1, 2}}, 3},                           // bar split
};

struct SpecialLetterRule {
    WCHAR letter;
    SlideAction action;
    SpecialLetter result;
};
constexpr SpecialLetterRule SpecialLetters[] = {
    {u'A', RingSlashSlide, {u'\u00C5', CapsARing}},
    {u'A', LigatureSlide, {u'\u00C6', CapsALigature}},
    {u'A', TildeSlide, {u'\u00C3', CapsATilda}},
    {u'N', TildeSlide, {u'\u00D1', CapsNTilda}},
    {u'O', RingSlashSlide, {u'\u00D8', CapsOSlash}},
    {u'O', LigatureSlide, {u'\u0152', CapsOLigature}},
    {u'O', TildeSlide, {u'\u00D5', CapsOTilda}},
    {u'a', RingSlashSlide, {u'\u00E5', LetterARing}},
    {u'a', LigatureSlide, {u'\u00E6', LetterALigature}},
    {u'a', TildeSlide, {u'\u00E3', LetterATilda}},
    {u'n', TildeSlide, {u'\u00F1', LetterNTilda}},
    {u'o', RingSlashSlide, {u'\u00F8', LetterOSlash}},
    {u'o', LigatureSlide, {u'\u0153', LetterOLigature}},
    {u'o', TildeSlide, {u'\u00F5', LetterOTilda}},
};

}  // namespace

const WCHAR* PictureName(int id) {
    if (id < FirstPictureId || id > LastPictureId) return nullptr;
    return PictureNames[id - FirstPictureId];
}

const PanelInfo& PanelOf(int panelId) { return Panels[panelId - FirstPictureId]; }

KeySpan SpanOf(SpanTable table, int row, int column) {
    const WideKeys& wide = WideKeyTables[table];
    for (int i = 0; i < wide.count; ++i) {
        const KeySpan& key = wide.keys[i];
        if (row >= key.firstRow && row <= key.lastRow && column >= key.firstColumn &&
            column <= key.lastColumn)
            return key;
    }
    const BYTE r = static_cast<BYTE>(row);
    const BYTE c = static_cast<BYTE>(column);
    return {c, r, c, r};
}

CellInsets InsetsOf(InsetTable table, int row, int column) {
    const BYTE topRowTop = row == 0 ? 2 : 0;
    switch (table) {
    case LetterInsets:
        return {1, topRowTop, BYTE(column == 5 || (row == 2 && column == 4) ? 1 : 0), 1};
    case NumberInsets:
        return {1, topRowTop, BYTE(column == 5 ? 1 : 0), 1};
    case SymbolInsets:
        return {1, topRowTop, BYTE(column == 1 ? 1 : 0), 1};
    case BarRowInsets:
        return {1, topRowTop, 1, BYTE(row == 4 ? 2 : 1)};
    case BarSplitInsets:
        return {BYTE(column == 1 && row >= 3 ? 0 : 1), topRowTop, 1, 1};
    case SidebarInsets:
        return row == 0 ? CellInsets{3, 3, 3, 1} : CellInsets{1, 0, 1, 1};
    }
    return {0, 0, 0, 0};
}

WCHAR PanelCharacter(int panelId, int row, int column) {
    if (panelId >= LetterNormal && panelId <= CapsUmlaut)
        return LetterPanels[panelId - LetterNormal][row * MainColumns + column];
    if (panelId >= NumberCalcul && panelId <= NumberShifted)
        return NumberPanels[panelId - NumberCalcul][row * MainColumns + column];
    if (panelId >= SymbolPunctuation && panelId <= SymbolShifted)
        return SymbolPanels[panelId - SymbolPunctuation][row * 2 + column];
    return 0;
}

KeyKind PanelKind(int panelId, int row, int column) {
    if (panelId >= LeftAbc && panelId <= RightArrows)
        return static_cast<KeyKind>(BarPanels[panelId - LeftAbc][row * 2 + column]);
    if (panelId == SidebarAccents) return static_cast<KeyKind>(SidebarAccentKinds[row]);
    if (panelId == LeftSidebarArrows || panelId == RightSidebarArrows)
        return static_cast<KeyKind>(SidebarArrowKinds[row]);
    return CharacterKey;
}

bool IsLetter(WCHAR unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

SpecialLetter SpecialLetterOf(WCHAR letter, DWORD action) {
    for (const SpecialLetterRule& rule : SpecialLetters) {
        if (rule.letter == letter && rule.action == action) return rule.result;
    }
    return {0, NoPanel};
}

CellContent PanelCell(int panelId, int row, int column, int halfFlag) {
    if (panelId == NoPanel) return {0, CharacterKey};
    if (panelId == SymbolNormal) {
        // "half cells" splits each key along its diagonal into punctuation above
        // and a digit below; the other two settings give one set on taps.
        int source = SymbolPunctuation;
        if (GetSymbols() == 1 || (GetSymbols() == 0 && halfFlag != 1)) source = SymbolNumber;
        return {PanelCharacter(source, row, column), CharacterKey};
    }
    if (panelId <= SymbolShifted) return {PanelCharacter(panelId, row, column), CharacterKey};
    return {0, PanelKind(panelId, row, column)};
}

PictureId SlideFeedbackPicture(int slideCode, DWORD action, DWORD sideBarPosition, const CellContent& tap) {
    const bool left = sideBarPosition == SideBarLeft;
    if (IsLetter(tap.character) && action == CustomTextSlide) return CustomSlide;
    if (tap.character == u' ') return SpaceSlideDeletes(slideCode) ? Delete : Backspace;
    const SpecialLetter special = SpecialLetterOf(tap.character, action);
    if (special.character != 0) return special.picture;
    if (tap.kind == EscapeAltKey) return left ? AltLS : AltRS;
    if (tap.kind == BackspaceDeleteKey) return left ? DeleteLS : DeleteRS;
    return NoPanel;
}

int MainPanel(int numberMode, bool capitals, bool shift, int accentMode, DWORD numbersLayout) {
    if (numberMode == 0) return (capitals ? CapsNormal : LetterNormal) + accentMode;
    if (shift) return NumberShifted;
    return numbersLayout == 1 ? NumberPhone : NumberCalcul;
}

int SymbolPanel(int numberMode, bool shift, int accentMode) {
    if (accentMode != 0) return SymbolGrave + accentMode - 1;
    if (shift) return SymbolShifted;
    return numberMode == 1 ? SymbolPunctuation : SymbolNormal;
}

int WideBarPanel(DWORD sideBarPosition, bool accents) {
    if (sideBarPosition == SideBarLeft) return accents ? LeftAccents : LeftArrows;
    return accents ? RightAccents : RightArrows;
}

int SidebarPanel(DWORD sideBarPosition, bool accents) {
    if (!accents) return SidebarAccents;
    return sideBarPosition == SideBarLeft ? LeftSidebarArrows : RightSidebarArrows;
}

int SwitchBarPanel(DWORD sideBarPosition, bool numbersKey) {
    if (sideBarPosition == SideBarLeft) return numbersKey ? Right123 : RightAbc;
    return numbersKey ? Left123 : LeftAbc;
}
