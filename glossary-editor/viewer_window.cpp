#include "glossary-editor/viewer_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "glossary-editor/entry_list_view.h"
#include "glossary-editor/entry_rows.h"
#include "glossary-editor/glossary_editor.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"

namespace {

// The entry dialogs' OK and Cancel buttons, which stand for the caption's OK
// button and the dialog's cancel, to the right of the fields.
constexpr int DialogButtonWidth = 80;
constexpr int DialogMargin = 8;

QString FromWide(const WCHAR* text) { return QString::fromUtf16(text ? text : u""); }
QString FromWide(const std::u16string& text) { return QString::fromStdU16String(text); }

QFont FontOf(EditorFontRole role) {
    const QFont* font = FontOfObject(EditorFont(role));
    return font ? *font : QFont();
}

QRect DialogUnitsRect(const DialogControlRecord& control) {
    return QRect(DialogUnitsToPixelsX(control.x), DialogUnitsToPixelsY(control.y),
                 DialogUnitsToPixelsX(control.width), DialogUnitsToPixelsY(control.height));
}

void Place(QWidget* widget, const Placement& placement) {
    widget->setGeometry(placement.x, placement.y, placement.width, placement.height);
}

// One control of a dialog template, named by its id so that a script can find it.
QWidget* BuildControl(const DialogControlRecord& control, QWidget* dialog) {
    QWidget* widget = nullptr;
    switch (control.kind) {
        case DialogControlKind::Label:
        case DialogControlKind::CentredLabel: {
            auto* label = new QLabel(FromWide(control.text), dialog);
            if (control.kind == DialogControlKind::CentredLabel) label->setAlignment(Qt::AlignCenter);
            widget = label;
            break;
        }
        case DialogControlKind::LineField: {
            auto* field = new QLineEdit(dialog);
            field->setMaxLength(control.limit);
            widget = field;
            break;
        }
        case DialogControlKind::TextField: widget = new QPlainTextEdit(dialog); break;
        case DialogControlKind::ProgressBar: {
            auto* bar = new QProgressBar(dialog);
            bar->setRange(0, 100);  // the bar's default range, stepped by tens
            bar->setValue(0);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
    }
    widget->setObjectName(QString::number(control.id));
    widget->setFont(FontOf(control.font));
    widget->setGeometry(DialogUnitsRect(control));
    return widget;
}

// A label names the control that follows it in the template, for screen readers.
void NameByLabels(const DialogTemplateRecord& dialog, QWidget* shown) {
    QLabel* label = nullptr;
    for (int i = 0; i < dialog.controlCount; ++i) {
        QWidget* control = shown->findChild<QWidget*>(QString::number(dialog.controls[i].id));
        const DialogControlKind kind = dialog.controls[i].kind;
        if (kind == DialogControlKind::Label || kind == DialogControlKind::CentredLabel) {
            label = qobject_cast<QLabel*>(control);
        } else if (label != nullptr && control != nullptr) {
            label->setBuddy(control);
            label = nullptr;
        }
    }
}

// Units the text takes in an edit control, where a line break is CR LF.
int EditControlUnits(const QString& text) {
    return static_cast<int>(text.size() + text.count(QChar::ParagraphSeparator) +
                            text.count(QChar::LineSeparator));
}

// The Add and Edit dialogs, built from their template: the short form in a
// one-line field, the expansion in a field where Enter makes a new line.
class EntryDialog final : public QDialog {
public:
    EntryDialog(const DialogTemplateRecord& dialog, QWidget* owner, const std::u16string& shortForm,
                const std::u16string& expansion)
        : QDialog(owner) {
        setWindowTitle(FromWide(dialog.title));
        for (int i = 0; i < dialog.controlCount; ++i) {
            const DialogControlRecord& control = dialog.controls[i];
            QWidget* widget = BuildControl(control, this);
            if (control.id == ShortFieldId) {
                shortField_ = static_cast<QLineEdit*>(widget);
                shortField_->setText(FromWide(shortForm));
            } else if (control.id == ExpansionFieldId) {
                expansionField_ = static_cast<QPlainTextEdit*>(widget);
                expansionField_->setPlainText(
                    FromWide(expansion).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
                expansionField_->setTabChangesFocus(true);  // as in any dialog
                expansionTop_ = widget->y();
                LimitExpansion(control.limit);
            }
            if (control.id == dialog.focusId) widget->setFocus();
        }
        NameByLabels(dialog, this);
        ok_ = new QPushButton(QStringLiteral("OK"), this);
        ok_->setObjectName(QString::number(IDOK));
        ok_->setDefault(true);
        cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancel_->setObjectName(QString::number(IDCANCEL));
        connect(ok_, &QPushButton::clicked, this, [this] { Submit(); });
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    }

    // The OK command: the dialog closes only when the entry was saved.
    void Submit() {
        QString expansion = expansionField_->document()->toRawText();
        expansion.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"))
            .replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        if (SubmitEntry(shortField_->text().toStdU16String(), expansion.toStdU16String())) accept();
    }

    // The expansion field keeps its left, top and width and reaches down to
    // near the bottom edge; the buttons keep to the right edge.
    void PlaceControls() {
        QRect field = expansionField_->geometry();
        field.setBottom(std::max(expansionTop_, height() - ExpansionFieldBottomGap - 1));
        expansionField_->setGeometry(field);
        const QRect shortRect = shortField_->geometry();
        const int left =
            std::max(shortRect.right() + 1 + DialogMargin, width() - DialogMargin - DialogButtonWidth);
        ok_->setGeometry(left, shortRect.top(), DialogButtonWidth, shortRect.height());
        cancel_->setGeometry(left, shortRect.bottom() + 1 + DialogMargin, DialogButtonWidth, shortRect.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { PlaceControls(); }

private:
    // An edit control refuses what the user types beyond its limit; text put
    // in before (an entry being edited) may be longer and is kept.
    void LimitExpansion(int limit) {
        QTextDocument* document = expansionField_->document();
        connect(document, &QTextDocument::contentsChange, this, [this, document, limit](int at, int, int added) {
            if (trimming_ || added <= 0) return;
            int excess = EditControlUnits(document->toRawText()) - limit;
            int removed = 0;
            while (excess > 0 && removed < added) {
                const QChar unit = document->characterAt(at + added - 1 - removed);
                excess -= unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator ? 2 : 1;
                ++removed;
            }
            if (removed == 0) return;
            trimming_ = true;
            QTextCursor cursor(document);
            cursor.setPosition(at + added - removed);
            cursor.setPosition(at + added, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            trimming_ = false;
        });
    }

    QLineEdit* shortField_ = nullptr;
    QPlainTextEdit* expansionField_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int expansionTop_ = 0;
    bool trimming_ = false;
};

// The 16 by 16 images of the menu bar's buttons, by bitmap resource.
QIcon ButtonImage(int bitmap) {
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::black);
    switch (bitmap) {
        case 115:  // add
            painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
            painter.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
            break;
        case 117:  // delete
            painter.setPen(QPen(QColor(0xB0, 0x10, 0x10), 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
            break;
        case 119:  // move up
            painter.setPen(QPen(Qt::black, 1));
            painter.drawPolygon(QPolygonF({QPointF(8, 2.5), QPointF(14, 12.5), QPointF(2, 12.5)}));
            break;
        case 118:  // move down
            painter.setPen(QPen(Qt::black, 1));
            painter.drawPolygon(QPolygonF({QPointF(2, 3.5), QPointF(14, 3.5), QPointF(8, 13.5)}));
            break;
        default: break;
    }
    return QIcon(image);
}

// The editor's view on Qt widgets inside the main window's widget.
//
// Modal things run nested event loops, in which messages from other processes
// still arrive. While one runs, a close waits for it to end (the dialogs are
// dismissed, so the command unwinds as if cancelled) and other commands are
// refused: no command runs inside another, and no widget goes away under one.
class ViewerView final : public EditorView {
public:
    HWND window = nullptr;
    EntryListView* list = nullptr;
    EntryDialog* dialog = nullptr;  // while an Add or Edit dialog is open
    int modalDepth = 0;          // modal things running now
    bool closePending = false;   // a close came while one ran
    bool reloadPending = false;  // a reload came while one ran
    std::string picturePath;     // saved once the list has loaded, then the window closes

    class ModalScope {
    public:
        explicit ModalScope(ViewerView& view) : view_(view) { ++view_.modalDepth; }
        ~ModalScope() {
            if (--view_.modalDepth > 0) return;
            if (view_.reloadPending) PostMessageW(view_.window, ReloadListMessage, 0, 0);
            if (view_.closePending) PostMessageW(view_.window, WM_CLOSE, 0, 0);
            view_.reloadPending = view_.closePending = false;
        }
        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

    private:
        ViewerView& view_;
    };

    // Dismisses whatever modal thing is up; the close follows once all have ended.
    void CloseAfterModalThings() {
        closePending = true;
        QWidget* previous = nullptr;
        while (QWidget* modal = QApplication::activeModalWidget()) {
            if (modal == previous) break;  // it refused to close
            modal->close();
            previous = modal;
        }
    }

    int ShowMessage(const WCHAR* text, const WCHAR* caption, UINT type) override {
        ModalScope modal(*this);
        return MessageBoxW(window, text, caption, type);
    }

    bool ChooseFileToOpen(const std::u16string& folder, OpenChoice& choice) override {
        return ChooseFile(QFileDialog::AcceptOpen, folder, u"", choice.path, &choice);
    }

    bool ChooseFileToSave(const std::u16string& proposed, std::u16string& path) override {
        return ChooseFile(QFileDialog::AcceptSave, u"", proposed, path, nullptr);
    }

    // A scripted answer takes the fields as they are: OK submits them once.
    void RunEntryDialog(const DialogTemplateRecord& entryDialog, const std::u16string& shortForm,
                        const std::u16string& expansion) override {
        ModalScope modal(*this);
        EntryDialog shown(entryDialog, WindowWidget(window), shortForm, expansion);
        // On the desktop the dialog opens over the editor at its size, as it does on the handheld.
        if (OnHandheldScreen())
            Place(&shown, EditorPlacement());
        else
            shown.resize(WindowWidget(window)->size());
        shown.PlaceControls();
        dialog = &shown;
        const int answer = AskDialog(entryDialog.id, nullptr);
        if (answer == ModalNotAnswered) {
            if (HasInteractiveDisplay()) shown.exec();
        } else if (answer == IDOK) {
            shown.Submit();
        }
        dialog = nullptr;
    }

    void SetWaitCursor(bool waiting) override {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

    // The list reads its rows as it shows them: there is no load to show the progress of.
    void OpenProgress() override {}
    void StepProgress() override {}
    void CloseProgress() override {}

    bool ShowStoreEntries() override {
        ListStoreEntries();
        list->Reset();
        return true;
    }

    int RowCount() override { return ListedEntryCount(); }
    int SelectedRow() override { return list->SelectedRow(); }
    EntryId RowEntry(int row) override { return ListedEntryAt(row).id; }

    std::u16string RowText(int row, int column) override {
        const ListedEntry& entry = ListedEntryAt(row);
        return column == 0 ? entry.shortForm : entry.expansion;
    }

    // The store holds what the editor shows: rows are read from it again.
    void InsertRow(int row, EntryId, const WCHAR*, const WCHAR*) override {
        InsertListedRow(row);
        list->RowInserted(row);
    }

    void SetRowText(int, int, const WCHAR*) override {
        ForgetListedRows();
        list->RowsChanged();
    }

    void RemoveRow(int row) override {
        RemoveListedRow(row);
        list->ClearSelection();
        list->RowRemoved(row);
    }

    void RemoveAllRows() override {
        ClearListedRows();
        list->Reset();
    }

    void SelectRow(int row) override {
        list->SelectRow(row);
        list->setFocus();
    }

    void ShowList(bool shown) override { list->setVisible(shown); }
    void FocusList() override { list->setFocus(); }

    void UpdateColumns() {
        int widths[2];
        EntryColumnWidths(list->width(), list->frameWidth(),
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list), widths);
        list->SetColumnWidth(0, widths[0]);
        list->SetColumnWidth(1, widths[1]);
    }

private:
    int AskDialog(int resourceId, const WCHAR* text) {
        return AskModalAnswerSource({ModalKind::Dialog, window, nullptr, text, 0, resourceId, nullptr});
    }

    // A scripted OK takes the name the dialog starts with, to be read as its
    // name and its bytes say. `reading` (Open only) takes the choices of how
    // to read the file.
    bool ChooseFile(QFileDialog::AcceptMode mode, const std::u16string& folder, const std::u16string& name,
                    std::u16string& path, OpenChoice* reading) {
        ModalScope modal(*this);
        const int answer = AskDialog(0, name.c_str());
        if (answer != ModalNotAnswered) {
            path = WithGlossaryExtension(name);
            return answer == IDOK && !path.empty();
        }
        if (!HasInteractiveDisplay()) return false;
        QFileDialog chooser(WindowWidget(window));
        chooser.setAcceptMode(mode);
        chooser.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        QStringList filters;
        if (mode == QFileDialog::AcceptOpen) {
            for (const WCHAR* filter : GlossaryOpenFilters) filters << FromWide(filter);
        } else {
            for (const WCHAR* filter : GlossaryFileFilters) filters << FromWide(filter);
        }
        chooser.setNameFilters(filters);
        // Qt adds it to a typed name only where no such file exists.
        chooser.setDefaultSuffix(FromWide(GlossaryFileExtension));
        QComboBox* formats = nullptr;
        QComboBox* encodings = nullptr;
        if (reading) {
            QStringList formatLabels, encodingLabels;
            for (const GlossaryFormatChoice& choice : GlossaryFormatChoices) formatLabels << FromWide(choice.label);
            for (const TextEncodingRecord& record : TextEncodings) encodingLabels << FromWide(record.label);
            formats = AddFileDialogChoice(chooser, QStringLiteral("Format:"), formatLabels);
            encodings = AddFileDialogChoice(chooser, QStringLiteral("Encoding:"), encodingLabels);
        }
        if (name.empty())
            chooser.setDirectory(FromWide(folder));
        else
            chooser.selectFile(FromWide(name));
        if (OnHandheldScreen()) Place(&chooser, EditorPlacement());
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return false;
        path = chooser.selectedFiles().first().toStdU16String();
        // An existing file is opened by its own name, extension or none.
        if (!reading) path = WithGlossaryExtension(path);
        if (formats) reading->format = GlossaryFormatChoices[formats->currentIndex()].format;
        if (encodings) reading->encoding = TextEncodings[encodings->currentIndex()].encoding;
        // The name buffer of the device's dialogs holds 1023 units.
        return path.size() < 1024;
    }
};

// The editor's one window face: a process shows one editor window, and only
// the user-interface thread touches it.
ViewerView View;

// On the handheld the editor and its open dialog fill the visible desktop; on
// the desktop they keep the size the user gives them.
void LayOutViewer() {
    if (!OnHandheldScreen()) return;
    const Placement placement = EditorPlacement();
    SetWindowPos(View.window, nullptr, placement.x, placement.y, placement.width, placement.height, SWP_NOZORDER);
    if (View.dialog) {
        Place(View.dialog, placement);
        View.dialog->PlaceControls();
    }
}

// How often a shown window looks whether other processes changed the store:
// one look is a read of a number, no entry.
constexpr int StoreLookMilliseconds = 2000;

// The list follows other processes' changes while the window is shown, and
// not under a dialog, whose command holds a row of the list. Selecting the
// kept row focuses the list; the focus goes back where the user had it.
void FollowStoreWhenIdle() {
    if (View.window == nullptr || View.modalDepth > 0 || !WindowWidget(View.window)->isVisible()) return;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    FollowStoreChanges();
    if (focus && focus != View.list) focus->setFocus(Qt::OtherFocusReason);
}

// Activation lays the window out again (the input panel may have moved while
// another program was in front) and catches up with the store; a new size
// refits the columns.
class ViewerEvents final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched == WindowWidget(View.window)) {
            LayOutViewer();
            FollowStoreWhenIdle();
            View.FocusList();
        } else if (event->type() == QEvent::Resize && watched == View.list) {
            View.UpdateColumns();
        }
        return false;
    }
};

void PostCommand(int command) { PostMessageW(View.window, WM_COMMAND, static_cast<WPARAM>(command), 0); }

// The device's menu bar at the bottom: the "File" and "Edit" menus, the four
// buttons, and the title bar's OK button at the right end. Each is a stop of
// Tab, in that order after the list (`stops`); a menu's first letter, with
// Alt, opens it.
QToolBar* BuildMenuBar(QWidget* owner, std::vector<QWidget*>& stops) {
    auto* bar = new QToolBar(owner);
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setFixedHeight(GetSystemMetrics(SM_CYMENU));
    bar->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    QMenu* menu = nullptr;
    const WCHAR* menuName = nullptr;
    for (const MenuItemRecord& item : EditorMenuItems) {
        if (item.menu != menuName) {
            menuName = item.menu;
            auto* button = new QToolButton(bar);
            button->setText(QLatin1Char('&') + FromWide(item.menu));
            button->setPopupMode(QToolButton::InstantPopup);
            menu = new QMenu(button);
            button->setMenu(menu);
            bar->addWidget(button);
            stops.push_back(button);
        }
        if (item.text == nullptr) {
            menu->addSeparator();
        } else {
            const int command = item.command;
            QObject::connect(menu->addAction(FromWide(item.text)), &QAction::triggered,
                             [command] { PostCommand(command); });
        }
    }
    bar->addSeparator();
    for (const MenuButtonRecord& button : EditorButtons) {
        QAction* action = bar->addAction(ButtonImage(button.bitmap), FromWide(button.tooltip));
        action->setToolTip(FromWide(button.tooltip));
        const int command = button.command;
        QObject::connect(action, &QAction::triggered, [command] { PostCommand(command); });
        stops.push_back(bar->widgetForAction(action));
    }
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    QAction* ok = bar->addAction(QStringLiteral("OK"));
    QObject::connect(ok, &QAction::triggered, [] { PostCommand(CloseViewerCommand); });
    stops.push_back(bar->widgetForAction(ok));
    // The button that a narrow window shows for the buttons it cannot hold,
    // the last stop.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setAccessibleName(QStringLiteral("More buttons"));
        stops.push_back(more);
    }
    // A toolbar's own buttons take no focus; these are the keyboard's way in.
    for (QWidget* stop : stops) stop->setFocusPolicy(Qt::TabFocus);
    return bar;
}

// Alt pressed and released alone takes the keyboard to the menu bar, to the
// first menu's button (Space or Return opens it), and the next time back to
// the list, as a desktop window's menu bar does. Watched on the whole
// application from the press on, so that a key or a click anywhere between
// press and release (Alt+F among them) makes it a shortcut's Alt instead.
class MenuBarKey final : public QObject {
public:
    MenuBarKey(QWidget* window, QWidget* firstMenu) : QObject(window), window_(window), firstMenu_(firstMenu) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride: {
                const bool alt = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt;
                if (alt && watched == window_ && event->type() == QEvent::KeyPress) {
                    Arm(true);
                } else if (!alt) {
                    Arm(false);
                }
                break;
            }
            case QEvent::KeyRelease:
                if (armed_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt) {
                    Arm(false);
                    ToggleMenuBar();
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::WindowDeactivate: Arm(false); break;
            default: break;
        }
        return false;
    }

private:
    void Arm(bool armed) {
        if (armed == armed_) return;
        armed_ = armed;
        if (armed)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    void ToggleMenuBar() {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || focus->window() != window_ || !firstMenu_) return;
        if (focus->parentWidget() == firstMenu_->parentWidget()) {
            View.FocusList();
        } else {
            firstMenu_->setFocus(Qt::ShortcutFocusReason);
        }
    }

    QWidget* window_;
    QPointer<QWidget> firstMenu_;
    bool armed_ = false;
};

EntryListView* BuildEntryList(QWidget* owner) {
    auto* list = new EntryListView(owner);
    list->setObjectName(QStringLiteral("2"));
    list->setAccessibleName(QStringLiteral("Glossary"));
    list->setFrameShape(QFrame::Box);
    list->setFont(FontOf(ListFont));
    list->activated = [] { PostCommand(EditEntryCommand); };
    return list;
}

bool CreateViewerContents(HWND window) {
    QWidget* widget = WindowWidget(window);
    View.window = window;
    std::vector<QWidget*> stops;
    QToolBar* bar = BuildMenuBar(widget, stops);
    if (!StartEditor(&View, window)) {
        View.window = nullptr;
        return false;
    }
    View.list = BuildEntryList(widget);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(View.list);
    layout->addWidget(bar);
    auto* events = new ViewerEvents(widget);
    widget->installEventFilter(events);
    View.list->installEventFilter(events);
    // Tab goes from the list through the menu bar's buttons and back.
    QWidget* previous = View.list;
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
    new MenuBarKey(widget, stops.front());
    auto* storeLook = new QTimer(widget);
    QObject::connect(storeLook, &QTimer::timeout, [] { FollowStoreWhenIdle(); });
    storeLook->start(StoreLookMilliseconds);
    SetWindowAccelerators(window, EditorKeys, EditorKeyCount);
    LayOutViewer();
    PostMessageW(window, ReloadListMessage, 0, 0);
    return true;
}

void CloseViewer(HWND window) {
    if (View.modalDepth > 0)
        View.CloseAfterModalThings();
    else
        DestroyWindow(window);
}

void ReloadViewerList(HWND window) {
    if (View.modalDepth > 0) {
        View.reloadPending = true;
        return;
    }
    ReloadEntryList();
    if (View.picturePath.empty()) return;
    if (!SaveWidgetPicture(WindowWidget(window), View.picturePath)) {
        std::fprintf(stderr, "TaporaViewer: cannot write %s: %s\n", View.picturePath.c_str(),
                     FileErrorText(errno).c_str());
    }
    View.picturePath.clear();
    PostMessageW(window, WM_CLOSE, 0, 0);
}

LRESULT ViewerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: return CreateViewerContents(window) ? 0 : -1;
        case WM_CLOSE: CloseViewer(window); return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == CloseViewerCommand)
                CloseViewer(window);
            else if (View.modalDepth == 0)
                RunEditorCommand(LOWORD(wParam));
            return 0;
        case ReloadListMessage: ReloadViewerList(window); return 0;
        case WM_SETTINGCHANGE:
            if (wParam == SPI_SETSIPINFO) LayOutViewer();
            return 0;
        case WM_DESTROY:
            if (View.window == window) {
                StopEditor();
                View.list = nullptr;
                View.window = nullptr;
            }
            QCoreApplication::quit();
            return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

bool RegisterViewerClass() {
    const WNDCLASSW viewerClass = {0, ViewerProcedure, nullptr, GetStockObject(WHITE_BRUSH), ViewerWindowClass};
    return RegisterClassW(&viewerClass) != 0;
}

void UnregisterViewerClass() { UnregisterClassW(ViewerWindowClass, nullptr); }

void PictureViewerWhenLoaded(const std::string& path) { View.picturePath = path; }

HWND CreateViewerWindow() {
    return CreateWindowExW(0, ViewerWindowClass, ViewerWindowClass, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, 0);
}
