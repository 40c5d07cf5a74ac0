#include "glossary-editor/glossary_editor.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "platform/device_paths.h"
#include "glossary-editor/entry_checks.h"
#include "glossary-editor/entry_rows.h"
#include "glossary/glossary_file.h"
#include "glossary/glossary_import.h"
#include "platform/message_box.h"
#include "settings/parameters.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/virtual_keys.h"


const MenuItemRecord EditorMenuItems[EditorMenuItemCount] = {
    {u"File", u"New", NewGlossaryCommand},
    {u"File", u"Open", OpenGlossaryCommand},
    {u"File", u"Save As...", SaveGlossaryAsCommand},
    {u"Edit", u"Current entry", EditEntryCommand},
    {u"Edit", u"Add entry", AddEntryCommand},
    {u"Edit", u"Delete entry", DeleteEntryCommand},
    {u"Edit", nullptr, 0},
    {u"Edit", u"Move up", MoveUpCommand},
    {u"Edit", u"Move down", MoveDownCommand},
};

const MenuButtonRecord EditorButtons[EditorButtonCount] = {
    {u"Add", AddEntryCommand, 115},
    {u"Delete", DeleteEntryCommand, 117},
    {u"Move up", MoveUpCommand, 119},
    {u"Move down", MoveDownCommand, 118},
};

const ACCEL EditorKeys[EditorKeyCount] = {
    {FVIRTKEY, VK_DELETE, DeleteEntryCommand},
    {FVIRTKEY, VK_INSERT, AddEntryCommand},
    {FVIRTKEY | FCONTROL, 'N', AddEntryCommand},
    {FVIRTKEY, VK_RETURN, EditEntryCommand},
    {FVIRTKEY, VK_ESCAPE, CloseViewerCommand},
};

namespace {

// Shared by the Add and Edit dialogs below, so a change here alters both. They differ in id, title
// and the field they name: the short form for Add, the expansion for Edit.
const DialogControlRecord EntryControls[] = {
    {1000, DialogControlKind::Label, u"Short", 8, 4, 140, 8, 0, LabelFont},
    {ShortFieldId, DialogControlKind::LineField, nullptr, 8, 13, 140, 18, ShortFormUnits, FieldFont},
    {1001, DialogControlKind::Label, u"Expansion", 8, 36, 140, 8, 0, LabelFont},
    {ExpansionFieldId, DialogControlKind::TextField, nullptr, 8, 46, 140, 54, ExpansionUnits, FieldFont},
};

const DialogControlRecord ProgressControls[] = {
    {1004, DialogControlKind::CentredLabel, u"Loading Glossary ...", 7, 3, 105, 8, 0, LabelFont},
    {ProgressBarId, DialogControlKind::ProgressBar, nullptr, 18, 15, 85, 14, 0, LabelFont},
};

}  // namespace

const DialogTemplateRecord AddEntryDialog = {
    AddDialogId, u"Add shortcut", 0, 0, ShortFieldId, EntryControls, std::size(EntryControls)};
const DialogTemplateRecord EditEntryDialog = {
    EditDialogId, u"Edit shortcut", 0, 0, ExpansionFieldId, EntryControls, std::size(EntryControls)};
const DialogTemplateRecord ProgressDialog = {
    ProgressDialogId, nullptr, 119, 34, 0, ProgressControls, std::size(ProgressControls)};

const WCHAR* const GlossaryFileFilters[GlossaryFileFilterCount] = {u"Glossary Files (*.glo)", u"All Files (*.*)"};
const WCHAR* const GlossaryOpenFilters[GlossaryOpenFilterCount] = {
    u"Glossary Files (*.glo)", u"espanso Match Files (*.yml *.yaml)", u"CSV Files (*.csv)", u"All Files (*.*)"};
const WCHAR* const GlossaryFileExtension = u"glo";
const GlossaryFormatChoice GlossaryFormatChoices[GlossaryFormatChoiceCount] = {
    {GlossaryFormat::ByName, u"By its name"},
    {GlossaryFormat::Glo, u"Glossary file"},
    {GlossaryFormat::Csv, u"CSV file"},
    {GlossaryFormat::Espanso, u"espanso match file"},
};

