#include "customizer/customizer_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>

#include "customizer/customizer_logic.h"
#include "platform/device_paths.h"
#include "platform/message_box.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"

using namespace Qt::StringLiterals;

namespace {

// The one customizer of this process; user-interface thread only. The
// widgets live in the main window's widget and are forgotten when it goes.
CustomizerSession Session;
HWND MainWindow = nullptr;
QPointer<QTreeWidget> SlideList;
QPointer<QMenuBar> MenuBar;
QPointer<QDialog> OpenEditor;  // while the editor is up

struct CustomizerFonts {
    HFONT labels = nullptr;  // 8 points: the editor's labels
    HFONT list = nullptr;    // 9 points
    HFONT boxes = nullptr;   // 12 points: the editor's text boxes
} Fonts;

HFONT MakeFont(int points) {
    LOGFONTW font{};
    font.lfHeight = FontHeightOfPoints(points, GetDeviceCaps(nullptr, LOGPIXELSY));
    font.lfWeight = FW_BOLD;
    font.lfPitchAndFamily = FF_SWISS;
    std::char_traits<char16_t>::copy(font.lfFaceName, u"Tahoma", 7);
    return CreateFontIndirectW(&font);
}

void UseFont(QWidget* widget, HFONT font) {
    if (const QFont* qtFont = FontOfObject(font)) widget->setFont(*qtFont);
}

QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }

// The editor's box text in the edit-control form (CR LF line breaks) and back.
QString ToBoxText(const std::u16string& text) { return ToQString(text).replace(u"\r\n"_s, u"\n"_s); }

std::u16string FromBoxText(const QPlainTextEdit* box) {
    QString text = box->document()->toRawText();
    QString converted;
    for (const QChar unit : text) {
        if (unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator)
            converted += u"\r\n"_s;
        else
            converted += unit;
    }
    return converted.toStdU16String();
}

// The box's length as an edit control counts it: a line break is CR LF.
int BoxUnits(const QPlainTextEdit* box) {
    const QTextDocument* document = box->document();
    return (document->characterCount() - 1) + (document->blockCount() - 1);
}

// Refuses what typing or pasting would put beyond `limit` units. Text already
// in the box when the limit is set may exceed it, as in an edit control.
void LimitBoxText(QPlainTextEdit* box, int limit) {
    auto before = std::make_shared<int>(BoxUnits(box));
    QObject::connect(box->document(), &QTextDocument::contentsChange, box,
                     [box, limit, before](int position, int, int added) {
                         QTextDocument* document = box->document();
                         int excess = BoxUnits(box) - std::max(limit, *before);
                         if (excess > 0 && added > 0) {
                             const int end = position + added;
                             int start = end;
                             while (excess > 0 && start > position) {
                                 --start;
                                 excess -= document->characterAt(start) == QChar::ParagraphSeparator ? 2 : 1;
                             }
                             QTextCursor cursor(document);
                             cursor.setPosition(start);
                             cursor.setPosition(end, QTextCursor::KeepAnchor);
                             cursor.removeSelectedText();
                         }
                         *before = BoxUnits(box);
                     });
}

// The visible desktop as the input panel reports it; without an input panel,
// the screen's free area.
WindowRect CurrentRect() {
    SIPINFO info{};
    info.cbSize = sizeof info;
    RECT desktop;
    if (SHSipInfo(SPI_GETSIPINFO, 0, &info, 0)) {
        desktop = info.rcVisibleDesktop;
    } else {
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        desktop = {free.left(), free.top(), free.right(), free.bottom()};
    }
    return CustomizerRect(desktop, GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CYMENU));
}

// The list fills the window above the menu bar, which stands in for the
// shell's along the bottom edge.
void LayOutClientArea() {
    if (!SlideList || !MenuBar) return;
    const QSize client = WindowWidget(MainWindow)->size();
    const int menuHeight = std::max(GetSystemMetrics(SM_CYMENU), MenuBar->sizeHint().height());
    SlideList->setGeometry(0, 0, client.width(), std::max(client.height() - menuHeight, 0));
    MenuBar->setGeometry(0, client.height() - menuHeight, client.width(), menuHeight);
}

// On the handheld the window fills the visible desktop; on the desktop it
// keeps the size the user gives it.
void LayOutMainWindow() {
    if (!SlideList) return;
    if (OnHandheldScreen()) {
        const WindowRect rect = CurrentRect();
        SetWindowPos(MainWindow, HWND_TOP, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER);
    }
    LayOutClientArea();
}

