// The real Qt window, offscreen: its list, its dialogs answered through the
// modal answer source, and the program started as a second process.
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/accessible_names.h"
#include "tests/glossary-editor/editor_fixture.h"
#include "glossary-editor/entry_list_view.h"
#include "glossary-editor/entry_rows.h"
#include "glossary-editor/glossary_editor.h"
#include "platform/message_box.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "glossary-editor/viewer_window.h"

namespace {

std::function<int(const ModalRequest&)> Answer;
int AnswerModal(const ModalRequest& request) { return Answer ? Answer(request) : ModalNotAnswered; }

constexpr UINT SettingChangeMessage = 0x001A;  // WM_SETTINGCHANGE

class ViewerWindowTest : public HostedTest {
protected:
    void SetUp() override {
        HostedTest::SetUp();
        Answer = nullptr;
        SetModalAnswerSource(AnswerModal);
        CreateEditorFonts();
        ASSERT_TRUE(RegisterViewerClass());
    }
    void TearDown() override {
        if (IsWindow(window_)) DestroyWindow(window_);
        RunEvents();
        UnregisterViewerClass();
        DeleteEditorFonts();
        Answer = nullptr;
        HostedTest::TearDown();
    }

    // Opens the window over a store holding `entries`; returns their ids.
    std::vector<EntryId> Open(const std::vector<std::pair<std::u16string, std::u16string>>& entries) {
        EXPECT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        std::vector<EntryId> ids = AddEntries(entries);
        CloseGlossary();
        window_ = CreateViewerWindow();
        EXPECT_NE(window_, nullptr);
        RunEvents();
        list_ = dynamic_cast<EntryListView*>(WindowWidget(window_)->findChild<QWidget*>(QStringLiteral("2")));
        EXPECT_NE(list_, nullptr);
        return ids;
    }
    void Command(int command) { SendMessageW(window_, WM_COMMAND, static_cast<WPARAM>(command), 0); }
    QStringList Row(int row) {
        if (row < 0 || row >= list_->RowCount()) return {};
        const ListedEntry& entry = ListedEntryAt(row);
        return {QString::fromStdU16String(entry.shortForm), QString::fromStdU16String(entry.expansion)};
    }
    QString Heading(int column) { return list_->Header()->model()->headerData(column, Qt::Horizontal).toString(); }
    // Top and size: the platform may push a framed window off the screen's left edge.
    QRect Geometry() {
        RECT rect;
        GetWindowRect(window_, &rect);
        return QRect(0, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    QDialog* OpenDialog() { return WindowWidget(window_)->findChild<QDialog*>(); }
    template <typename Field>
    Field* DialogField(int id) {
        return OpenDialog()->findChild<Field*>(QString::number(id));
    }

    // A button of the menu bar, by its text.
    QToolButton* BarButton(const QString& text) {
        for (QToolButton* button : WindowWidget(window_)->findChildren<QToolButton*>()) {
            if (button->text() == text) return button;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

    HWND window_ = nullptr;
    EntryListView* list_ = nullptr;
};

TEST_F(ViewerWindowTest, TheWindowFillsTheVisibleDesktopAndListsTheStoreInOrder) {
    const std::vector<EntryId> ids = Open({{u"brb", u"be right back"}, {u"addr", u"12 Main St\rSpringfield"}});
    EXPECT_EQ(FindWindowW(ViewerWindowClass, ViewerWindowClass), window_);
    EXPECT_EQ(Geometry(), QRect(0, 26, 480, 428));
    EXPECT_EQ(Heading(0), QStringLiteral("Short"));
    EXPECT_EQ(Heading(1), QStringLiteral("Expansion"));
    ASSERT_EQ(list_->RowCount(), 2);
    EXPECT_EQ(Row(0), (QStringList{QStringLiteral("addr"), QStringLiteral("12 Main St\rSpringfield")}));
    EXPECT_EQ(Row(1), (QStringList{QStringLiteral("brb"), QStringLiteral("be right back")}));
    EXPECT_EQ(ListedEntryAt(0).id, ids[1]);
    EXPECT_EQ(list_->SelectedRow(), 0);
    EXPECT_EQ(list_->font().pixelSize(), -EditorFontHeight(9, GetDeviceCaps(nullptr, LOGPIXELSY)));

    const int free = list_->width() - 2 * list_->frameWidth() -
                     list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    EXPECT_EQ(list_->ColumnWidth(0), free / 4);
    EXPECT_EQ(list_->ColumnWidth(0) + list_->ColumnWidth(1), free);

    desktop_ = {0, 26, 479, 639};  // the panel went down
    SendMessageW(window_, SettingChangeMessage, SPI_SETSIPINFO, 0);
    RunEvents();
    EXPECT_EQ(Geometry(), QRect(0, 26, 480, 588));
    EXPECT_EQ(list_->ColumnWidth(0) + list_->ColumnWidth(1), free) << "the width did not change";
}

TEST_F(ViewerWindowTest, TheEntryDialogsKeepLineBreaksAndTheFieldLimits) {
    Open({{u"abc", u"x"}});
    panelRequests_.clear();
    Answer = [this](const ModalRequest& request) {
        if (request.kind != ModalKind::Dialog || request.resourceId != AddDialogId) return ModalNotAnswered;
        const QRect field = DialogField<QPlainTextEdit>(ExpansionFieldId)->geometry();
        EXPECT_EQ(OpenDialog()->geometry(), QRect(0, 26, 480, 428));
        EXPECT_EQ(field, QRect(16, 80, 280, 428 - 6 - 80));
        DialogField<QLineEdit>(ShortFieldId)->setText(QStringLiteral("Sig"));
        DialogField<QPlainTextEdit>(ExpansionFieldId)->setPlainText(QStringLiteral("line one\nline two"));
        return IDOK;
    };
    Command(AddEntryCommand);
    ASSERT_EQ(list_->RowCount(), 2);
    EXPECT_EQ(Row(1), (QStringList{QStringLiteral("sig"), QStringLiteral("line one\rline two")}));
    EXPECT_EQ(list_->SelectedRow(), 1);
    EXPECT_EQ(panelRequests_, (std::vector<DWORD>{SIPF_ON, SIPF_OFF}));

    QString shown;
    Answer = [&](const ModalRequest& request) {
        if (request.kind != ModalKind::Dialog || request.resourceId != EditDialogId) return ModalNotAnswered;
        EXPECT_EQ(DialogField<QLineEdit>(ShortFieldId)->text(), QStringLiteral("sig"));
        shown = DialogField<QPlainTextEdit>(ExpansionFieldId)->toPlainText();
        // Typing stops at 512 units, a line break taking two.
        QPlainTextEdit* expansion = DialogField<QPlainTextEdit>(ExpansionFieldId);
        expansion->clear();
        expansion->textCursor().insertText(QString(600, u'a'));
        EXPECT_EQ(expansion->toPlainText().size(), 512);
        expansion->clear();
        expansion->textCursor().insertText(QString(511, u'b') + u'\n');
        EXPECT_EQ(expansion->toPlainText(), QString(511, u'b'));
        return IDCANCEL;
    };
    Command(EditEntryCommand);
    EXPECT_EQ(shown, QStringLiteral("line one\nline two"));
    EXPECT_EQ(Row(1)[1], QStringLiteral("line one\rline two")) << "cancelled";
}

TEST_F(ViewerWindowTest, OnTheDesktopTheEditorAndItsDialogsKeepTheSizeTheyAreGiven) {
    SetHostOnDesktop(true);  // the host docks its panel on the desktop
    Open({{u"abc", u"x"}});
    EXPECT_EQ(Geometry().size(), DesktopWindowSize());
    SendMessageW(window_, SettingChangeMessage, SPI_SETSIPINFO, 0);
    RunEvents();
    EXPECT_EQ(Geometry().size(), DesktopWindowSize()) << "the panel does not move it";
    WindowWidget(window_)->resize(600, 400);
    RunEvents();
    EXPECT_EQ(list_->height(), 400 - GetSystemMetrics(SM_CYMENU)) << "the list fills what the menu bar leaves";

    QSize dialog;
    QRect field;
    Answer = [&](const ModalRequest& request) {
        if (request.kind != ModalKind::Dialog || request.resourceId != AddDialogId) return ModalNotAnswered;
        dialog = OpenDialog()->size();
        field = DialogField<QPlainTextEdit>(ExpansionFieldId)->geometry();
        return IDCANCEL;
    };
    Command(AddEntryCommand);
    EXPECT_EQ(dialog, QSize(600, 400)) << "at the editor's size";
    EXPECT_EQ(field.bottom(), 400 - ExpansionFieldBottomGap - 1);
}

TEST_F(ViewerWindowTest, EveryControlHasANameForScreenReaders) {
    Open({{u"abc", u"x"}});
    EXPECT_EQ(UnnamedControls(WindowWidget(window_)), std::vector<std::string>{});
    std::vector<std::string> unnamed = {"the dialog did not open"};
    Answer = [&](const ModalRequest& request) {
        if (request.kind != ModalKind::Dialog || request.resourceId != AddDialogId) return ModalNotAnswered;
        unnamed = UnnamedControls(OpenDialog());
        return IDCANCEL;
    };
    Command(AddEntryCommand);
    EXPECT_EQ(unnamed, std::vector<std::string>{});
}

TEST_F(ViewerWindowTest, DeleteRemovesTheRowAndSelectsNoOther) {
    const std::vector<EntryId> ids = Open({{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}});
    list_->SelectRow(1);
    std::u16string asked;
    Answer = [&](const ModalRequest& request) {
        if (request.kind != ModalKind::MessageBox) return ModalNotAnswered;
        asked = request.text;
        return IDYES;
    };
    Command(DeleteEntryCommand);
    EXPECT_EQ(asked, u"Are you sure you want to delete the selected shortcut");
    ASSERT_EQ(list_->RowCount(), 2);
    EXPECT_EQ(Row(1)[0], QStringLiteral("c"));
    EXPECT_EQ(list_->SelectedRow(), -1);
    EXPECT_EQ(PositionOfEntry(ids[1]), -1);
}

// Another process changes the glossary while the window is open.
int ChangeGlossary(const std::string& arguments) {
    std::string out, err;
    return RunCommand(std::string(GLOSSARY_WRITER_PATH) + " " + arguments, "", out, err);
}

TEST_F(ViewerWindowTest, TheListFollowsOtherProcessesChangesAndRefusesToEditAGoneEntry) {
    std::vector<std::pair<std::u16string, std::u16string>> entries = {
        {u"a", u"1"}, {u"c", u"3"}, {u"e", u"5"}, {u"g", u"7"}};
    // More rows than the window shows.
    for (int i = 0; i < 60; ++i) entries.push_back({u"z" + Utf8ToUtf16(std::to_string(100 + i)), u"x"});
    const std::vector<EntryId> ids = Open(entries);
    list_->SelectRow(1);
    const auto follows = [this](int count, int selected) {
        return QTest::qWaitFor([&] { return list_->RowCount() == count && list_->SelectedRow() == selected; }, 10000);
    };
    // Rows come before the selected one: it stays on its entry.
    ASSERT_EQ(ChangeGlossary("add b 2"), 0);
    ASSERT_TRUE(follows(65, 2));
    EXPECT_EQ(Row(1), (QStringList{QStringLiteral("b"), QStringLiteral("2")}));
    EXPECT_EQ(ListedEntryAt(2).id, ids[1]);
    // Its entry goes: the row after it is selected.
    ASSERT_EQ(ChangeGlossary("delete c"), 0);
    ASSERT_TRUE(follows(64, 2));
    EXPECT_EQ(Row(2)[0], QStringLiteral("e"));

    std::vector<std::u16string> told;
    bool edited = false;
    Answer = [&](const ModalRequest& request) {
        if (request.kind == ModalKind::MessageBox) {
            told.push_back(request.text);
            return IDOK;
        }
        if (request.kind != ModalKind::Dialog || request.resourceId != EditDialogId) return ModalNotAnswered;
        edited = true;
        // It goes while its Edit dialog is open: saving it would bring it back.
        EXPECT_EQ(ChangeGlossary("delete e"), 0);
        DialogField<QPlainTextEdit>(ExpansionFieldId)->setPlainText(QStringLiteral("five"));
        return IDOK;
    };
    Command(EditEntryCommand);
    EXPECT_TRUE(edited);
    EXPECT_EQ(told, (std::vector<std::u16string>{u"Another program has deleted this shortcut"}));
    EXPECT_EQ(PositionOfEntry(ids[2]), -1);
    EXPECT_EQ(FindAtOrAfter(u"e"), ids[3]) << "no entry e was stored again";

    // Gone before the command (the list still shows e; g goes after the list
    // last looked): Delete and Edit say so, act on nothing and follow.
    told.clear();
    edited = false;
    Command(DeleteEntryCommand);
    ASSERT_EQ(ChangeGlossary("delete g"), 0);
    Command(EditEntryCommand);
    EXPECT_FALSE(edited);
    EXPECT_EQ(told, (std::vector<std::u16string>(2, u"Another program has deleted this shortcut")));
    EXPECT_EQ(list_->RowCount(), 62);
    EXPECT_EQ(list_->SelectedRow(), 2);
    EXPECT_EQ(CountEntries(), 62);

    // With nothing selected the list stays scrolled where it was.
    list_->ClearSelection();
    list_->verticalScrollBar()->setValue(30);
    ASSERT_EQ(ChangeGlossary("add b 22"), 0);
    ASSERT_TRUE(follows(63, -1));
    EXPECT_EQ(list_->TopRow(), 30);

    // The focus stays on the menu bar's button the user went to.
    QWidget* widget = WindowWidget(window_);
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    list_->SelectRow(40);
    BarButton("Add")->setFocus();
    ASSERT_EQ(ChangeGlossary("delete b"), 0);
    ASSERT_TRUE(follows(61, 38));  // both b rows went
    EXPECT_EQ(QApplication::focusWidget(), BarButton("Add"));
}

// Over many more rows than it keeps, the list shows the store's entries
// where it is scrolled to, and its keys move the selection as a list's do.
TEST_F(ViewerWindowTest, TheListShowsALongGlossaryWhereverItIsAndTakesAListsKeys) {
    ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
    ASSERT_TRUE(BeginBulkChanges());
    for (int i = 0; i < 1500; ++i) {
        AddEntry(Utf8ToUtf16("w" + std::to_string(i)).c_str(), Utf8ToUtf16("x" + std::to_string(i)).c_str());
    }
    ASSERT_TRUE(EndBulkChanges());
    const std::vector<StoredEntry> store = StoreEntries();
    CloseGlossary();
    Open({});
    ASSERT_EQ(list_->RowCount(), 1500);
    const int visible = list_->VisibleRows();
    ASSERT_GT(visible, 1);
    const auto expectShown = [&](const char* where) {
        SCOPED_TRACE(where);
        for (int row : {list_->TopRow(), list_->TopRow() + visible - 1}) {
            EXPECT_EQ(Row(row), (QStringList{QString::fromStdU16String(store.at(row).shortForm),
                                             QString::fromStdU16String(store.at(row).expansion)}));
        }
    };
    const struct {
        const char* label;
        Qt::Key key;
        int selected;
        int top;
    } keys[] = {
        {"End: the last row at the bottom", Qt::Key_End, 1499, 1500 - visible},
        {"Up", Qt::Key_Up, 1498, 1500 - visible},
        {"Home: the first at the top", Qt::Key_Home, 0, 0},
        {"Page Down", Qt::Key_PageDown, visible, 1},
        {"Down", Qt::Key_Down, visible + 1, 2},
        {"Page Up", Qt::Key_PageUp, 1, 1},
    };
    list_->setFocus();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.label);
        QTest::keyClick(list_, k.key);
        EXPECT_EQ(list_->SelectedRow(), k.selected);
        EXPECT_EQ(list_->TopRow(), k.top);
        expectShown(k.label);
        EXPECT_EQ(list_->accessibleDescription(), QString::fromStdU16String(store.at(k.selected).shortForm + u": " +
                                                                            store.at(k.selected).expansion))
            << "for a screen reader";
    }
    // Typing selects the first row that begins with what was typed, and scrolls to it.
    int w7 = 0;
    while (store.at(w7).shortForm != u"w7") ++w7;
    QTest::keyClicks(list_, QStringLiteral("w7"));
    EXPECT_EQ(list_->SelectedRow(), w7);
    EXPECT_LE(list_->TopRow(), w7);
    EXPECT_GT(list_->TopRow() + visible, w7);
    expectShown("after typing");

    // A double click edits the row it is on.
    std::u16string edited;
    Answer = [&](const ModalRequest& request) {
        if (request.kind != ModalKind::Dialog || request.resourceId != EditDialogId) return ModalNotAnswered;
        edited = DialogField<QLineEdit>(ShortFieldId)->text().toStdU16String();
        return IDCANCEL;
    };
    const int row = list_->TopRow() + 2;
    const int rowHeight = list_->viewport()->height() / visible;
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 2 * rowHeight + rowHeight / 2));
    RunEvents();
    EXPECT_EQ(list_->SelectedRow(), row);
    EXPECT_EQ(edited, store.at(row).shortForm);
}

TEST_F(ViewerWindowTest, ACloseThatComesWhileADialogIsUpWaitsForIt) {
    Open({{u"a", u"1"}});
    bool asked = false;
    Answer = [&](const ModalRequest& request) {
        if (request.kind == ModalKind::MessageBox) asked = true;
        if (request.kind != ModalKind::Dialog || request.resourceId != AddDialogId) return ModalNotAnswered;
        Command(DeleteEntryCommand);  // refused: one command at a time
        SendMessageW(window_, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindow(window_));
        DialogField<QLineEdit>(ShortFieldId)->setText(QStringLiteral("b"));
        DialogField<QPlainTextEdit>(ExpansionFieldId)->setPlainText(QStringLiteral("2"));
        return IDOK;
    };
    Command(AddEntryCommand);
    EXPECT_FALSE(asked) << "the delete never ran";
    EXPECT_EQ(list_->RowCount(), 2);
    RunEvents();
    EXPECT_FALSE(IsWindow(window_));
    ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
    EXPECT_EQ(StoreEntries().size(), 2u);
    CloseGlossary();
}

// What the keys of a physical keyboard do in the main window, through the same
// commands as the menus: each row presses its key in the list, with the
// second row selected, and names what it opened.
TEST_F(ViewerWindowTest, EachKeyRunsItsCommandAsTheMenusDo) {
    const struct {
        const char* proves;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::u16string opened;  // the dialog or message box asked for
        int rowsLeft;
        bool closes;
    } cases[] = {
        {"Delete asks and deletes", Qt::Key_Delete, Qt::NoModifier, u"Confirm delete", 2, false},
        {"Insert adds", Qt::Key_Insert, Qt::NoModifier, u"dialog 104", 3, false},
        {"Ctrl+N adds", Qt::Key_N, Qt::ControlModifier, u"dialog 104", 3, false},
        {"Return edits the selected entry", Qt::Key_Return, Qt::NoModifier, u"dialog 111 b", 3, false},
        {"the keypad's Enter too", Qt::Key_Enter, Qt::KeypadModifier, u"dialog 111 b", 3, false},
        {"Escape closes", Qt::Key_Escape, Qt::NoModifier, u"", 3, true},
        {"Ctrl+Delete is no command", Qt::Key_Delete, Qt::ControlModifier, u"", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proves);
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        DeleteAllEntries();
        CloseGlossary();
        Open({{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}});
        list_->SelectRow(1);
        list_->setFocus();
        std::u16string opened;
        Answer = [&](const ModalRequest& request) {
            if (request.kind == ModalKind::MessageBox) {
                opened = request.caption;
                return IDYES;
            }
            if (request.kind != ModalKind::Dialog || request.resourceId == ProgressDialogId) return ModalNotAnswered;
            opened = u"dialog " + Utf8ToUtf16(std::to_string(request.resourceId));
            if (request.resourceId == EditDialogId)
                opened += u" " + DialogField<QLineEdit>(ShortFieldId)->text().toStdU16String();
            return IDCANCEL;
        };
        QTest::keyClick(list_, c.key, c.modifiers);
        RunEvents();
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(IsWindow(window_), !c.closes);
        if (!c.closes) {
            EXPECT_EQ(list_->RowCount(), c.rowsLeft);
        }
        if (IsWindow(window_)) DestroyWindow(window_);
        RunEvents();
    }
}

// The focused control of the main window after each Tab from the list.
std::vector<std::string> FocusAfterTabs(QWidget* start, Qt::KeyboardModifiers modifiers, int tabs) {
    std::vector<std::string> visited;
    for (int i = 0; i < tabs; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : start, Qt::Key_Tab, modifiers);
        QWidget* focus = QApplication::focusWidget();
        visited.push_back(!focus                                     ? "nothing"
                          : dynamic_cast<EntryListView*>(focus) != nullptr ? "list"
                          : qobject_cast<QToolButton*>(focus) != nullptr
                              ? (focus->accessibleName().isEmpty() ? static_cast<QToolButton*>(focus)->text()
                                                                   : focus->accessibleName())
                                    .toStdString()
                              : focus->metaObject()->className());
    }
    return visited;
}

