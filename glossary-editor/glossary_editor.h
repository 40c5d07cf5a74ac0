// The glossary editor's commands, without windows: every check, text and step
// of the main window's commands and of its Add and Edit dialogs, acting on the
// glossary store and on the user interface through EditorView. The Qt window
// (viewer_window.cpp) builds its menus, dialogs and list from the tables here
// and calls these operations; tests drive them through a recording view.
// One editor per process, on its user-interface thread.
#pragma once
#include <string>

#include "glossary/exchange_text.h"
#include "glossary/glossary_import.h"
#include "glossary/glossary_store.h"
#include "settings/parameters.h"
#include "platform/device_constants.h"
#include "platform/win_types.h"
#include "platform/window.h"

// ViewerWindowClass (device_constants.h) is the main window's class and title,
// by which a second start finds it.

// Command ids of the menus, the buttons and the title-bar OK button.
constexpr int CloseViewerCommand = 1;
constexpr int AddEntryCommand = 55;
constexpr int DeleteEntryCommand = 56;
constexpr int EditEntryCommand = 57;
constexpr int MoveUpCommand = 58;
constexpr int MoveDownCommand = 59;
constexpr int NewGlossaryCommand = 40024;
constexpr int OpenGlossaryCommand = 40026;
constexpr int SaveGlossaryAsCommand = 40027;

// Posted by the main window to itself: reload the list under the progress dialog.
constexpr UINT ReloadListMessage = WM_USER + 1;

// The menu bar: items of the "File" and "Edit" menus (text null: a separator),
// then the buttons with their tooltips and bitmap resources.
struct MenuItemRecord {
    const WCHAR* menu;
    const WCHAR* text;
    int command;  // 0 for a separator
};
constexpr int EditorMenuItemCount = 9;
extern const MenuItemRecord EditorMenuItems[EditorMenuItemCount];

struct MenuButtonRecord {
    const WCHAR* tooltip;
    int command;
    int bitmap;  // resource id of its 16 x 16 image
};
constexpr int EditorButtonCount = 4;
extern const MenuButtonRecord EditorButtons[EditorButtonCount];

// The main window's accelerators, for a physical keyboard: Delete deletes,
// Insert and Ctrl+N add, Return edits the selected entry, Escape closes.
constexpr int EditorKeyCount = 5;
extern const ACCEL EditorKeys[EditorKeyCount];

// The three fonts, all "Tahoma" bold: labels and progress text, the list, the
// two entry fields. Created at start, deleted at exit.
enum EditorFontRole { LabelFont, ListFont, FieldFont, EditorFontCount };
constexpr int EditorFontPoints[EditorFontCount] = {8, 9, 12};
// Negative: a character height in pixels, for `points` at `dotsPerInch`.
LONG EditorFontHeight(int points, int dotsPerInch);
void CreateEditorFonts();
void DeleteEditorFonts();
HFONT EditorFont(EditorFontRole role);

// Dialog templates, in dialog units.
enum class DialogControlKind { Label, CentredLabel, LineField, TextField, ProgressBar };
struct DialogControlRecord {
    int id;
    DialogControlKind kind;
    const WCHAR* text;  // labels only
    int x, y, width, height;
    int limit;  // fields: the most units the user can type; else 0
    EditorFontRole font;
};
struct DialogTemplateRecord {
    int id;
    const WCHAR* title;  // null: no caption
    int width, height;   // the progress dialog's; the entry dialogs take the editor's placement
    int focusId;         // the control that gets the focus on opening; 0 none
    const DialogControlRecord* controls;
    int controlCount;
};
constexpr int AddDialogId = 104;
constexpr int EditDialogId = 111;
constexpr int ProgressDialogId = 110;
constexpr int ShortFieldId = 1002;
constexpr int ExpansionFieldId = 1003;
constexpr int ProgressBarId = 1005;
extern const DialogTemplateRecord AddEntryDialog;
extern const DialogTemplateRecord EditEntryDialog;
extern const DialogTemplateRecord ProgressDialog;
// Dialog units to pixels: 2 per unit across, 1.75 down.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
// The entry dialogs' expansion field reaches down to this many pixels above
// the dialog's bottom edge.
constexpr int ExpansionFieldBottomGap = 6;

// The file dialogs: the filters (each name shows its pattern in brackets) and
// the default extension. Save As writes glossary files only; Open also offers
// the files of other text expanders that it reads.
constexpr int GlossaryFileFilterCount = 2;
extern const WCHAR* const GlossaryFileFilters[GlossaryFileFilterCount];
constexpr int GlossaryOpenFilterCount = 4;
extern const WCHAR* const GlossaryOpenFilters[GlossaryOpenFilterCount];
extern const WCHAR* const GlossaryFileExtension;  // "glo"
// Beside the file, the open dialog offers how to read it: the format (first
// as the file's name says) and the encoding (TextEncodings, first as the
// file's bytes say).
struct GlossaryFormatChoice {
    GlossaryFormat format;
    const WCHAR* label;
};
constexpr int GlossaryFormatChoiceCount = 4;
extern const GlossaryFormatChoice GlossaryFormatChoices[GlossaryFormatChoiceCount];
struct OpenChoice {
    std::u16string path;
    GlossaryFormat format = GlossaryFormat::ByName;
    TextEncoding encoding = TextEncoding::ByContent;
};
// `path` with "." and the default extension appended when its file name has
// no extension, as the file dialogs complete a typed name.
std::u16string WithGlossaryExtension(const std::u16string& path);
// The documents folder's "Tapora Glossaries", and the name proposed when no
// glossary file has been used yet: that folder's "Untitled".
std::u16string GlossaryFolder();
std::u16string UntitledGlossaryPath();