// On the handheld the editor takes the main window's rectangle and its text
// box reaches down to just above the visible area's last row. On the desktop
// it opens at the main window's size and the box takes what the dialog's
// size leaves.
void LayOutEditor(QDialog* editor) {
    if (!OnHandheldScreen()) return;
    const WindowRect rect = CurrentRect();
    editor->setGeometry(rect.x, rect.y, rect.width, rect.height);
    auto* box = editor->findChild<QPlainTextEdit*>(QString::number(EditorTextBoxId));
    box->setMinimumHeight(0);
    box->setMaximumHeight(QWIDGETSIZE_MAX);
    editor->layout()->activate();
    const int boxTop = rect.y + box->mapTo(editor, QPoint(0, 0)).y();
    box->setFixedHeight(EditorBoxHeight(rect, boxTop));
    editor->layout()->activate();
}

// Dialog 111: "Letter" and its read-only box on the first row with the ok and
// cancel buttons (the caption's ok button on the device), then "Custom slide"
// and the text box, which takes Return and scrolls vertically.
QDialog* MakeEditor(const EditorBoxes& boxes) {
    auto* editor = new QDialog(WindowWidget(MainWindow));
    editor->setObjectName(QString::number(EditorDialogId));
    editor->setWindowTitle(u"Edit custom slide"_s);

    auto* letterLabel = new QLabel(u"Letter"_s, editor);
    letterLabel->setObjectName(QString::number(EditorLetterLabelId));
    auto* letterBox = new QLineEdit(editor);
    letterBox->setObjectName(QString::number(EditorLetterBoxId));
    letterBox->setReadOnly(true);
    auto* textLabel = new QLabel(u"Custom slide"_s, editor);
    textLabel->setObjectName(QString::number(EditorTextLabelId));
    auto* textBox = new QPlainTextEdit(editor);
    textBox->setObjectName(QString::number(EditorTextBoxId));
    textBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBox->setTabChangesFocus(true);
    auto* ok = new QPushButton(u"OK"_s, editor);
    auto* cancel = new QPushButton(u"Cancel"_s, editor);
    letterLabel->setBuddy(letterBox);
    textLabel->setBuddy(textBox);
    QObject::connect(ok, &QPushButton::clicked, editor, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, editor, &QDialog::reject);

    UseFont(letterLabel, Fonts.labels);
    UseFont(textLabel, Fonts.labels);
    UseFont(letterBox, Fonts.boxes);
    UseFont(textBox, Fonts.boxes);
    letterBox->setFixedWidth(letterBox->fontMetrics().horizontalAdvance(u"WW"_s) + 12);
    // Narrow enough for a screen 240 pixels wide.
    for (QPushButton* button : {ok, cancel}) {
        button->setAutoDefault(false);
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
    }
    ok->setDefault(true);  // Enter outside the text box commits, as the caption's ok does

    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(letterLabel);
    firstRow->addWidget(letterBox);
    firstRow->addStretch(1);
    firstRow->addWidget(ok);
    firstRow->addWidget(cancel);
    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(firstRow);
    layout->addWidget(textLabel);
    const bool handheld = OnHandheldScreen();
    layout->addWidget(textBox, handheld ? 0 : 1);
    if (handheld) layout->addStretch(1);

    letterBox->setText(ToQString(boxes.letter));
    textBox->setPlainText(ToBoxText(boxes.text));
    LimitBoxText(textBox, EditorTextLimit);
    textBox->moveCursor(QTextCursor::End);
    if (!handheld) editor->resize(WindowWidget(MainWindow)->size());
    LayOutEditor(editor);
    textBox->setFocus();
    return editor;
}

// A modal Qt dialog of the main window: asks the answer source first, is
// dismissed (cancelled) when nobody can answer it, and counts as cancelled
// when the main window went while it was up.
int RunModal(QDialog* dialog, int resourceId) {
    const ModalRequest request = {ModalKind::Dialog, MainWindow, nullptr, nullptr, 0, resourceId, nullptr};
    int answer = AskModalAnswerSource(request);
    if (answer == ModalNotAnswered) {
        answer = HasInteractiveDisplay() && dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    return IsWindow(MainWindow) ? answer : IDCANCEL;
}

QString LinuxPathOf(const std::u16string& path) {
    std::string linuxPath;
    return ResolveDevicePath(path.c_str(), linuxPath) ? QString::fromStdString(linuxPath) : QString();
}

// A cell shows each line break of its text as the pilcrow sign, as the
// keyboard files write it, so that a text of two lines reads as such.
class SlideTextDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return QStyledItemDelegate::displayText(value, locale).replace(u'\r', QChar(0x00B6));
    }
};

