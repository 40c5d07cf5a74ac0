#include "tests/keyboard/engine_fixture.h"

#include <cstdio>

#include "glossary/glossary_store.h"
#include "keyboard/key_actions.h"
#include "keyboard/key_output.h"
#include "keyboard/keyboard_zones.h"
#include "keyboard/panel_geometry.h"
#include "keyboard/panel_tables.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "platform/process.h"
#include "keyboard/rendering.h"
#include "platform/text.h"
#include "keyboard/word_tracking.h"

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

void SetSlideAction(int slideCode, DWORD action) {
    DWORD actions[SlideCodeCount];
    for (int code = 0; code < SlideCodeCount; ++code) actions[code] = GetSlideAction(code);
    actions[slideCode] = action;
    SetAllSlideActions(actions);
}


bool RecordingSurface::DrawPicture(const WCHAR* basePath, int x, int y, int width, int height, int srcX,
                                   int srcY) {
    char place[96];
    std::snprintf(place, sizeof place, " %d %d %d %d %d %d", x, y, width, height, srcX, srcY);
    calls.push_back("draw " + Utf8(basePath) + place);
    return true;
}

void RecordingSurface::InvertRect(int x, int y, int width, int height) {
    char place[64];
    std::snprintf(place, sizeof place, "invert %d %d %d %d", x, y, width, height);
    calls.push_back(place);
}

void RecordingSurface::SetLineBoxText(int line, const WCHAR* text) { lines[line] = text; }

std::vector<std::string> RecordingSurface::Pictures() const {
    std::vector<std::string> pictures;
    for (const std::string& call : calls) {
        if (call.rfind("draw ", 0) != 0) continue;
        // "draw \windows\Tapora\Image\Name x y ..." -> "Name@x,y"
        const size_t nameStart = call.rfind('\\') + 1;
        const size_t nameEnd = call.find(' ', nameStart);
        int x = 0, y = 0;
        std::sscanf(call.c_str() + nameEnd, " %d %d", &x, &y);
        pictures.push_back(call.substr(nameStart, nameEnd - nameStart) + "@" + std::to_string(x) + "," +
                           std::to_string(y));
    }
    return pictures;
}

void EngineTest::SetUp() {
    DeviceTest::SetUp();
    ReadAllOptions();
    SetDrawingSurface(&surface_);
    SetKeyCallback(&callback_);
    StartKeyboardInput();
    OpenGlossary();
    ResetWord();
    TakeWords();
    surface_.calls.clear();
}

void EngineTest::TearDown() {
    SetKeyCallback(nullptr);
    CloseGlossary();
    StopKeyboard();
    SetDrawingSurface(nullptr);
    SetProcessStartObserver(nullptr);
    SetSipShowHandler(nullptr);
    DeviceTest::TearDown();
}

void EngineTest::Restart() {
    StopKeyboard();
    StartKeyboardInput();
    TakeWords();
    surface_.calls.clear();
}

void EngineTest::CentreOf(GridCell cell, int& x, int& y) {
    const PixelSpan columns = ColumnSpan(cell.column);
    const PixelSpan rows = RowSpan(cell.row);
    x = (columns.first + columns.last) / 2;
    y = (rows.first + rows.last) / 2;
}

GridCell EngineTest::CellOf(WCHAR unit) const {
    // MainZone first: digits also stand on the symbol keys.
    for (bool main : {true, false}) {
        for (int row = 0; row < GridRows; ++row) {
            for (int column = 0; column < GridColumns; ++column) {
                if (IsInZone(MainZone, BYTE(row), BYTE(column)) != main) continue;
                int x, y;
                CentreOf({BYTE(row), BYTE(column)}, x, y);
                const CellContent content = EvaluateCell(row, column, -1, HalfFlag(x, y));
                if (content.kind == 0 && content.character == unit) return {BYTE(row), BYTE(column)};
            }
        }
    }
    ADD_FAILURE() << "no cell shows U+" << std::hex << unsigned(unit);
    return {NoCell, NoCell};
}

GridCell EngineTest::LetterCell(WCHAR letter) {
    for (int cell = 0; cell < 30; ++cell) {
        if (LetterArrangement[cell] == letter)
            return {BYTE(cell / 6), BYTE(ZoneFirstCell(MainZone).column + cell % 6)};
    }
    ADD_FAILURE() << "no letter " << char(letter);
    return {NoCell, NoCell};
}

GridCell EngineTest::CellOfKind(int kind) const {
    for (int row = 0; row < GridRows; ++row) {
        for (int column = 0; column < GridColumns; ++column) {
            if (EvaluateCell(row, column, -1, 0).kind == kind) return {BYTE(row), BYTE(column)};
        }
    }
    ADD_FAILURE() << "no key of kind " << kind;
    return {NoCell, NoCell};
}

void EngineTest::Tap(GridCell cell) {
    int x, y;
    CentreOf(cell, x, y);
    PenDown(x, y);
    PenUp(x, y);
}

void EngineTest::Slide(GridCell cell, int dx, int dy) {
    int x, y;
    CentreOf(cell, x, y);
    PenDown(x, y);
    PenMove(x + dx / 2, y + dy / 2);
    PenMove(x + dx, y + dy);
    PenUp(x + dx, y + dy);
}

std::string EngineTest::TakeWords() {
    std::string words = callback_.Words();
    callback_.events.clear();
    return words;
}