TEST_F(ViewerWindowTest, TabVisitsTheListAndEveryButtonOfTheMenuBarInOrder) {
    Open({{u"a", u"1"}});
    QWidget* widget = WindowWidget(window_);
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    list_->setFocus();
    QToolButton* add = BarButton("Add");
    const QImage unfocused = add->grab().toImage();
    const std::vector<std::string> forward = {"&File", "&Edit", "Add", "Delete", "Move up", "Move down", "OK", "list"};
    EXPECT_EQ(FocusAfterTabs(list_, Qt::NoModifier, 8), forward);
    std::vector<std::string> backward(forward.rbegin() + 1, forward.rend());
    backward.push_back("list");
    EXPECT_EQ(FocusAfterTabs(list_, Qt::ShiftModifier, 8), backward);

    QTest::keyClick(list_, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), add);
    EXPECT_NE(add->grab().toImage(), unfocused) << "the focus shows";
    // Return presses the focused button rather than editing the entry.
    std::u16string opened;
    Answer = [&](const ModalRequest& request) {
        if (request.kind == ModalKind::Dialog && request.resourceId != ProgressDialogId)
            opened = u"dialog " + Utf8ToUtf16(std::to_string(request.resourceId));
        return request.kind == ModalKind::Dialog && request.resourceId == ProgressDialogId ? ModalNotAnswered
                                                                                          : IDCANCEL;
    };
    QTest::keyClick(add, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 2000));
    EXPECT_EQ(opened, u"dialog 104");

    // A window too narrow for every button shows the rest under one more, which Tab reaches too.
    widget->resize(200, widget->height());
    RunEvents();
    list_->setFocus();
    const std::vector<std::string> narrow = FocusAfterTabs(list_, Qt::NoModifier, 8);
    EXPECT_NE(std::find(narrow.begin(), narrow.end(), "More buttons"), narrow.end()) << testing::PrintToString(narrow);
}