class QtCustomizerUi final : public CustomizerUi {
public:
    int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) override {
        return MessageBoxW(IsWindow(MainWindow) ? MainWindow : nullptr, text, caption, type);
    }

    bool ChooseFile(FileDialogKind kind, const std::u16string& folder, std::u16string& path,
                    TextEncoding& encoding) override {
        if (!HasInteractiveDisplay()) return false;
        QPointer<QFileDialog> dialog = new QFileDialog(WindowWidget(MainWindow));
        dialog->setAcceptMode(kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // The open dialog does not require the file itself to exist.
        dialog->setFileMode(QFileDialog::AnyFile);
        QStringList filters;
        for (const FileFilter& filter : KeyboardFileFilters) filters << QString::fromUtf16(filter.description);
        dialog->setNameFilters(filters);
        dialog->setDefaultSuffix(QString::fromUtf16(KeyboardFileExtension));
        dialog->setDirectory(LinuxPathOf(folder));
        if (!path.empty()) dialog->selectFile(LinuxPathOf(path));
        dialog->setViewMode(QFileDialog::List);
        QPointer<QComboBox> encodings;
        if (kind == FileDialogKind::Open) {
            QStringList labels;
            for (const TextEncodingRecord& record : TextEncodings) labels << QString::fromUtf16(record.label);
            encodings = AddFileDialogChoice(*dialog, QStringLiteral("Encoding:"), labels);
        }
        // Full screen, as every window of a small device.
        if (OnHandheldScreen()) {
            const WindowRect rect = CurrentRect();
            dialog->setGeometry(rect.x, rect.y, rect.width, rect.height);
        }
        const bool confirmed = dialog->exec() == QDialog::Accepted && IsWindow(MainWindow);
        if (!dialog) return false;
        const QStringList chosen = dialog->selectedFiles();
        if (encodings) encoding = TextEncodings[encodings->currentIndex()].encoding;
        delete dialog;
        if (!confirmed || chosen.isEmpty()) return false;
        path = chosen.first().toStdU16String();
        return true;
    }

    void ShowRows(const std::vector<SlideRow>& rows) override {
        if (!SlideList) return;
        SlideList->clear();
        for (const SlideRow& row : rows) {
            SlideList->addTopLevelItem(
                new QTreeWidgetItem(QStringList{ToQString(std::u16string(1, row.letter)), ToQString(row.text)}));
        }
    }

    void ShowRow(int row, const SlideRow& cells) override {
        QTreeWidgetItem* item = SlideList ? SlideList->topLevelItem(row) : nullptr;
        if (item == nullptr) return;
        item->setText(0, ToQString(std::u16string(1, cells.letter)));
        item->setText(1, ToQString(cells.text));
        SlideList->scrollToItem(item);
        SlideList->setCurrentItem(item);
    }

    int SelectedRow() override {
        if (!SlideList) return -1;
        const QList<QTreeWidgetItem*> selected = SlideList->selectedItems();
        return selected.isEmpty() ? -1 : SlideList->indexOfTopLevelItem(selected.first());
    }

    bool RunEditor(EditorBoxes& boxes) override {
        SHSipPreference(MainWindow, SIP_UP);
        QPointer<QDialog> editor = MakeEditor(boxes);
        OpenEditor = editor;
        const int answer = RunModal(editor, EditorDialogId);
        const bool committed = answer == IDOK && editor;
        if (committed) {
            boxes.letter = editor->findChild<QLineEdit*>(QString::number(EditorLetterBoxId))->text().toStdU16String();
            boxes.text = FromBoxText(editor->findChild<QPlainTextEdit*>(QString::number(EditorTextBoxId)));
        }
        delete editor;
        SHSipPreference(MainWindow, SIP_DOWN);
        return committed;
    }
};

// The customizer's one window face: a process shows one customizer window,
// and only the user-interface thread touches it.
QtCustomizerUi Ui;

// Activation reaches the window procedure as WM_ACTIVATE; a new size lays
// the client area out again.
class ActivationFilter final : public QObject {
public:
    explicit ActivationFilter(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && IsWindow(MainWindow)) {
            SendMessageW(MainWindow, WM_ACTIVATE, WA_ACTIVE, 0);
        } else if (event->type() == QEvent::Resize && IsWindow(MainWindow)) {
            LayOutClientArea();
        }
        return QObject::eventFilter(watched, event);
    }
};

void PostCommand(int command) { PostMessageW(MainWindow, WM_COMMAND, static_cast<WPARAM>(command), 0); }

// Alt pressed and released alone takes the keyboard to the menu bar, as a
// desktop window's does; not every style makes it so.
class MenuBarAltKeyStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// "File" and "Edit", each opened by Alt with its first letter.
QMenuBar* MakeMenuBar(QWidget* window) {
    auto* menuBar = new QMenuBar(window);
    menuBar->setNativeMenuBar(false);
    auto* style = new MenuBarAltKeyStyle;
    style->setParent(menuBar);
    menuBar->setStyle(style);
    QMenu* file = menuBar->addMenu(u"&File"_s);
    const struct {
        const char16_t* text;
        int command;
    } fileItems[] = {{u"New", NewCommand}, {u"Open", OpenCommand}, {u"Save As ...", SaveAsCommand}};
    for (const auto& item : fileItems) {
        QObject::connect(file->addAction(QString::fromUtf16(item.text)), &QAction::triggered,
                         [command = item.command] { PostCommand(command); });
    }
    QObject::connect(menuBar->addAction(u"&Edit"_s), &QAction::triggered, [] { PostCommand(EditCommand); });
    return menuBar;
}

