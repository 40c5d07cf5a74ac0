#include "customizer/customizer_logic.h"

#include "keyboard/custom_slides.h"
#include "platform/device_paths.h"
#include "glossary/exchange_text.h"
#include "platform/file_system.h"
#include "customizer/keyboard_file.h"
#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/virtual_keys.h"
#include "glossary/expansion_macros.h"
#include "settings/parameters.h"



const FileFilter KeyboardFileFilters[2] = {
    {u"Keyboard Files (*.kbd)", u"*.kbd"},
    {u"All Files (*.*)", u"*.*"},
};
const WCHAR* const KeyboardFileExtension = u"kbd";

const ACCEL CustomizerKeys[CustomizerKeyCount] = {
    {FVIRTKEY, VK_RETURN, EditCommand},
    {FVIRTKEY, VK_ESCAPE, DoneCommand},
};

namespace {

constexpr WCHAR CarriageReturn = u'\r';
constexpr WCHAR LineFeed = u'\n';

const WCHAR* const CustomizerCaption = u"Tapora Customizer";

}  // namespace

bool SlideCodeOfArgument(const char* argument, int& slideCode) {
    long long code = 0;
    if (argument != nullptr && !ParseNumber(argument, 0, SlideCodeCount - 1, code)) return false;
    slideCode = static_cast<int>(code);
    return true;
}

std::u16string CustomizerTitle(int slideCode) {
    return std::u16string(CustomizerWindowClass) + u" (" + SlideDirections[slideCode].abbreviation + u")";
}

bool LookUpCustomizerText(WCHAR letter, int slideCode, std::u16string& text) {
    WCHAR buffer[CustomizerTextUnits];
    if (!IsSlideCode(slideCode) || !LookUpCustomText(letter, slideCode, buffer, CustomizerTextUnits)) return false;
    text = buffer;
    return true;
}

std::vector<SlideRow> ReadSlideRows(int slideCode) {
    std::vector<SlideRow> rows;
    for (int row = 0; row < SlideLetterCount; ++row) {
        SlideRow slideRow = {SlideLetterOfRow(row), {}};
        if (!LookUpCustomizerText(slideRow.letter, slideCode, slideRow.text)) slideRow.text.assign(1, slideRow.letter);
        rows.push_back(slideRow);
    }
    return rows;
}

std::u16string EditorTextOf(const std::u16string& stored) {
    std::u16string shown;
    for (const WCHAR unit : stored) {
        shown += unit;
        if (unit == CarriageReturn) shown += LineFeed;
    }
    return shown;
}

std::u16string CommittedTextOf(const std::u16string& boxText) {
    std::u16string text;
    for (const WCHAR unit : boxText.substr(0, EditorTakenUnits)) {
        if (unit != LineFeed) text += unit;
    }
    ResolveStoredTextReferences(text.data());
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

WindowRect CustomizerRect(const RECT& visibleDesktop, int screenHeight, int menuBarHeight) {
    WindowRect rect = {visibleDesktop.left, visibleDesktop.top, visibleDesktop.right - visibleDesktop.left + 1,
                       visibleDesktop.bottom - visibleDesktop.top + 1};
    if ((screenHeight - 1) - visibleDesktop.bottom <= menuBarHeight) rect.height -= menuBarHeight;
    return rect;
}

int EditorBoxHeight(const WindowRect& rect, int boxTop) {
    const int height = (rect.y + rect.height - 1) - boxTop - 5;
    return height > 0 ? height : 0;
}

ListColumns ListColumnWidths(int listWidth, int borderWidth, int scrollBarWidth) {
    const int inside = listWidth - 2 * borderWidth - scrollBarWidth;
    return {inside / 4, inside - inside / 4};
}

LONG FontHeightOfPoints(int points, int pixelsPerInch) { return -(points * pixelsPerInch / 72); }

std::u16string KeyboardFolderPath() { return Utf8ToUtf16(DocumentsFolder()) + u"\\Tapora Keyboards"; }

std::u16string UntitledKeyboardPath() { return KeyboardFolderPath() + u"\\Untitled"; }

void FillRows(CustomizerSession& session) {
    session.rows = ReadSlideRows(session.slideCode);
    session.ui->ShowRows(session.rows);
}

void CommitEdit(CustomizerSession& session, int row, const EditorBoxes& boxes) {
    if (row < 0 || row >= static_cast<int>(session.rows.size()) || boxes.letter.empty()) return;
    const SlideRow cells = {boxes.letter[0], CommittedTextOf(boxes.text)};
    WriteCustomText(cells.letter, session.slideCode, cells.text.c_str());
    session.rows[row] = cells;
    session.ui->ShowRow(row, cells);
}

void EditSelectedRow(CustomizerSession& session) {
    const int row = session.ui->SelectedRow();
    if (row < 0 || row >= static_cast<int>(session.rows.size())) {
        session.ui->ShowMessage(u"No letter is selected", u"Cannot edit", MB_OK);
        return;
    }
    EditorBoxes boxes = {std::u16string(1, session.rows[row].letter), EditorTextOf(session.rows[row].text)};
    if (session.ui->RunEditor(boxes)) CommitEdit(session, row, boxes);
}

namespace {

// Shows a file dialog in the keyboard folder, made first so that the dialog
// can start there. A path that does not fit the dialog's room is no choice.
bool ChooseKeyboardFile(CustomizerSession& session, FileDialogKind kind, std::u16string& path,
                        TextEncoding& encoding) {
    const std::u16string folder = KeyboardFolderPath();
    CreateDirectoryW(folder.c_str());
    return session.ui->ChooseFile(kind, folder, path, encoding) && !path.empty() &&
           path.size() < static_cast<std::size_t>(KeyboardPathUnits);
}

// Offers a backup before the direction is replaced. False when the user
// cancels; a backup's own outcome does not matter.
bool OfferBackup(CustomizerSession& session) {
    const int answer = session.ui->ShowMessage(u"Backup current customization to file?", CustomizerCaption,
                                               MB_YESNOCANCEL);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) SaveKeyboardFileAs(session);
    return true;
}

}  // namespace

void NewDirection(CustomizerSession& session) {
    if (!OfferBackup(session)) return;
    ResetDirection(session.slideCode);
    FillRows(session);
    session.filePath = UntitledKeyboardPath();
}

void OpenKeyboardFile(CustomizerSession& session) {
    if (!OfferBackup(session)) return;
    std::u16string path;
    TextEncoding encoding = TextEncoding::ByContent;
    if (!ChooseKeyboardFile(session, FileDialogKind::Open, path, encoding)) return;
    if (LoadFileIntoDirection(session.slideCode, path.c_str(), nullptr, encoding) == LoadResult::SlidesNotWritten) {
        session.ui->ShowMessage(u"The customization cannot be written; it is as it was", u"Cannot open", MB_OK);
    } else {
        session.filePath = path;
    }
    FillRows(session);
}

void SaveKeyboardFileAs(CustomizerSession& session) {
    if (session.filePath.empty()) session.filePath = UntitledKeyboardPath();
    std::u16string path = session.filePath;
    TextEncoding unasked = TextEncoding::CodePage;  // the save dialog offers none: files are written in the code page
    if (!ChooseKeyboardFile(session, FileDialogKind::Save, path, unasked)) return;
    session.filePath = path;
    SaveDirectionToFile(session.slideCode, path.c_str());
}
