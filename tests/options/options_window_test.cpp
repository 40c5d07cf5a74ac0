// The real Qt sheet, offscreen: pages built when first shown and wired to the
// rules, OK and closing, a second start, and the program as two real processes.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "tests/support/accessible_names.h"
#include "options/default_input_method.h"
#include "platform/input_methods.h"
#include "platform/message_box.h"
#include "tests/options/options_fixture.h"
#include "options/options_program.h"
#include "options/options_window.h"
#include "platform/process.h"
#include "platform/qt_surface.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace {

std::vector<std::u16string> CommandLines;
BOOL RecordStart(const WCHAR*, const WCHAR* commandLine) {
    CommandLines.push_back(commandLine ? commandLine : u"");
    return TRUE;
}

class SheetWindowTest : public OptionsHostTest {
protected:
    // As the program does around its sheet.
    void SetUp() override {
        OptionsHostTest::SetUp();
        CreateSheetFont();
    }
    void TearDown() override {
        if (IsWindow(sheet_)) DestroyWindow(sheet_);
        DeleteSheetFont();
        OptionsHostTest::TearDown();
    }
    void Create() {
        sheet_ = CreateOptionsSheet();
        ASSERT_NE(sheet_, nullptr);
        tabs_ = WindowWidget(sheet_)->findChild<QTabWidget*>();
        ASSERT_NE(tabs_, nullptr);
    }
    // The content of a page; null while it has not been shown.
    QWidget* Page(int index) const { return static_cast<QScrollArea*>(tabs_->widget(index))->widget(); }
    template <typename Control>
    Control* Find(int index, int id) {
        QWidget* page = Page(index);
        Control* control = page ? page->findChild<Control*>(QString::number(id)) : nullptr;
        EXPECT_NE(control, nullptr) << "control " << id << " of page " << index;
        return control;
    }
    static void Choose(QComboBox* combo, const QString& item) {
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QAbstractButton* SheetButton(QDialogButtonBox::StandardButton which) {
        return WindowWidget(sheet_)->findChild<QDialogButtonBox*>()->button(which);
    }

    HWND sheet_ = nullptr;
    QTabWidget* tabs_ = nullptr;
};

}  // namespace

TEST_F(SheetWindowTest, PagesAreBuiltWhenFirstShownAndOkWritesThem) {
    ASSERT_TRUE(RegisterInputMethod(AlphaClsid, u"alpha", "/lib/libAlpha.so"));
    StoreText(SipSettingsKeyPath, u"DefaultIm", ClsidText(AlphaClsid));
    CommandLines.clear();
    SetProcessStartObserver(RecordStart);

    Create();
    EXPECT_EQ(FindWindowW(u"dialog", u"TAPORA OPTIONS"), sheet_);
    ASSERT_EQ(tabs_->count(), 4);
    for (int index = 0; index < SheetPageCount; ++index)
        EXPECT_EQ(tabs_->tabText(index).toStdU16String(), SheetPages[index].title);
    EXPECT_NE(Page(SlidingPage), nullptr);
    for (int index : {CustomizePage, NumbersPage, OtherPage}) EXPECT_EQ(Page(index), nullptr) << index;
    EXPECT_TRUE(Find<QRadioButton>(SlidingPage, CapsOnlyRadio)->isChecked());
    EXPECT_EQ(Find<QLabel>(SlidingPage, ShortDistanceLabel)->text(), "Sliding distance:");
    EXPECT_TRUE(Find<QSpinBox>(SlidingPage, LongDistanceSpin)->isHidden());

    tabs_->setCurrentIndex(CustomizePage);
    auto* north = Find<QComboBox>(CustomizePage, 1033);
    auto* northButton = Find<QPushButton>(CustomizePage, 1047);
    EXPECT_FALSE(north->isEnabled());
    EXPECT_EQ(north->count(), 9);
    EXPECT_EQ(north->currentIndex(), -1);
    EXPECT_TRUE(north->placeholderText().isEmpty());
    EXPECT_TRUE(Find<QLabel>(CustomizePage, SampleLetter)->font().bold());

    Find<QRadioButton>(SlidingPage, LongSlidesRadio)->click();
    EXPECT_TRUE(north->isEnabled());
    EXPECT_EQ(north->placeholderText(), "ä");
    EXPECT_FALSE(northButton->isEnabled());
    Choose(north, "…");
    EXPECT_TRUE(northButton->isEnabled());
    northButton->click();
    EXPECT_EQ(CommandLines, std::vector<std::u16string>{u"8"});

    auto* shortSpin = Find<QSpinBox>(SlidingPage, ShortDistanceSpin);
    EXPECT_FALSE(Find<QSpinBox>(SlidingPage, LongDistanceSpin)->isHidden());
    shortSpin->setValue(35);
    EXPECT_EQ(Find<QSpinBox>(SlidingPage, LongDistanceSpin)->value(), 45);

    tabs_->setCurrentIndex(OtherPage);
    auto* defaultIm = Find<QComboBox>(OtherPage, DefaultImCombo);
    QStringList names;
    for (int i = 0; i < defaultIm->count(); ++i) names << defaultIm->itemText(i);
    EXPECT_EQ(names, (QStringList{"alpha", "Keyboard", "Tapora"})) << "a sorted list";
    EXPECT_EQ(defaultIm->placeholderText(), "alpha") << "shown";
    EXPECT_EQ(defaultIm->currentIndex(), -1) << "but not chosen";
    Choose(defaultIm, "Tapora");

    SheetButton(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(IsWindow(sheet_));
    EXPECT_EQ(StoredOption(u"Accents"), 2);
    EXPECT_EQ(StoredOption(u"Short slide distance"), 35);
    EXPECT_EQ(StoredOption(u"Long slide distance"), 45);
    EXPECT_EQ(StoredOption(u"NorthLong"), 9);
    EXPECT_EQ(StoredOption(u"Shifting"), 1);
    EXPECT_EQ(StoredOption(u"Numbers layout"), -1) << "the Numbers page was never shown";
    EXPECT_EQ(StoredText(SipSettingsKeyPath, u"DefaultIm").first, ClsidText(CLSID_TaporaKeyboard));
}

TEST_F(SheetWindowTest, ClosingOrCancellingWritesNothing) {
    for (bool byCancel : {false, true}) {
        SCOPED_TRACE(byCancel ? "cancel" : "close");
        Create();
        Find<QRadioButton>(SlidingPage, ShortSlidesRadio)->click();
        if (byCancel)
            SheetButton(QDialogButtonBox::Cancel)->click();
        else
            SendMessageW(sheet_, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(sheet_));
        EXPECT_EQ(StoredOption(u"Accents"), -1);
        EXPECT_FALSE(SheetApplied());
    }
}

TEST_F(SheetWindowTest, TheSheetFillsTheDesktopThatTheInputPanelLeavesFree) {
    Create();
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(sheet_, &rect));
    EXPECT_LE(rect.right - rect.left, 480) << "without a host, a handheld's screen at most";
    EXPECT_LE(rect.bottom - rect.top, 640);

    StartHost(true);
    desktop_ = {0, 26, 240, 294};
    SendMessageW(sheet_, 0x001A, SPI_SETSIPINFO, 0);  // WM_SETTINGCHANGE: the panel moved
    ASSERT_TRUE(GetWindowRect(sheet_, &rect));
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::vector<LONG>{0, 26, 240, 294}));
}