QTreeWidget* MakeSlideList(QWidget* window) {
    auto* list = new QTreeWidget(window);
    list->setObjectName(QString::number(SlideListId));
    list->setAccessibleName(u"Custom slides"_s);
    list->setColumnCount(2);
    list->setHeaderLabels({u"Letter"_s, u"Custom slide"_s});
    list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setItemsExpandable(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    list->setTextElideMode(Qt::ElideRight);
    list->setFrameShape(QFrame::Box);
    list->setExpandsOnDoubleClick(false);
    // The selection stays visible while another window is active.
    QPalette colours = list->palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    list->setPalette(colours);
    list->setItemDelegateForColumn(1, new SlideTextDelegate(list));
    UseFont(list, Fonts.list);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, [] { PostCommand(EditCommand); });
    return list;
}

void CreateMainWindowContents(HWND window) {
    MainWindow = window;
    SHSipPreference(window, SIP_DOWN);
    QWidget* widget = WindowWidget(window);
    widget->installEventFilter(new ActivationFilter(widget));
    MenuBar = MakeMenuBar(widget);
    SlideList = MakeSlideList(widget);
    SetWindowAccelerators(window, CustomizerKeys, CustomizerKeyCount);
    LayOutMainWindow();
    const ListColumns columns =
        ListColumnWidths(SlideList->width(), SlideList->frameWidth(),
                         SlideList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SlideList));
    SlideList->setColumnWidth(0, columns.letterWidth);
    SlideList->setColumnWidth(1, columns.textWidth);
    FillRows(Session);
}

void EditAndReturnToList() {
    EditSelectedRow(Session);
    if (!SlideList) return;
    // The input panel went down with the editor: the window may use its room again.
    LayOutMainWindow();
    SlideList->setFocus();
}

void RunCommand(int command) {
    switch (command) {
        case DoneCommand: DestroyWindow(MainWindow); break;
        case EditCommand: EditAndReturnToList(); break;
        case NewCommand: NewDirection(Session); break;
        case OpenCommand: OpenKeyboardFile(Session); break;
        case SaveAsCommand: SaveKeyboardFileAs(Session); break;
        default: break;
    }
}

LRESULT CustomizerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: CreateMainWindowContents(window); return 0;
        case WM_COMMAND: RunCommand(LOWORD(wParam)); return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_ACTIVE && SlideList) {
                LayOutMainWindow();
                SlideList->setFocus();
            }
            return 0;
        case WM_SETTINGCHANGE:
            if (wParam == SPI_SETSIPINFO) {
                LayOutMainWindow();
                if (OpenEditor) LayOutEditor(OpenEditor);
            }
            return 0;
        case WM_DESTROY:
            delete SlideList;
            delete MenuBar;
            MainWindow = nullptr;
            QCoreApplication::quit();
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

HWND StartCustomizerWindow(int slideCode) {
    Session = CustomizerSession{slideCode, {}, {}, &Ui};
    Fonts = {MakeFont(8), MakeFont(9), MakeFont(12)};
    const WNDCLASSW windowClass = {CS_HREDRAW | CS_VREDRAW, CustomizerProcedure, nullptr,
                                   GetStockObject(WHITE_BRUSH), CustomizerWindowClass};
    if (RegisterClassW(&windowClass) == 0) return nullptr;
    const std::u16string title = CustomizerTitle(slideCode);
    // On the desktop the window manager places the window.
    const int origin = OnHandheldScreen() ? 0 : CW_USEDEFAULT;
    return CreateWindowExW(0, CustomizerWindowClass, title.c_str(), WS_VISIBLE, origin, origin, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, 0);
}

void EndCustomizer() {
    UnregisterClassW(CustomizerWindowClass, nullptr);
    for (HFONT font : {Fonts.labels, Fonts.list, Fonts.boxes}) DeleteObject(font);
    Fonts = {};
}

int RunCustomizer(int slideCode) {
    if (HWND running = FindWindowW(CustomizerWindowClass, nullptr)) {
        SetForegroundWindow(running);
        ShowWindow(running, SW_SHOW);
        return 0;
    }
    HWND window = StartCustomizerWindow(slideCode);
    if (window == nullptr) {
        EndCustomizer();
        return 1;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    const int result = QApplication::exec();
    EndCustomizer();
    return result;
}