namespace {

const WCHAR* const NoSelectionText = u"No shortcut is selected";
// The selected row's entry went from the store through another process.
const WCHAR* const GoneText = u"Another program has deleted this shortcut";
// A change the store refused; the glossary is as it was before it.
const WCHAR* const NotWrittenText = u"The glossary cannot be written";

// The editor's process-wide state, touched only on its user-interface thread:
// the view and main window from StartEditor to StopEditor, the fonts from
// CreateEditorFonts to DeleteEditorFonts, and while an Edit dialog is open the
// row and entry it replaces (-1 and 0 for Add).
EditorView* View = nullptr;
HWND EditorWindow = nullptr;
HFONT Fonts[EditorFontCount] = {};
int EditedRow = -1;
EntryId EditedEntry = 0;
// The store's change stamp when the list last read it.
DWORD ListedStamp = 0;

// Needs a view, so it may be called only between StartEditor and StopEditor.
void Tell(const WCHAR* text, const WCHAR* caption) { View->ShowMessage(text, caption, MB_OK); }

// Fills the two "%s" of `format` with `first` and `second`.
std::u16string FillIn(const WCHAR* format, const std::u16string& first, const std::u16string& second) {
    std::u16string text = format;
    const std::u16string* values[2] = {&first, &second};
    std::size_t from = 0;
    for (const std::u16string* value : values) {
        const std::size_t at = text.find(u"%s", from);
        if (at == std::u16string::npos) break;
        text.replace(at, 2, *value);
        // The search goes on behind the inserted text, so a short form that itself holds "%s" is
        // left alone: "%s before %s" with "%s" and "b" gives "%s before b".
        from = at + value->size();
    }
    return text;
}

// The file dialogs start in the glossary folder; it is made in the documents
// folder the first time, so a first Save As can take the proposed name.
void MakeGlossaryFolder() {
    std::error_code ignored;
    // Only the last folder is ever made, and only inside an existing documents folder; an error is
    // passed over without a message.
    if (std::filesystem::is_directory(DocumentsFolder(), ignored))
        std::filesystem::create_directory(Utf16ToUtf8(GlossaryFolder()), ignored);
}

std::u16string CurrentGlossaryFileName() {
    // The array belongs to the caller and must be deleted. Null, when no name is stored, becomes
    // an empty name, for which SaveGlossaryAs proposes the untitled path.
    WCHAR* stored = ReadGlossaryFileName();
    std::u16string name = stored ? stored : u"";
    delete[] stored;
    return name;
}

// The entry dialogs are for typing: the input panel is up while one is open.
void RunTypingDialog(const DialogTemplateRecord& dialog, const std::u16string& shortForm,
                     const std::u16string& expansion) {
    // The panel is lowered as soon as RunEntryDialog returns, and EditShortcut then forgets the
    // edited row, so that call must last until the dialog is closed.
    SHSipPreference(EditorWindow, SIP_UP);
    View->RunEntryDialog(dialog, shortForm, expansion);
    SHSipPreference(EditorWindow, SIP_DOWN);
}

// Fills the list from the store as it is now (under the progress dialog, for
// a list that holds its own rows), selecting nothing.
void ListEntries() {
    ListedStamp = StoreChangeStamp();
    if (View->ShowStoreEntries()) return;
    View->OpenProgress();
    View->RemoveAllRows();
    // One snapshot of the store for the count and the walk, ended however it ends.
    const bool grouped = BeginGlossaryReads();
    // Ten steps of the bar across the whole list, however long.
    const int step = std::max(1, CountEntries() / 10);
    View->ShowList(false);
    WCHAR shortForm[ShortFormBufferUnits];
    WCHAR expansion[ExpansionBufferUnits];
    EntryId id = FirstEntry();
    if (id != 0) {
        ReadEntry(shortForm, expansion);
        View->InsertRow(0, id, shortForm, expansion);
        int row = 1;
        while ((id = NextEntry()) != 0) {
            ReadEntry(shortForm, expansion);
            View->InsertRow(row, id, shortForm, expansion);
            ++row;
            if (row % step == 0 && row / step <= 10) View->StepProgress();
        }
    }
    if (grouped) EndGlossaryReads();
    View->ShowList(true);
    View->CloseProgress();
}

// Lists the entries again; the selected row's entry stays selected where it
// is still stored, else the row of the first entry that sorts at or after
// where it stood (the last row when none does).
void RelistKeepingSelection() {
    const int row = View->SelectedRow();
    const EntryId id = row >= 0 ? View->RowEntry(row) : 0;
    const std::u16string shortForm = row >= 0 ? View->RowText(row, 0) : u"";
    ListEntries();
    const int count = View->RowCount();
    if (row < 0 || count == 0) return;
    int position = PositionOfEntry(id);
    if (position < 0) {
        const EntryId next = FindAtOrAfter(shortForm.c_str());
        position = next != 0 ? PositionOfEntry(next) : count - 1;
    }
    View->SelectRow(std::clamp(position, 0, count - 1));
}

// Whether the store is known to hold no entry `id` now: another process
// deleted it. A store that cannot be read tells nothing; the change that
// follows then fails or not on its own.
bool EntryGone(EntryId id) { return GoToEntry(id) == 0 && LastSeekReachedEnd(); }

// Before an edit or delete of the selected row: false, after telling so and
// listing the store again, when another process has deleted its entry, so
// that a stale identifier is never acted on.
bool SelectedEntryStored(int row, const WCHAR* caption) {
    if (!EntryGone(View->RowEntry(row))) return true;
    Tell(GoneText, caption);
    RelistKeepingSelection();
    View->FocusList();
    return false;
}

void AddShortcut() {
    RunTypingDialog(AddEntryDialog, u"", u"");
    NotifyKeyboard();
    View->FocusList();
}

void EditShortcut() {
    const int row = View->SelectedRow();
    if (row < 0) {
        Tell(NoSelectionText, u"Cannot edit");
    } else if (!SelectedEntryStored(row, u"Cannot edit")) {
        return;
    } else {
        EditedRow = row;
        EditedEntry = View->RowEntry(row);
        std::u16string expansion;
        for (WCHAR unit : View->RowText(row, 1)) {
            expansion += unit;
            if (unit == u'\r') expansion += u'\n';
        }
        RunTypingDialog(EditEntryDialog, View->RowText(row, 0), expansion);
        EditedRow = -1;
        EditedEntry = 0;
    }
    NotifyKeyboard();
    View->FocusList();
}

void DeleteShortcut() {
    const int row = View->SelectedRow();
    if (row < 0) {
        Tell(NoSelectionText, u"Cannot delete");
        return;
    }
    if (!SelectedEntryStored(row, u"Cannot delete")) return;
    if (View->ShowMessage(u"Are you sure you want to delete the selected shortcut", u"Confirm delete", MB_YESNO) !=
        IDYES) {
        return;
    }
    WriteGlossaryModified(1);
    if (!DeleteEntry(View->RowEntry(row))) {
        Tell(NotWrittenText, u"Cannot delete");
        return;
    }
    View->RemoveRow(row);
    View->FocusList();
}

// What differs between moving up and moving down, so that MoveEntry can serve both.
struct MoveRecord {
    int offset;  // the neighbour's row from the selected one
    const WCHAR* atEdge;
    const WCHAR* refusal;  // selected short form first, the neighbour's second
    const WCHAR* caption;
};
constexpr MoveRecord MoveUp = {-1, u"Already at top", u"%s before %s", u"Cannot move up"};
constexpr MoveRecord MoveDown = {1, u"Already at bottom", u"%s after %s", u"Cannot move down"};

// Only entries of the same short form can change places: the store sorts by
// short form, and among equal ones keeps the order that swapping changes.
void MoveEntry(const MoveRecord& move) {
    const int selected = View->SelectedRow();
    if (selected < 0) {
        Tell(NoSelectionText, move.caption);
        return;
    }
    const int neighbour = selected + move.offset;
    // Row 0 moved up gives -1, and row 4 of five moved down gives 5, which equals the row count;
    // both are edges.
    if (neighbour < 0 || neighbour >= View->RowCount()) {
        Tell(move.atEdge, move.caption);
        return;
    }
    const std::u16string selectedShort = View->RowText(selected, 0);
    const std::u16string neighbourShort = View->RowText(neighbour, 0);
    // The refusal states the order that the move would have broken: moving "b" up past "a" is
    // answered with "b before a".
    if (selectedShort != neighbourShort) {
        Tell(FillIn(move.refusal, selectedShort, neighbourShort).c_str(), move.caption);
        return;
    }
    // The entries keep their ids and rows and only trade expansions, so the list needs no row
    // removed or inserted.
    if (!SwapExpansions(View->RowEntry(selected), View->RowEntry(neighbour))) {
        Tell(NotWrittenText, move.caption);
        return;
    }
    // Both texts are read before either is set, or the second row would get its own text back.
    const std::u16string selectedExpansion = View->RowText(selected, 1);
    const std::u16string neighbourExpansion = View->RowText(neighbour, 1);
    View->SetRowText(selected, 1, neighbourExpansion.c_str());
    View->SetRowText(neighbour, 1, selectedExpansion.c_str());
    // The selection follows the moved expansion, so repeating the command carries it further.
    View->SelectRow(neighbour);
}

void MoveShortcutUp() { MoveEntry(MoveUp); }
void MoveShortcutDown() { MoveEntry(MoveDown); }

enum class SaveOutcome { Saved, Cancelled, Failed };

// The flag and the name change only once the file is written, so a file that
// cannot be written never makes unsaved changes look saved.
SaveOutcome SaveGlossaryAs() {
    std::u16string proposed = CurrentGlossaryFileName();
    if (proposed.empty()) proposed = UntitledGlossaryPath();
    MakeGlossaryFolder();
    std::u16string path;
    if (!View->ChooseFileToSave(proposed, path)) return SaveOutcome::Cancelled;
    // On failure the stored name and the modified flag are still those from before the dialog.
    if (!ExportGlossary(path.c_str())) {
        Tell(u"The glossary cannot be written to this file", CannotSaveCaption);
        return SaveOutcome::Failed;
    }
    WriteGlossaryFileName(path.c_str());
    WriteGlossaryModified(0);
    return SaveOutcome::Saved;
}

// Before the glossary is emptied or replaced: false when the user cancels, or
// asked to save and the file could not be written.
bool MayReplaceGlossary() {
    if (ReadGlossaryModified() == 0) return true;
    switch (View->ShowMessage(u"Save changes to current glossary?", ViewerWindowClass, MB_YESNOCANCEL)) {
        case IDYES: return SaveGlossaryAs() != SaveOutcome::Failed;
        case IDNO: return true;
        default: return false;
    }
}

void EmptyGlossary() {
    if (!MayReplaceGlossary()) return;
    View->SetWaitCursor(true);
    const bool emptied = DeleteAllEntries();
    if (emptied) View->RemoveAllRows();
    // Put back before the message, which would otherwise be shown under the wait cursor.
    View->SetWaitCursor(false);
    if (!emptied) {
        Tell(NotWrittenText, u"Cannot empty");
        return;
    }
    // The next Save As then proposes the untitled path rather than the file of the glossary just
    // emptied.
    WriteGlossaryFileName(UntitledGlossaryPath().c_str());
    WriteGlossaryModified(0);
}

// Opening replaces the glossary, never merges. The file is read before the
// store is emptied, so one that cannot be read, or holds no entry, leaves
// everything as it was.
void OpenGlossaryFile() {
    if (!MayReplaceGlossary()) return;
    MakeGlossaryFolder();
    OpenChoice choice;
    if (!View->ChooseFileToOpen(GlossaryFolder(), choice)) return;
    const std::u16string& path = choice.path;
    View->SetWaitCursor(true);
    const ImportResult result = ReplaceGlossary(path.c_str(), choice.format, choice.encoding);
    View->SetWaitCursor(false);
    if (result != ImportResult::Imported) {
        Tell(result == ImportResult::FileNotOpened ? u"The file cannot be read"
             : result == ImportResult::NoEntries   ? u"The file holds no shortcuts"
                                                   : NotWrittenText,
             u"Cannot open");
        return;
    }
    WriteGlossaryFileName(path.c_str());
    WriteGlossaryModified(0);
    ReloadEntryList();
}

// Drops the outcome, since a handler in the command table returns nothing.
void SaveGlossaryFile() { SaveGlossaryAs(); }

struct CommandRecord {
    int command;
    void (*run)();
};
// Each handler takes no arguments, which is why the two moves have wrappers. A command that is not
// listed here makes RunEditorCommand return false.
constexpr CommandRecord Commands[] = {
    {AddEntryCommand, AddShortcut},          {DeleteEntryCommand, DeleteShortcut},
    {EditEntryCommand, EditShortcut},        {MoveUpCommand, MoveShortcutUp},
    {MoveDownCommand, MoveShortcutDown},     {NewGlossaryCommand, EmptyGlossary},
    {OpenGlossaryCommand, OpenGlossaryFile}, {SaveGlossaryAsCommand, SaveGlossaryFile},
};

}  // namespace