// What the keys of a physical keyboard do in the sheet: each row picks
// "Customize with short slides", puts the focus where it says and presses its
// key; then the sheet is gone (accepted or not) or shows the page named.
TEST_F(SheetWindowTest, EachKeyDoesWhatItsRowSays) {
    enum Focus { OnRadio, OnSpin, OnTabs, OnOk, OnCancel };
    const struct {
        const char* proves;
        Focus focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString followed;  // "accepted", "cancelled", or the page shown
    } cases[] = {
        {"Return accepts the sheet", OnRadio, Qt::Key_Return, Qt::NoModifier, "accepted"},
        {"the keypad's Enter too", OnSpin, Qt::Key_Enter, Qt::KeypadModifier, "accepted"},
        {"Escape cancels it", OnRadio, Qt::Key_Escape, Qt::NoModifier, "cancelled"},
        {"Return on the focused Cancel presses Cancel", OnCancel, Qt::Key_Return, Qt::NoModifier, "cancelled"},
        {"Ctrl+Tab turns to the next page", OnRadio, Qt::Key_Tab, Qt::ControlModifier, "Customize"},
        {"from a spin too", OnSpin, Qt::Key_Tab, Qt::ControlModifier, "Customize"},
        {"from the tabs too", OnTabs, Qt::Key_Tab, Qt::ControlModifier, "Customize"},
        {"and from the OK button", OnOk, Qt::Key_Tab, Qt::ControlModifier, "Customize"},
        {"Ctrl+Shift+Tab turns back, round to the last page", OnRadio, Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier, "Other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proves);
        Create();
        QWidget* root = WindowWidget(sheet_);
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(root));
        Find<QRadioButton>(SlidingPage, ShortSlidesRadio)->click();
        QWidget* const focuses[] = {Find<QRadioButton>(SlidingPage, ShortSlidesRadio),
                                    Find<QSpinBox>(SlidingPage, ShortDistanceSpin), tabs_->tabBar(),
                                    SheetButton(QDialogButtonBox::Ok), SheetButton(QDialogButtonBox::Cancel)};
        QWidget* focus = focuses[c.focus];
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focus);
        QTest::keyClick(focus, c.key, c.modifiers);
        QTest::qWait(150);  // a pressed button clicks once its press has shown
        RunEvents();
        QString followed;
        if (!IsWindow(sheet_))
            followed = SheetApplied() ? "accepted" : "cancelled";
        else
            followed = tabs_->tabText(tabs_->currentIndex());
        EXPECT_EQ(followed, c.followed);
        EXPECT_EQ(StoredOption(u"Accents"), followed == "accepted" ? 1 : -1);
        if (IsWindow(sheet_)) DestroyWindow(sheet_);
        RunEvents();
        RegDeleteKeyW(HKEY_CURRENT_USER, OptionsKeyPath);
    }
}

