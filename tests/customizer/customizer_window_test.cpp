// The real window, offscreen, beside a stand-in input-panel host; and the
// program itself, started twice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QScreen>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "tests/support/accessible_names.h"
#include "keyboard/custom_slides.h"
#include "customizer/customizer_logic.h"
#include "customizer/customizer_window.h"
#include "tests/support/device_fixture.h"
#include "platform/message_box.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"
#include "platform/text.h"

namespace {

// The stand-in host: a 480 x 640 screen whose panel, when up, leaves rows 26
// to 429; or, with HostOnDesktop, a host that docks its panel on the desktop.
DWORD HostFlags = 0;
bool HostOnDesktop = false;
std::vector<DWORD> FlagsSet;

LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case SipHostQuery:
            switch (wParam) {
                case SipFieldFlags: return HostFlags;
                case SipFieldDesktopTop: return 26;
                case SipFieldDesktopRight: return 479;
                case SipFieldDesktopBottom: return (HostFlags & SIPF_ON) ? 429 : 639;
                case SipFieldScreenWidth: return 480;
                case SipFieldScreenHeight: return 640;
                case SipFieldDesktopHost: return HostOnDesktop ? 1 : 0;
                default: return 0;
            }
        case SipHostSetFlags:
            HostFlags = static_cast<DWORD>(wParam);
            FlagsSet.push_back(HostFlags);
            return 1;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::function<int(const ModalRequest&)> Answer;
int AnswerFromTest(const ModalRequest& request) { return Answer ? Answer(request) : ModalNotAnswered; }

void RunEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QDialog* OpenEditor() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QString::number(EditorDialogId)) return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

template <typename Widget>
Widget* Control(QWidget* parent, int id) {
    return parent->findChild<Widget*>(QString::number(id));
}

// A fresh device root and socket folder for each test.
class CustomizerTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        const std::string runtime = std::filesystem::path(root_).parent_path().string() + "/run";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
};

class CustomizerWindowTest : public CustomizerTest {
protected:
    void SetUp() override {
        CustomizerTest::SetUp();
        HostFlags = SIPF_DOCKED | SIPF_ON;
        HostOnDesktop = false;
        FlagsSet.clear();
        WNDCLASSW hostClass{};
        hostClass.lpfnWndProc = HostProcedure;
        hostClass.lpszClassName = SipWindowClass;
        ASSERT_NE(RegisterClassW(&hostClass), 0);
        host_ = CreateWindowExW(0, SipWindowClass, u"Input panel", 0, 0, 0, 10, 10, nullptr, 0);
        ASSERT_NE(host_, nullptr);
        Answer = nullptr;
        SetModalAnswerSource(AnswerFromTest);
    }
    void TearDown() override {
        if (IsWindow(window_)) DestroyWindow(window_);
        EndCustomizer();
        DestroyWindow(host_);
        UnregisterClassW(SipWindowClass, nullptr);
        SetModalAnswerSource(nullptr);
        Answer = nullptr;
        RunEvents();
        CustomizerTest::TearDown();
    }