// A negative height asks for the height of the characters rather than of the whole cell.
// Multiplying first keeps precision: 9 points at 96 dots give 864 / 72 = 12, so -12, where
// dividing first would give -9.
LONG EditorFontHeight(int points, int dotsPerInch) { return -(points * dotsPerInch / 72); }

void CreateEditorFonts() {
    const int dotsPerInch = GetDeviceCaps(nullptr, LOGPIXELSY);
    for (int role = 0; role < EditorFontCount; ++role) {
        LOGFONTW font = {};
        font.lfHeight = EditorFontHeight(EditorFontPoints[role], dotsPerInch);
        font.lfWeight = FW_BOLD;
        font.lfPitchAndFamily = FF_SWISS;
        // Seven units are the six letters and the closing null.
        std::char_traits<WCHAR>::copy(font.lfFaceName, u"Tahoma", 7);
        Fonts[role] = CreateFontIndirectW(&font);
    }
}

void DeleteEditorFonts() {
    // Taken by reference so that the slot itself is cleared, and EditorFont then gives null rather
    // than a deleted handle.
    for (HFONT& font : Fonts) {
        DeleteObject(font);
        font = nullptr;
    }
}

// Null until CreateEditorFonts has run. The view borrows the handle and must not use it after
// DeleteEditorFonts.
HFONT EditorFont(EditorFontRole role) { return Fonts[role]; }

