// The customizer's own rules, apart from any window: the direction it edits,
// its 52 rows, how the editor shows and commits a text, where its window goes,
// and the File commands. The window reaches the user through CustomizerUi.
#pragma once
#include <string>
#include <vector>

#include "glossary/exchange_text.h"
#include "platform/device_constants.h"
#include "platform/win_types.h"
#include "platform/window.h"

// CustomizerWindowClass (device_constants.h) is the main window's class, and
// the first part of its title.

// Main window commands (low word of WM_COMMAND's wParam).
constexpr int DoneCommand = 1;
constexpr int EditCommand = 57;
constexpr int NewCommand = 40024;
constexpr int OpenCommand = 40026;
constexpr int SaveAsCommand = 40027;

// The main window's accelerators, for a physical keyboard: Return edits the
// selected letter's text, Escape closes the window.
constexpr int CustomizerKeyCount = 2;
extern const ACCEL CustomizerKeys[CustomizerKeyCount];

// The slide code that the command line's one argument names, a number as
// every program takes one (decimal, "010" being ten, or hexadecimal after
// 0x); no argument (null) is 0, as an empty command line is on the device.
// False, leaving `slideCode`, for anything but a code 0 to 15.
[[nodiscard]] bool SlideCodeOfArgument(const char* argument, int& slideCode);
// "Tapora Customizer (NE)" for 4 or 12; `slideCode` is 0 to 15.
std::u16string CustomizerTitle(int slideCode);

// One list row: the letter and the text it shows.
struct SlideRow {
    WCHAR letter;
    std::u16string text;  // the stored text, or the letter itself when none is stored
};

// The customizer reads with room for 512 units and the terminator: one unit
// more than the keyboard, so that a text the keyboard ignores still shows.
constexpr int CustomizerTextUnits = 513;
// The stored text of `letter` for `slideCode`; false when none can be read.
[[nodiscard]] bool LookUpCustomizerText(WCHAR letter, int slideCode, std::u16string& text);
// The 52 rows, a to z then A to Z.
std::vector<SlideRow> ReadSlideRows(int slideCode);

// The editor's text box accepts this many units, line breaks counting as CR LF;
// a commit takes one unit fewer, the most the keyboard can read back.
constexpr int EditorTextLimit = 512;
constexpr int EditorTakenUnits = 511;
// A stored text as the editor's box holds it: each CR becomes CR LF.
std::u16string EditorTextOf(const std::u16string& stored);
// What a commit stores of the box's text: its first 511 units, without LFs,
// character references resolved, a line feed that one gives as a line break.
std::u16string CommittedTextOf(const std::u16string& boxText);

// Placement, in pixels. The visible desktop is inclusive, as the input panel
// reports it; the result is the main window's and the editor's rectangle.
struct WindowRect {
    int x, y, width, height;
};
// Takes the menu bar's height off when the visible desktop reaches the menu bar
// at the bottom of the screen.
WindowRect CustomizerRect(const RECT& visibleDesktop, int screenHeight, int menuBarHeight);
// The height that ends the editor's text box 5 pixels above the rectangle's
// last row, for a box whose top is `boxTop` in screen coordinates (never negative).
int EditorBoxHeight(const WindowRect& rect, int boxTop);
// The list's columns: a quarter and the rest of the width left inside the
// borders and the vertical scroll bar.
struct ListColumns {
    int letterWidth;
    int textWidth;
};
ListColumns ListColumnWidths(int listWidth, int borderWidth, int scrollBarWidth);
// A font's LOGFONT height for `points` on a screen of `pixelsPerInch`.
LONG FontHeightOfPoints(int points, int pixelsPerInch);

// Keyboard files: the dialogs' filter pairs, their default extension, the
// folder they start in, and the room of a chosen path (terminator included).
struct FileFilter {
    const WCHAR* description;
    const WCHAR* pattern;
};
extern const FileFilter KeyboardFileFilters[2];  // "Keyboard Files (*.kbd)", "All Files (*.*)"
extern const WCHAR* const KeyboardFileExtension;  // "kbd"
constexpr int KeyboardPathUnits = 1024;
// The documents folder followed by "\Tapora Keyboards", and by "\Untitled".
std::u16string KeyboardFolderPath();
std::u16string UntitledKeyboardPath();

enum class FileDialogKind { Open, Save };

// The text boxes of the editor: the letter (read only) and the text.
struct EditorBoxes {
    std::u16string letter;
    std::u16string text;  // line breaks as CR LF
};

// What the customizer needs of its window.
class CustomizerUi {
public:
    // A message box owned by the main window (or by none); returns the ID answer.
    virtual int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) = 0;
    // The open or save dialog starting in `folder` on `path`; true when the
    // user confirms, with `path` holding the choice. The open dialog offers
    // the TextEncodings too, and sets `encoding` to the one chosen (first
    // ByContent); the save dialog leaves it.
    virtual bool ChooseFile(FileDialogKind kind, const std::u16string& folder, std::u16string& path,
                            TextEncoding& encoding) = 0;
    // Replaces every row of the list.
    virtual void ShowRows(const std::vector<SlideRow>& rows) = 0;
    // Puts new cells into one row, scrolls it into view, selects and focuses it.
    virtual void ShowRow(int row, const SlideRow& cells) = 0;
    // The list's selected row, -1 when none is.
    virtual int SelectedRow() = 0;
    // Runs the editor on `boxes`; true when the user confirms, with `boxes`
    // holding what the boxes hold then.
    virtual bool RunEditor(EditorBoxes& boxes) = 0;

protected:
    ~CustomizerUi() = default;
};

// One running customizer.
struct CustomizerSession {
    int slideCode = 0;           // 0 to 15, fixed for the process
    std::u16string filePath;     // the current keyboard file, empty until New or Save As
    std::vector<SlideRow> rows;  // what the list shows
    CustomizerUi* ui = nullptr;
};

// Reads the rows again and shows them.
void FillRows(CustomizerSession& session);
// Opens the editor on the selected row and commits what it confirms.
void EditSelectedRow(CustomizerSession& session);
// Stores the boxes' text for their letter and shows it in `row`.
void CommitEdit(CustomizerSession& session, int row, const EditorBoxes& boxes);
// The File commands.
void NewDirection(CustomizerSession& session);
void OpenKeyboardFile(CustomizerSession& session);
void SaveKeyboardFileAs(CustomizerSession& session);