    void Open(int slideCode) {
        window_ = StartCustomizerWindow(slideCode);
        ASSERT_NE(window_, nullptr);
        list_ = Control<QTreeWidget>(WindowWidget(window_), SlideListId);
        ASSERT_NE(list_, nullptr);
    }
    void Command(int command) { SendMessageW(window_, WM_COMMAND, static_cast<WPARAM>(command), 0); }
    QRect WindowRectangle() const {
        RECT rect;
        GetWindowRect(window_, &rect);
        return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    static std::u16string Stored(WCHAR letter, int code) {
        std::u16string text;
        return LookUpCustomizerText(letter, code, text) ? text : u"(none)";
    }

    HWND host_ = nullptr;
    HWND window_ = nullptr;
    QTreeWidget* list_ = nullptr;
};

TEST_F(CustomizerWindowTest, TheWindowListsItsDirectionAndFollowsTheInputPanel) {
    WriteCustomText(u'q', 4, u"quick");
    Open(12);
    EXPECT_EQ(FindWindowW(u"tapora customizer", u"Tapora Customizer (NE)"), window_);
    EXPECT_EQ(FlagsSet, std::vector<DWORD>{SIPF_DOCKED}) << "the panel goes down at the start";
    EXPECT_EQ(WindowRectangle(), QRect(0, 26, 480, 588)) << "the menu bar's row is left out";

    auto* menuBar = WindowWidget(window_)->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    EXPECT_EQ(list_->geometry(), QRect(0, 0, 480, 588 - menuBar->height()));
    EXPECT_EQ(menuBar->geometry().bottom(), 587);
    QStringList bar, file;
    for (QAction* action : menuBar->actions()) bar << action->text();
    for (QAction* action : menuBar->actions()[0]->menu()->actions()) file << action->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit"})) << "each opened by Alt and its first letter";
    EXPECT_EQ(file, (QStringList{"New", "Open", "Save As ..."}));

    ASSERT_EQ(list_->topLevelItemCount(), 52);
    EXPECT_EQ(list_->headerItem()->text(0), "Letter");
    EXPECT_EQ(list_->headerItem()->text(1), "Custom slide");
    const int inside = 480 - 2 * list_->frameWidth() - list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(list_->columnWidth(0), inside / 4);
    EXPECT_EQ(list_->columnWidth(0) + list_->columnWidth(1), inside);
    EXPECT_EQ(list_->topLevelItem(0)->text(1), "a");
    EXPECT_EQ(list_->topLevelItem(16)->text(1), "quick");
    EXPECT_EQ(list_->topLevelItem(51)->text(0), "Z");
    EXPECT_EQ(list_->topLevelItem(51)->text(1), "Z");

    HostFlags |= SIPF_ON;
    SendMessageW(window_, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    EXPECT_EQ(WindowRectangle(), QRect(0, 26, 480, 404));
    EXPECT_EQ(list_->height(), 404 - menuBar->height());
    HostFlags &= ~SIPF_ON;
    SendMessageW(window_, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(WindowRectangle(), QRect(0, 26, 480, 588));

    Command(DoneCommand);
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(FindWindowW(CustomizerWindowClass, nullptr), nullptr);
}

TEST_F(CustomizerWindowTest, OnTheDesktopTheWindowKeepsTheSizeItIsGivenAndLaysItselfOut) {
    HostOnDesktop = true;
    Open(0);
    auto* menuBar = WindowWidget(window_)->findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    // It opened above the panel, which it then lowered.
    const QSize opened = WindowRectangle().size();
    const int rows = QGuiApplication::primaryScreen()->geometry().height() * 429 / 640;
    EXPECT_EQ(opened, QSize(480, rows - 64)) << "the host's 429 rows of 640 above the panel, less room for a frame";
    // Neither the panel going down nor activation moves it; a new size lays its client area out.
    SendMessageW(window_, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    SendMessageW(window_, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(WindowRectangle().size(), opened);
    WindowWidget(window_)->resize(600, 400);
    RunEvents();
    EXPECT_EQ(list_->geometry(), QRect(0, 0, 600, 400 - menuBar->height()));
    EXPECT_EQ(menuBar->geometry().bottom(), 399);

    // The editor opens at the window's size; its text box takes what the size leaves.
    list_->setCurrentItem(list_->topLevelItem(0));
    QSize editorSize;
    int boxBottom = 0;
    bool okIsTheDefault = false;
    Answer = [&](const ModalRequest&) {
        QDialog* editor = OpenEditor();
        editorSize = editor->size();
        for (QPushButton* button : editor->findChildren<QPushButton*>())
            okIsTheDefault |= button->text() == "OK" && button->isDefault();
        editor->layout()->activate();
        auto* box = Control<QPlainTextEdit>(editor, EditorTextBoxId);
        boxBottom = box->mapTo(editor, QPoint(0, box->height())).y();
        return IDCANCEL;
    };
    Command(EditCommand);
    EXPECT_EQ(editorSize, QSize(600, 400));
    EXPECT_GT(boxBottom, 400 - 40) << "the box reaches down near the bottom edge";
    EXPECT_TRUE(okIsTheDefault) << "Enter outside the text box commits";
}

TEST_F(CustomizerWindowTest, EveryControlHasANameForScreenReaders) {
    Open(5);
    EXPECT_EQ(UnnamedControls(WindowWidget(window_)), std::vector<std::string>{});
    list_->setCurrentItem(list_->topLevelItem(2));
    std::vector<std::string> unnamed = {"the editor did not open"};
    Answer = [&](const ModalRequest&) {
        unnamed = UnnamedControls(OpenEditor());
        return IDCANCEL;
    };
    Command(EditCommand);
    EXPECT_EQ(unnamed, std::vector<std::string>{});
}

TEST_F(CustomizerWindowTest, TheEditorRaisesThePanelAndCommitsWhatItsBoxHolds) {
    WriteCustomText(u'n', 3, u"No.\rName:");
    Open(3);
    list_->setCurrentItem(list_->topLevelItem(13));
    FlagsSet.clear();
    int asked = 0;
    Answer = [&](const ModalRequest& request) {
        ++asked;
        EXPECT_EQ(request.kind, ModalKind::Dialog);
        EXPECT_EQ(request.resourceId, EditorDialogId);
        EXPECT_EQ(request.owner, window_);
        EXPECT_TRUE(HostFlags & SIPF_ON) << "raised for typing";
        QDialog* editor = OpenEditor();
        EXPECT_NE(editor, nullptr);
        if (!editor) return IDCANCEL;
        EXPECT_EQ(editor->windowTitle(), "Edit custom slide");
        EXPECT_EQ(Control<QLabel>(editor, EditorLetterLabelId)->text(), "Letter");
        EXPECT_EQ(Control<QLabel>(editor, EditorTextLabelId)->text(), "Custom slide");
        auto* letter = Control<QLineEdit>(editor, EditorLetterBoxId);
        EXPECT_EQ(letter->text(), "n");
        EXPECT_TRUE(letter->isReadOnly());
        auto* box = Control<QPlainTextEdit>(editor, EditorTextBoxId);
        EXPECT_EQ(box->toPlainText(), "No.\nName:");
        EXPECT_EQ(editor->geometry(), QRect(0, 26, 480, 404)) << "the room the raised panel leaves";
        const int boxTop = 26 + box->mapTo(editor, QPoint(0, 0)).y();
        EXPECT_EQ(boxTop + box->height(), 26 + 404 - 1 - 5);

        // Typing stops at 512 units, a line break counting as CR LF.
        box->clear();
        box->insertPlainText(QString(600, u'x'));
        EXPECT_EQ(box->toPlainText().size(), 512);
        box->clear();
        box->insertPlainText(QString(510, u'x') + "\nab");
        EXPECT_EQ(box->toPlainText(), QString(510, u'x') + "\n");

        box->setPlainText("two\nlines &#8364;");
        return IDOK;
    };
    Command(EditCommand);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Stored(u'n', 11), u"two\rlines \u20AC");
    EXPECT_EQ(list_->topLevelItem(13)->text(1), QString::fromUtf16(u"two\rlines \u20AC"));
    EXPECT_EQ(list_->currentItem(), list_->topLevelItem(13));
    EXPECT_EQ(FlagsSet, (std::vector<DWORD>{SIPF_DOCKED | SIPF_ON, SIPF_DOCKED})) << "lowered after";
    EXPECT_EQ(OpenEditor(), nullptr);

    Answer = [](const ModalRequest&) {
        Control<QPlainTextEdit>(OpenEditor(), EditorTextBoxId)->setPlainText("discarded");
        return IDCANCEL;
    };
    Command(EditCommand);
    EXPECT_EQ(Stored(u'n', 3), u"two\rlines \u20AC");

    // A double tap on a row opens the editor on it.
    std::u16string letterSeen;
    Answer = [&](const ModalRequest&) {
        letterSeen = Control<QLineEdit>(OpenEditor(), EditorLetterBoxId)->text().toStdU16String();
        return IDCANCEL;
    };
    RunEvents();
    const QRect row = list_->visualItemRect(list_->topLevelItem(2));
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list_->viewport(), Qt::LeftButton, {}, row.center());
    RunEvents();
    EXPECT_EQ(letterSeen, u"c");

    std::vector<std::u16string> messages;
    Answer = [&](const ModalRequest& request) {
        EXPECT_EQ(request.kind, ModalKind::MessageBox);
        EXPECT_EQ(request.owner, window_);
        messages.push_back(std::u16string(request.caption) + u": " + request.text);
        return IDOK;
    };
    list_->clearSelection();
    Command(EditCommand);
    EXPECT_EQ(messages, std::vector<std::u16string>{u"Cannot edit: No letter is selected"});
}

// What the keys of a physical keyboard do in the main window: each row
// presses its key in the list, on the row of "b", and names what followed.
TEST_F(CustomizerWindowTest, EachKeyDoesWhatItsRowSays) {
    const struct {
        const char* proves;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString followed;
    } cases[] = {
        {"Return edits the selected letter's text", Qt::Key_Return, Qt::NoModifier, "editor b"},
        {"the keypad's Enter too", Qt::Key_Enter, Qt::KeypadModifier, "editor b"},
        {"Escape closes the window", Qt::Key_Escape, Qt::NoModifier, "closed"},
        {"Alt+E is the Edit button", Qt::Key_E, Qt::AltModifier, "editor b"},
        {"Alt+F opens the File menu", Qt::Key_F, Qt::AltModifier, "menu New|Open|Save As ..."},
        {"Alt alone takes the keyboard to the menu bar", Qt::Key_Alt, Qt::NoModifier, "menu bar &File"},
        {"Ctrl+Return is no command", Qt::Key_Return, Qt::ControlModifier, "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proves);
        Open(3);
        QWidget* widget = WindowWidget(window_);
        widget->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget));
        list_->setCurrentItem(list_->topLevelItem(1));
        list_->setFocus();
        QString followed = "nothing";
        Answer = [&](const ModalRequest& request) {
            if (request.kind == ModalKind::Dialog && request.resourceId == EditorDialogId)
                followed = "editor " + Control<QLineEdit>(OpenEditor(), EditorLetterBoxId)->text();
            return IDCANCEL;
        };
        QTimer::singleShot(50, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QStringList items;
                for (QAction* action : menu->actions()) items << action->text();
                followed = "menu " + items.join('|');
                menu->close();
            }
        });
        QTest::keyClick(list_, c.key, c.modifiers);
        QTest::qWait(100);
        RunEvents();
        auto* menuBar = IsWindow(window_) ? widget->findChild<QMenuBar*>() : nullptr;
        if (!IsWindow(window_))
            followed = "closed";
        else if (menuBar->activeAction() && followed == "nothing")
            followed = "menu bar " + menuBar->activeAction()->text();
        EXPECT_EQ(followed, c.followed);
        if (menuBar && menuBar->activeAction()) {
            QTest::keyClick(menuBar, Qt::Key_Escape);
            EXPECT_EQ(menuBar->activeAction(), nullptr);
            EXPECT_TRUE(IsWindow(window_)) << "Escape left the menu bar, not the window";
        }
        if (IsWindow(window_)) DestroyWindow(window_);
        EndCustomizer();
        RunEvents();
    }
}