TEST_F(ViewerWindowTest, AltTakesTheKeyboardToTheMenuBarAndAltWithALetterOpensItsMenu) {
    Open({{u"a", u"1"}});
    QWidget* widget = WindowWidget(window_);
    widget->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
    list_->setFocus();
    QToolButton* file = BarButton("&File");
    QToolButton* edit = BarButton("&Edit");
    QTest::keyClick(list_, Qt::Key_Alt);
    EXPECT_EQ(QApplication::focusWidget(), file);
    QTest::keyClick(file, Qt::Key_Alt);
    EXPECT_EQ(QApplication::focusWidget(), list_) << "and back";

    for (const auto& [letter, button] : {std::pair{Qt::Key_F, file}, std::pair{Qt::Key_E, edit}}) {
        QStringList shown;
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) shown << action->text();
                menu->close();
            }
        });
        QTest::keyClick(list_, letter, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 2000));
        QStringList expected;
        for (const MenuItemRecord& item : EditorMenuItems) {
            if (button->text().mid(1).toStdU16String() == item.menu)
                expected << (item.text ? QString::fromStdU16String(item.text) : QString());
        }
        EXPECT_EQ(shown, expected);
        EXPECT_NE(QApplication::focusWidget(), file) << "Alt with a letter leaves the menu bar's keys alone";
    }
}