int DialogUnitsToPixelsX(int units) { return units * 2; }
// Multiplied before dividing to lose less: 18 units give 126 / 4 = 31, not 4 * 7 = 28.
int DialogUnitsToPixelsY(int units) { return units * 7 / 4; }

std::u16string WithGlossaryExtension(const std::u16string& path) {
    const std::size_t nameStart = path.find_last_of(u"/\\") + 1;  // npos + 1 is 0
    // Just the name after the last separator is searched for a dot, so "/a.b/notes" becomes
    // "/a.b/notes.glo". A path ending in a separator has no name to extend and stays as it is, as
    // does "notes.txt".
    if (path.empty() || nameStart == path.size() || path.find(u'.', nameStart) != std::u16string::npos)
        return path;
    return path + u"." + GlossaryFileExtension;
}

std::u16string GlossaryFolder() { return Utf8ToUtf16(DocumentsFolder()) + u"/Tapora Glossaries"; }

std::u16string UntitledGlossaryPath() { return GlossaryFolder() + u"/Untitled"; }

Placement PlacementFromDesktop(const RECT& visibleDesktop, int screenHeight, int menuHeight) {
    // Right and bottom are taken as the last column and row inside the desktop, hence the + 1: 0
    // to 479 is 480 wide.
    Placement placement = {visibleDesktop.left, visibleDesktop.top, visibleDesktop.right - visibleDesktop.left + 1,
                           visibleDesktop.bottom - visibleDesktop.top + 1};
    // Tells whether the menu needs room inside the desktop. On a screen of 640 with a menu of 26,
    // a bottom of 639 leaves no rows below, so 640 becomes 614. A bottom of 559 leaves 80 rows,
    // and the height of 560 stays.
    if (screenHeight - visibleDesktop.bottom - 1 <= menuHeight) placement.height -= menuHeight;
    return placement;
}