TEST_F(CustomizerWindowTest, TabVisitsEveryControlOfTheEditor) {
    Open(3);
    list_->setCurrentItem(list_->topLevelItem(0));
    QStringList visited;
    Answer = [&](const ModalRequest&) {
        QDialog* editor = OpenEditor();
        editor->show();
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
        for (int tab = 0; tab < 4; ++tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            auto* button = qobject_cast<QPushButton*>(focus);
            visited << (button ? button->text() : focus ? focus->objectName() : "nothing");
        }
        return IDCANCEL;
    };
    Command(EditCommand);
    EXPECT_EQ(visited, (QStringList{"OK", "Cancel", QString::number(EditorLetterBoxId),
                                    QString::number(EditorTextBoxId)}));
}

TEST_F(CustomizerWindowTest, NewAsksThenResetsTheDirectionAndTheList) {
    WriteCustomText(u'a', 3, u"custom");
    Open(3);
    EXPECT_EQ(list_->topLevelItem(0)->text(1), "custom");
    std::vector<std::u16string> messages;
    Answer = [&](const ModalRequest& request) {
        EXPECT_EQ(request.kind, ModalKind::MessageBox);
        EXPECT_EQ(request.type, MB_YESNOCANCEL);
        messages.push_back(std::u16string(request.caption) + u": " + request.text);
        return messages.size() == 1 ? IDCANCEL : IDYES;
    };
    Command(NewCommand);
    EXPECT_EQ(Stored(u'a', 3), u"custom");
    // Yes: the backup's dialog has nobody to show it to here, and New goes on.
    Command(NewCommand);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], u"Tapora Customizer: Backup current customization to file?");
    EXPECT_EQ(Stored(u'a', 3), u"a");
    EXPECT_EQ(list_->topLevelItem(0)->text(1), "a");
}