// The control that has the focus after each of `tabs` presses of Tab, by id
// (or by text for the sheet's buttons and tabs).
QStringList FocusAfterTabs(int tabs, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QStringList visited;
    for (int i = 0; i < tabs; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QWidget* focus = QApplication::focusWidget();
        if (auto* button = qobject_cast<QPushButton*>(focus); button && focus->objectName().isEmpty())
            visited << button->text().remove('&');
        else if (qobject_cast<QTabBar*>(focus))
            visited << "tabs";
        else
            visited << (focus ? focus->objectName() : "nothing");
    }
    return visited;
}

// From the tabs round to the tabs: the page's controls as they read (one stop
// for each group of radio buttons, whose arrows move within it), then the
// tabs below them and the sheet's buttons below those.
TEST_F(SheetWindowTest, TabVisitsEveryControlOfThePageShownAndTheSheetsButtons) {
    Create();
    QWidget* root = WindowWidget(sheet_);
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
    Find<QRadioButton>(SlidingPage, ShortSlidesRadio)->click();
    tabs_->setCurrentIndex(CustomizePage);
    Choose(Find<QComboBox>(CustomizePage, 1033), "…");  // North's button now opens the customizer
    const QStringList cycles[SheetPageCount] = {
        {"OK", "Cancel", "1027", "1022", "1023", "tabs"},
        {"OK", "Cancel", "1030", "1047", "1033", "1036", "1031", "1037", "1032", "1035", "1038", "tabs"},
        {"OK", "Cancel", "1004", "1053", "tabs"},
        {"OK", "Cancel", "1001", "1008", "1006", "1056", "1071", "1073", "1060", "1043", "tabs"},
    };
    for (int page = 0; page < SheetPageCount; ++page) {
        SCOPED_TRACE(page);
        tabs_->setCurrentIndex(page);
        tabs_->tabBar()->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(FocusAfterTabs(cycles[page].size()), cycles[page]);
        QStringList backward(cycles[page].rbegin() + 1, cycles[page].rend());
        backward << "tabs";
        EXPECT_EQ(FocusAfterTabs(cycles[page].size(), Qt::ShiftModifier), backward);
    }
}

TEST_F(SheetWindowTest, EveryControlOfEveryPageHasANameForScreenReaders) {
    Create();
    for (int page = 0; page < tabs_->count(); ++page) tabs_->setCurrentIndex(page);
    EXPECT_EQ(UnnamedControls(WindowWidget(sheet_)), std::vector<std::string>{});
    // The spins are named by their labels, whichever text the mode gives them.
    tabs_->setCurrentIndex(SlidingPage);
    Find<QRadioButton>(SlidingPage, CapsOnlyRadio)->click();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Find<QSpinBox>(SlidingPage, ShortDistanceSpin))
                  ->text(QAccessible::Name),
              "Sliding distance:");
}

TEST_F(SheetWindowTest, AStartWhileASheetRunsShowsThatSheet) {
    Create();
    ShowWindow(sheet_, SW_HIDE);
    static int runs = 0;
    EXPECT_EQ(RunOptionsProgram([] { ++runs; }), 0);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(WindowWidget(sheet_)->isVisible());
}

TEST_F(SheetWindowTest, TheProgramRunsOncePerDeviceAndTellsTheKeyboardAfterOk) {
    MakeCurrent(CLSID_TaporaKeyboard);
    StartHost(true);
    auto finished = [](QProcess& process) {
        return QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 20000);
    };
    QProcess first;
    first.start(TAPORA_OPTIONS_PATH, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    HWND running = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&running] { return (running = FindWindowW(u"Dialog", u"Tapora Options")); }, 20000));

    QProcess second;
    second.start(TAPORA_OPTIONS_PATH, {});
    ASSERT_TRUE(finished(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(StoredOption(u"Accents"), -1) << "nothing written before OK";

    ASSERT_TRUE(PostMessageW(running, WM_COMMAND, IDOK, 0));
    ASSERT_TRUE(finished(first));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return ReloadsArrived() == 1; }, 5000));
    const std::vector<Received> arrived = Arrived();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].window, keyboard_);
    EXPECT_EQ(StoredOption(u"Accents"), 0);
    EXPECT_EQ(StoredOption(u"Long slide distance"), 40);
    EXPECT_EQ(StoredOption(u"Symbols"), -1) << "the Numbers page was never shown";
}