// Where the main window and the entry dialogs go: the visible desktop that the
// input panel reports, less the menu bar's height when the desktop reaches
// down to the menu bar.
struct Placement {
    int x, y, width, height;
};
Placement PlacementFromDesktop(const RECT& visibleDesktop, int screenHeight, int menuHeight);
// The placement for now. Without a running input-panel host the visible
// desktop is the screen, at most the handheld's 480 by 640 pixels.
Placement EditorPlacement();
// Column widths of the list ("Short" a quarter, "Expansion" the rest) for a
// list `listWidth` wide with borders and a vertical scroll bar of these widths.
void EntryColumnWidths(int listWidth, int borderWidth, int scrollBarWidth, int widths[2]);

// What the editor needs of its user interface: message boxes, file dialogs,
// the entry dialogs, the progress dialog, the wait cursor and the rows of the
// list. Row i of the list shows the entry at position i of the store; its data
// word is the entry's id. Column 0 is the short form, 1 the expansion as stored.
struct EditorView {
    // A message box over the editor, as MessageBoxW; returns its answer.
    virtual int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) = 0;
    // The open-file dialog starting in `folder` with an empty name, with
    // GlossaryOpenFilters and the format and encoding choices, and the
    // save-file dialog starting on `proposed`, with GlossaryFileFilters: true
    // with the chosen path (and how to read it), false when cancelled.
    virtual bool ChooseFileToOpen(const std::u16string& folder, OpenChoice& choice) = 0;
    virtual bool ChooseFileToSave(const std::u16string& proposed, std::u16string& path) = 0;
    // Runs the Add or Edit dialog, its fields filled with these texts (line
    // breaks of the expansion field as carriage return and line feed). Its OK
    // calls SubmitEntry and closes it when that gives true; Cancel closes it.
    virtual void RunEntryDialog(const DialogTemplateRecord& dialog, const std::u16string& shortForm,
                                const std::u16string& expansion) = 0;
    virtual void SetWaitCursor(bool waiting) = 0;
    // The progress dialog: open, advance the bar by one step, close.
    virtual void OpenProgress() = 0;
    virtual void StepProgress() = 0;
    virtual void CloseProgress() = 0;

    // A list that reads its rows from the store as it shows them
    // (entry_rows.h) lists the store's entries now, every row at once, and
    // returns true; one that holds rows of its own returns false, and is
    // filled row by row under the progress dialog.
    virtual bool ShowStoreEntries() { return false; }
    virtual int RowCount() = 0;
    virtual int SelectedRow() = 0;  // -1 when none
    virtual EntryId RowEntry(int row) = 0;
    virtual std::u16string RowText(int row, int column) = 0;
    virtual void InsertRow(int row, EntryId id, const WCHAR* shortForm, const WCHAR* expansion) = 0;
    virtual void SetRowText(int row, int column, const WCHAR* text) = 0;
    // Removes a row and leaves no row selected.
    virtual void RemoveRow(int row) = 0;
    virtual void RemoveAllRows() = 0;
    // Selects and focuses the row and scrolls it into view.
    virtual void SelectRow(int row) = 0;
    virtual void ShowList(bool shown) = 0;
    virtual void FocusList() = 0;

protected:
    ~EditorView() = default;
};

// A second start: when a main window exists already, in this process or
// another, brings it to the foreground, shows it and returns true.
bool BringRunningEditorForward();

// The main window's creation: lowers the input panel and opens the glossary.
// On lack of memory shows "Not enough memory" and returns false: the editor
// ends. Any other failure leaves the list empty, silently.
[[nodiscard]] bool StartEditor(EditorView* view, HWND window);
// The main window's destruction: closes the glossary and lets the view go.
void StopEditor();

// Runs a command of the main window (AddEntryCommand ... SaveGlossaryAsCommand);
// false for any other id.
bool RunEditorCommand(int command);

// Fills the list from the store (under the progress dialog, for a list that
// holds its own rows), selects the first row and focuses the list.
void ReloadEntryList();

// Called when the main window is activated and now and then while it is shown:
// when another process (the keyboard host's sync, the tapora command) has
// changed the store since the list was read, lists the entries again, the
// selection kept on its entry where that is still stored, else moved to the
// row that now stands where it stood. Not while a dialog is open.
void FollowStoreChanges();

// The OK of an open Add or Edit dialog, with the fields' texts: false, after
// telling why, when the entry cannot be saved (the dialog stays open); else
// the entry is stored (an edited entry replaced), its row inserted where the
// store placed it and selected, and true.
[[nodiscard]] bool SubmitEntry(const std::u16string& shortForm, const std::u16string& expansion);

// Tells a running keyboard to forget its current word: posts WordResetMessage
// to the first child of the input-panel window. Nothing without a host.
void NotifyKeyboard();