// Runs the program while this process's event loop keeps answering it.
int RunViewer(const QStringList& arguments, QProcess& program) {
    program.start(QStringLiteral(VIEWER_PATH), arguments);
    EXPECT_TRUE(program.waitForStarted(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 20000));
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

TEST_F(ViewerWindowTest, ASecondStartShowsTheRunningWindowAndEnds) {
    Open({});
    ShowWindow(window_, SW_HIDE);
    QProcess second;
    EXPECT_EQ(RunViewer({}, second), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return WindowWidget(window_)->isVisible(); }, 5000));
}

using ViewerProgramTest = HostedTest;

TEST_F(ViewerProgramTest, RunsUntilItsOkCommandAndRefusesUnknownArguments) {
    QProcess refused;
    EXPECT_EQ(RunViewer({QStringLiteral("--bogus")}, refused), 2);

    QProcess viewer;
    viewer.start(QStringLiteral(VIEWER_PATH), {});
    ASSERT_TRUE(viewer.waitForStarted(5000));
    HWND running = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (running = FindWindowW(ViewerWindowClass, ViewerWindowClass)); }, 20000));
    QProcess second;
    EXPECT_EQ(RunViewer({}, second), 0);
    EXPECT_EQ(viewer.state(), QProcess::Running) << "only the second start ended";
    EXPECT_TRUE(PostMessageW(running, WM_COMMAND, CloseViewerCommand, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.exitCode(), 0);
}

TEST_F(ViewerProgramTest, AnUnknownCodePageStopsTheStartWithAMessage) {
    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAPORA_CODEPAGE"), QStringLiteral("no-such-page"));
    viewer.setProcessEnvironment(environment);
    EXPECT_EQ(RunViewer({}, viewer), 2);
    EXPECT_NE(viewer.readAllStandardError().toStdString().find(
                  "Cannot start: TAPORA_CODEPAGE names \"no-such-page\", which is no code page known here"),
              std::string::npos);
    EXPECT_EQ(FindWindowW(ViewerWindowClass, ViewerWindowClass), nullptr);
}

}  // namespace
