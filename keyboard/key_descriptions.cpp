#include "keyboard/key_descriptions.h"

#include <algorithm>

#include "keyboard/key_actions.h"
#include "keyboard/keyboard_zones.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "keyboard/rendering.h"

namespace {

// What a key that does not type a character is called, and what its slide does
// when that is something else.
struct KindName {
    KeyKind kind;
    const char16_t* name;
    const char16_t* slideName;  // null: slides do nothing a tap does not
};
constexpr KindName KindNames[] = {
    {CapsLockKey, u"Caps Lock", nullptr},
    {ShiftKey, u"Shift", nullptr},
    {CtrlKey, u"Ctrl", nullptr},
    {EscapeAltKey, u"Escape", u"Alt"},
    {TabKey, u"Tab", nullptr},
    {EnterKey, u"Enter", nullptr},
    {BackspaceDeleteKey, u"Backspace", u"Delete"},
    {GraveKey, u"Grave accent", nullptr},
    {AcuteKey, u"Acute accent", nullptr},
    {CircumflexKey, u"Circumflex accent", nullptr},
    {UmlautKey, u"Umlaut", nullptr},
    {LeftArrowKey, u"Left", nullptr},
    {RightArrowKey, u"Right", nullptr},
    {HomeUpKey, u"Home", nullptr},
    {EndDownKey, u"End", nullptr},
    {LettersKey, u"Letters", nullptr},
    {NumbersKey, u"Numbers", nullptr},
    {ShowAccentsKey, u"Accents", nullptr},
    {ShowArrowsKey, u"Arrows", nullptr},
    {GlossaryEditorKey, u"Glossary editor", nullptr},
    {ExpandKey, u"Expand", nullptr},
    {HideKeyboardKey, u"Hide keyboard", nullptr},
    {MenuKey, u"Menu", nullptr},
};

// Characters that show nothing of their own are read by name.
struct CharacterName {
    WCHAR character;
    const char16_t* name;
};
constexpr CharacterName CharacterNames[] = {
    {u' ', u"Space"},
    {u'\u00A0', u"No-break space"},
    {u'\u00AD', u"Soft hyphen"},
};

const KindName* NameOfKind(KeyKind kind) {
    for (const KindName& entry : KindNames) {
        if (entry.kind == kind) return &entry;
    }
    return nullptr;
}

std::u16string NameOfCharacter(WCHAR character) {
    for (const CharacterName& entry : CharacterNames) {
        if (entry.character == character) return entry.name;
    }
    return std::u16string(1, character);
}

// Whether the latching key `kind` is on now (the slide of Escape/Alt is Alt).
bool IsOn(KeyKind kind, bool slide) {
    const KeyboardModes& modes = CurrentModes();
    switch (kind) {
        case CapsLockKey: return modes.capsLock;
        case ShiftKey: return modes.shift;
        case CtrlKey: return modes.ctrl;
        case EscapeAltKey: return slide && modes.alt;
        case GraveKey:
        case AcuteKey:
        case CircumflexKey:
        case UmlautKey: return modes.accentMode == kind - GraveKey + 1;
        default: return false;
    }
}

bool Latches(KeyKind kind, bool slide) {
    switch (kind) {
        case CapsLockKey:
        case ShiftKey:
        case CtrlKey:
        case GraveKey:
        case AcuteKey:
        case CircumflexKey:
        case UmlautKey: return true;
        case EscapeAltKey: return slide;
        default: return false;
    }
}

// The entries of the key pressed at (x, y) of grid cell (row, column).
void Describe(const PixelRect& rect, int row, int column, int x, int y, std::vector<KeyDescription>& keys) {
    const CellContent tap = EvaluateCell(row, column, TapCode, HalfFlag(x, y));
    if (tap.kind == CharacterKey) {
        if (tap.character != 0) keys.push_back({NameOfCharacter(tap.character), KeyRole::Button, false, rect, x, y, x});
        return;
    }
    const KindName* named = NameOfKind(tap.kind);
    if (named == nullptr) return;
    keys.push_back({named->name, Latches(tap.kind, false) ? KeyRole::Toggle : KeyRole::Button,
                    IsOn(tap.kind, false), rect, x, y, x});
    if (named->slideName == nullptr) return;
    const int slide = static_cast<int>(GetShortSlideDistance());
    keys.push_back({named->slideName, Latches(tap.kind, true) ? KeyRole::Toggle : KeyRole::Button,
                    IsOn(tap.kind, true), rect, x, y, x + slide});
}

}  // namespace

std::vector<KeyDescription> DescribeKeys() {
    std::vector<KeyDescription> keys;
    for (int id = 0; id < ZoneCount; ++id) {
        const ZoneId zone = static_cast<ZoneId>(id);
        const Zone& record = ZoneRecord(zone);
        for (int row = 0; row < record.rows; ++row) {
            for (int column = 0; column < record.columns; ++column) {
                const ZoneCell cell = {zone, row, column};
                const KeySpan span = KeySpanAt(cell);
                if (span.firstRow != row || span.firstColumn != column) continue;  // not the key's first cell
                const int gridRow = record.firstRow + row;
                const int gridColumn = record.firstColumn + column;
                const PixelSpan across = ColumnSpan(gridColumn);
                const PixelSpan down = RowSpan(gridRow);
                const int width = across.last - across.first + 1;
                const int height = down.last - down.first + 1;
                // Points in the cell's upper-left and lower-right halves.
                const int upperX = across.first + width / 4, upperY = down.first + height / 4;
                const int lowerX = across.first + 3 * width / 4, lowerY = down.last - height / 4;
                const WCHAR upper = EvaluateCell(gridRow, gridColumn, TapCode, HalfFlag(upperX, upperY)).character;
                const WCHAR lower = EvaluateCell(gridRow, gridColumn, TapCode, HalfFlag(lowerX, lowerY)).character;
                const PixelRect rect = KeyRect(cell);
                if (upper != lower && upper != 0 && lower != 0) {
                    Describe(rect, gridRow, gridColumn, upperX, upperY, keys);
                    Describe(rect, gridRow, gridColumn, lowerX, lowerY, keys);
                } else {
                    Describe(rect, gridRow, gridColumn, across.first + width / 2, down.first + height / 2, keys);
                }
            }
        }
    }
    std::stable_sort(keys.begin(), keys.end(), [](const KeyDescription& a, const KeyDescription& b) {
        return a.rect.y != b.rect.y ? a.rect.y < b.rect.y : a.rect.x < b.rect.x;
    });
    return keys;
}