Placement EditorPlacement() {
    SIPINFO info = {};
    // The structure's size has to be filled in before the call.
    info.cbSize = sizeof info;
    RECT desktop = {};
    if (SHSipInfo(SPI_GETSIPINFO, 0, &info, 0)) desktop = info.rcVisibleDesktop;
    // Also catches a failed call, which leaves the rectangle all zero.
    if (desktop.right <= desktop.left || desktop.bottom <= desktop.top) {
        // One less than each size, to match the inclusive edges PlacementFromDesktop expects: a
        // screen of 1920 by 1080 gives 0, 0, 479, 639.
        desktop = {0, 0, std::min(GetSystemMetrics(SM_CXSCREEN), HandheldScreenWidth) - 1,
                   std::min(GetSystemMetrics(SM_CYSCREEN), HandheldScreenHeight) - 1};
    }
    return PlacementFromDesktop(desktop, GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CYMENU));
}

void EntryColumnWidths(int listWidth, int borderWidth, int scrollBarWidth, int widths[2]) {
    // A list narrower than its borders and scroll bar gives two columns of zero, never a negative
    // width.
    const int width = std::max(0, listWidth - 2 * borderWidth - scrollBarWidth);
    widths[0] = width / 4;
    // Taking the rest rather than three quarters loses no pixel to rounding: 203 splits into 50
    // and 153.
    widths[1] = width - width / 4;
}