TEST_F(CustomizerTest, ASecondStartLeavesTheFirstInChargeAndExits) {
    QProcess first;
    first.start(CUSTOMIZER_PATH, {"3"});
    ASSERT_TRUE(first.waitForStarted(5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return FindWindowW(CustomizerWindowClass, u"Tapora Customizer (W)") != nullptr; }, 10000));

    QProcess second;
    second.start(CUSTOMIZER_PATH, {"5"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(FindWindowW(nullptr, u"Tapora Customizer (SW)"), nullptr);

    HWND running = FindWindowW(CustomizerWindowClass, nullptr);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(PostMessageW(running, WM_CLOSE, 0, 0));
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0);

    QProcess outOfRange;
    outOfRange.start(CUSTOMIZER_PATH, {"16"});
    ASSERT_TRUE(outOfRange.waitForFinished(10000));
    EXPECT_EQ(outOfRange.exitCode(), 2);
    EXPECT_TRUE(outOfRange.readAllStandardError().toStdString().starts_with(
        "TaporaCustomizer: \"16\" is not a slide code from 0 to 15\nusage: "));

    QProcess unknownCodePage;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAPORA_CODEPAGE"), QStringLiteral("no-such-page"));
    unknownCodePage.setProcessEnvironment(environment);
    unknownCodePage.start(CUSTOMIZER_PATH, {"5"});
    ASSERT_TRUE(unknownCodePage.waitForFinished(10000));
    EXPECT_EQ(unknownCodePage.exitCode(), 2);
    EXPECT_NE(unknownCodePage.readAllStandardError().toStdString().find(
                  "Cannot start: TAPORA_CODEPAGE names \"no-such-page\", which is no code page known here"),
              std::string::npos);
}

}  // namespace
