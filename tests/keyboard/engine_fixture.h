// A keyboard engine running in a fresh device root, with a recording host
// callback and a recording drawing surface.
#pragma once
#include <string>
#include <vector>

#include "tests/support/device_fixture.h"
#include "tests/support/key_event_recorder.h"
#include "platform/drawing_surface.h"
#include "platform/input_panel.h"
#include "keyboard/keyboard_grid.h"

// Records every drawing request.
struct RecordingSurface : DrawingSurface {
    std::vector<std::string> calls;  // "draw <name> x y w h sx sy", "invert x y w h"
    std::u16string lines[2];

    bool DrawPicture(const WCHAR* basePath, int x, int y, int width, int height, int srcX, int srcY) override;
    void InvertRect(int x, int y, int width, int height) override;
    void SetLineBoxText(int line, const WCHAR* text) override;
    // Only the drawing calls, without inversions, as "name@x,y".
    std::vector<std::string> Pictures() const;
};

class EngineTest : public DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Restarts the keyboard after settings changes, clearing the records.
    void Restart();

    // The grid cell that shows `unit` on the current main panel, found by
    // content so the letter arrangement may change.
    GridCell CellOf(WCHAR unit) const;
    // The cell of a lowercase letter on the letter panels, wherever the
    // arrangement puts it.
    static GridCell LetterCell(WCHAR letter);
    // The cell's central pixel.
    static void CentreOf(GridCell cell, int& x, int& y);
    // The first cell, in reading order, whose key has kind `kind`.
    GridCell CellOfKind(int kind) const;

    void Tap(GridCell cell);
    // A slide from the cell's centre by (dx, dy) pixels, with moves in between.
    void Slide(GridCell cell, int dx, int dy);
    void TapLetter(WCHAR unit) { Tap(CellOf(unit)); }
    void TapKind(int kind) { Tap(CellOfKind(kind)); }

    // The recorded words since the last call, then forgets them.
    std::string TakeWords();

    KeyEventRecorder callback_;
    RecordingSurface surface_;
};

std::string Utf8(const std::u16string& text);

// Sets the per-direction action of one slide code (memory and registry).
void SetSlideAction(int slideCode, DWORD action);