bool BringRunningEditorForward() {
    HWND running = FindWindowW(ViewerWindowClass, ViewerWindowClass);
    if (running == nullptr) return false;
    SetForegroundWindow(running);
    ShowWindow(running, SW_SHOW);
    return true;
}

bool StartEditor(EditorView* view, HWND window) {
    // Set before the store is opened, because Tell shows the memory message through it. On failure
    // both are cleared again, so later commands and reloads do nothing.
    View = view;
    EditorWindow = window;
    SHSipPreference(window, SIP_DOWN);
    if (OpenGlossaryHandle() == GlossaryOutOfMemory) {
        Tell(u"Not enough memory", u"Cannot create glossary");
        View = nullptr;
        EditorWindow = nullptr;
        return false;
    }
    return true;
}

void StopEditor() {
    ClearListedRows();  // they name entries of this glossary
    CloseGlossary();
    View = nullptr;
    EditorWindow = nullptr;
}

bool RunEditorCommand(int command) {
    if (View == nullptr) return false;
    for (const CommandRecord& record : Commands) {
        if (record.command == command) {
            record.run();
            return true;
        }
    }
    return false;
}

void ReloadEntryList() {
    if (View == nullptr) return;
    ListEntries();
    if (View->RowCount() > 0) View->SelectRow(0);
    View->FocusList();
}

void FollowStoreChanges() {
    if (View == nullptr || EditedRow >= 0) return;
    const DWORD stamp = StoreChangeStamp();
    if (stamp == 0 || stamp == ListedStamp) return;
    RelistKeepingSelection();
}

bool SubmitEntry(const std::u16string& shortForm, const std::u16string& expansion) {
    if (const WCHAR* message = EntryCheckMessage(shortForm.c_str(), expansion.c_str())) {
        Tell(message, CannotSaveCaption);
        return false;
    }
    // The entry being edited may have gone meanwhile: replacing it would bring it back.
    if (EditedEntry != 0 && EntryGone(EditedEntry)) {
        Tell(GoneText, CannotSaveCaption);
        return false;
    }
    std::u16string storedShort = shortForm;
    std::u16string storedExpansion = expansion;
    PrepareEntryForSaving(storedShort.data(), storedExpansion.data());
    storedExpansion.resize(std::char_traits<WCHAR>::length(storedExpansion.c_str()));
    // The new entry and the edited one's going are one change, so a store
    // that cannot be written loses nothing; the dialog stays open with the texts.
    const EntryId id = EditedEntry != 0 ? ReplaceEntry(EditedEntry, storedShort.c_str(), storedExpansion.c_str())
                                         : AddEntry(storedShort.c_str(), storedExpansion.c_str());
    if (id == 0) {
        Tell(NotWrittenText, CannotSaveCaption);
        return false;
    }
    if (EditedEntry != 0) {
        View->RemoveRow(EditedRow);
        EditedEntry = 0;
    }
    // Counted from a row the list knows near it, not from the first of millions.
    const int position = ListedPositionOfEntry(storedShort, id);
    if (position >= 0) {
        View->InsertRow(position, id, storedShort.c_str(), storedExpansion.c_str());
        View->SelectRow(position);
    }
    WriteGlossaryModified(1);
    return true;
}

void NotifyKeyboard() {
    HWND inputPanel = FindWindowW(SipWindowClass, nullptr);
    if (inputPanel == nullptr) return;
    // The panel's first child is taken for the keyboard. The message is posted, so the editor does
    // not wait for it to be handled; with no panel or child nothing is sent.
    if (HWND keyboard = GetWindow(inputPanel, GW_CHILD)) PostMessageW(keyboard, WordResetMessage, 0, 0);
}
