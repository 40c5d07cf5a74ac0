// The keyboard menu, the About box and the programs they start, with the
// library kept loaded while any of them is up.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "tests/input_method/input_method_fixture.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"
#include "platform/tapora_version.h"

namespace {

constexpr UINT MenuFlags = 0x124;  // TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_CENTERALIGN
const std::u16string Missing = u"Some program components are missing. Please reinstall Tapora";

class KeyboardMenuTest : public InputMethodTest {
protected:
    // Opens the menu with the menu key; `answers` are the menu's and what follows.
    void ChooseFromMenu(std::vector<int> answers) {
        answers_ = std::move(answers);
        asked_.clear();
        TapKind(MenuKey);
        RunEvents();
    }
};

// Each menu, box or dialog up while the test's action runs: the modal thing's
// widget, found once the event loop shows it.
template <typename Widget>
void WhenShown(const std::function<void(Widget*)>& action) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* shown = std::is_same_v<Widget, QMenu> ? QApplication::activePopupWidget()
                                                       : QApplication::activeModalWidget();
        if (auto* widget = qobject_cast<Widget*>(shown)) {
            timer->stop();
            timer->deleteLater();
            action(widget);
        }
    });
    timer->start(20);
}

}  // namespace

TEST_F(KeyboardMenuTest, TheMenuKeepsTheLibraryLoadedEvenWithNoObjectAlive) {
    ASSERT_EQ(TaporaInput().getClassObject(KeyboardClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory_)),
              S_OK);
    IInputMethod* first = nullptr;
    ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IInputMethod, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(first->Select(inputPanel_), S_OK);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(factory_->Release(), 0u);
    factory_ = nullptr;
    ASSERT_EQ(TaporaInput().canUnloadNow(), S_OK);

    ChooseFromMenu({0});  // dismissed: nothing happens
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0].kind, ModalKind::Menu);
    EXPECT_EQ(asked_[0].owner, inputPanel_);
    EXPECT_EQ(asked_[0].type, MenuFlags);
    EXPECT_EQ(asked_[0].canUnloadNow, S_FALSE);
    EXPECT_EQ(TaporaInput().canUnloadNow(), S_OK);
    EXPECT_TRUE(starts_.empty());

    // The keyboard is the library's, not the object's: another object deselects it.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(TaporaInput().getClassObject(KeyboardClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    IInputMethod* second = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInputMethod, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(second->Deselect(), S_OK);
    EXPECT_EQ(Keyboard(), nullptr);
    second->Release();
    factory->Release();
}

TEST_F(KeyboardMenuTest, AdvisoryLineItemsResizeTheKeyboardAndTellTheHost) {
    ReadAllOptions();
    SetAdvisoryLines(1);
    Start();
    // "1 advisory line" while one is shown still resizes and starts afresh.
    const struct {
        int item;
        DWORD lines;
    } choices[] = {{1007, 1}, {1006, 2}, {1008, 0}};
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.item);
        callback_.imInfos.clear();
        callback_.events.clear();
        ChooseFromMenu({choice.item});
        const int height = 160 + 31 * static_cast<int>(choice.lines);
        RECT client = {};
        GetClientRect(Keyboard(), &client);
        EXPECT_EQ(client.bottom, height);
        ReadAllOptions();
        EXPECT_EQ(GetAdvisoryLines(), choice.lines);
        ASSERT_EQ(callback_.imInfos.size(), 1u);
        const IMINFO& told = callback_.imInfos[0];
        EXPECT_EQ(told.fdwFlags, SIPF_ON | SIPF_DOCKED);
        EXPECT_EQ(told.rcSipRect.top, PanelBottom - height + 1);
        EXPECT_EQ(told.rcSipRect.bottom, PanelBottom);
        EXPECT_EQ(told.rcSipRect.left, 0);
        EXPECT_EQ(told.rcSipRect.right, 480);
        // The modifiers released by the fresh start, after the menu key's own word reset.
        const std::vector<std::string> lines = callback_.Lines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
                  (std::vector<std::string>{"vk 16 up", "vk 17 up", "vk 18 up", "vk 20 up"}));
    }
}

TEST_F(KeyboardMenuTest, ProgramsAreStartedByTheirPathsAndFailuresAreReported) {
    Start();
    ChooseFromMenu({1005});
    ChooseFromMenu({1001});
    ReadAllOptions();
    WriteInstallationDirectory(u"\\Program Files\\Tapora");
    ChooseFromMenu({1005});
    EXPECT_EQ(method_->UserOptionsDlg(nullptr), S_OK);
    EXPECT_EQ(starts_, (std::vector<std::string>{"TaporaOptions.exe|", "peghelp.exe|TaporaHelpContents.htm",
                                                 "\\Program Files\\Tapora\\TaporaOptions.exe|",
                                                 "\\Program Files\\Tapora\\TaporaOptions.exe|"}));

    const struct {
        int item;
        bool startFails;
        std::u16string directory;
        std::u16string text;
        size_t starts;  // made by the choice
    } failures[] = {
        {1005, true, u"\\Program Files\\Tapora", Missing, 1},
        {1001, true, u"\\Program Files\\Tapora", u"peghelp process creation error", 1},
        // No room left for the file name: nothing is started from a cut path.
        {1005, false, std::u16string(250, u'd'), Missing, 0},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.item);
        startFails_ = failure.startFails;
        WriteInstallationDirectory(failure.directory.c_str());
        starts_.clear();
        ChooseFromMenu({failure.item, IDOK});
        EXPECT_EQ(starts_.size(), failure.starts);
        ASSERT_EQ(asked_.size(), 2u);
        const ModalAsked& box = asked_[1];
        EXPECT_EQ(box.kind, ModalKind::MessageBox);
        EXPECT_EQ(box.owner, inputPanel_);
        EXPECT_EQ(box.caption, u"Tapora");
        EXPECT_EQ(box.text, failure.text);
        EXPECT_EQ(box.type, static_cast<UINT>(MB_SETFOREGROUND));
        EXPECT_EQ(box.canUnloadNow, S_FALSE);
    }
}

TEST_F(KeyboardMenuTest, TheAboutBoxIsDialog191OverTheKeyboard) {
    Start();
    ChooseFromMenu({1002, 0});
    ASSERT_EQ(asked_.size(), 2u);
    EXPECT_EQ(asked_[1].kind, ModalKind::Dialog);
    EXPECT_EQ(asked_[1].resourceId, 191);
    EXPECT_EQ(asked_[1].owner, Keyboard());
    EXPECT_EQ(asked_[1].canUnloadNow, S_FALSE);
}

// The menu carries the mark of the number of lines shown now, which follows
// the choice made from it.
TEST_F(KeyboardMenuTest, TheMenuMarksTheNumberOfLinesShown) {
    ReadAllOptions();
    SetAdvisoryLines(2);
    Start();
    std::vector<UINT> states;
    whileUp_ = [&states](const ModalRequest& request) {
        states.clear();
        for (UINT item = 1001; item <= 1008; ++item) states.push_back(GetMenuState(request.menu, item, MF_BYCOMMAND));
    };
    constexpr UINT Marked = MF_CHECKED | MFT_RADIOCHECK, Missing = 0xFFFFFFFF;
    const struct {
        int choice;   // made from the menu before
        UINT marked;  // the item marked then
    } cases[] = {{0, 1006}, {1008, 1008}, {1007, 1007}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        if (c.choice != 0) ChooseFromMenu({c.choice});
        ChooseFromMenu({0});
        std::vector<UINT> expected = {0, 0, Missing, Missing, 0, 0, 0, 0};
        expected[c.marked - 1001] = Marked;
        EXPECT_EQ(states, expected);
    }
    whileUp_ = nullptr;
}

// "Word completion" turns the option over, stores it, and carries a mark of
// its own while it is on.
TEST_F(KeyboardMenuTest, TheWordCompletionItemTurnsTheOptionOverAndIsMarkedWhileOn) {
    ReadAllOptions();
    SetAdvisoryLines(2);
    Start();
    UINT state = 0;
    whileUp_ = [&state](const ModalRequest& request) { state = GetMenuState(request.menu, 1009, MF_BYCOMMAND); };
    constexpr UINT Marked = MF_CHECKED | MFT_RADIOCHECK;
    for (const DWORD after : {1u, 0u}) {
        SCOPED_TRACE(after);
        ChooseFromMenu({1009});
        EXPECT_EQ(state, after == 1 ? 0u : Marked) << "the mark as the menu opened";
        ReadAllOptions();
        EXPECT_EQ(GetWordCompletion(), after);
    }
    whileUp_ = nullptr;
}

// On a real display: the menu as the user sees it.
using OnDisplay = KeyboardMenuTest;

TEST_F(OnDisplay, TheMenuOpensJustAboveThePanelCentredOnColumn120) {
    Start();
    std::vector<QString> items;
    QRect where;
    WhenShown<QMenu>([&](QMenu* menu) {
        for (const QAction* action : menu->actions())
            items.push_back(action->isSeparator() ? "-" : action->text() + (action->isChecked() ? " (marked)" : ""));
        where = menu->geometry();
        menu->close();
    });
    ChooseFromMenu({ModalNotAnswered});
    EXPECT_EQ(items, (std::vector<QString>{"Help...", "About Tapora...", "-", "Options...", "-", "2 advisory lines",
                                           "1 advisory line", "0 advisory lines (marked)", "-",
                                           "Word completion"}));
    EXPECT_EQ(where.bottom(), PanelTop);  // its bottom edge one pixel below the panel's top
    EXPECT_LE(std::abs(where.center().x() - 120), 1);
    EXPECT_TRUE(starts_.empty());
}

TEST_F(OnDisplay, TheAboutBoxIsBuiltFromItsTemplate) {
    Start();
    QString caption;
    int dialogWidth = 0;
    HRESULT canUnloadNow = S_OK;
    const auto pixels = [](int points) { return points * GetDeviceCaps(nullptr, LOGPIXELSY) / 72; };
    struct Expected {
        int points;
        bool bold;
    };
    std::vector<std::pair<QString, Expected>> found;
    bool okIsTheDefault = false;
    Qt::WindowFlags flags;
    WhenShown<QDialog>([&](QDialog* dialog) {
        caption = dialog->windowTitle();
        flags = dialog->windowFlags();
        dialogWidth = dialog->width();
        canUnloadNow = TaporaInput().canUnloadNow();
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            EXPECT_EQ(label->x(), 0);
            EXPECT_EQ(label->width(), dialog->width());
            EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
            EXPECT_EQ(label->font().family(), "Tahoma");
            found.push_back({label->objectName() + "=" + label->text(),
                             {label->font().pixelSize(), label->font().weight() == QFont::Bold}});
        }
        // OK ends the box as the caption's button does; Enter takes it.
        QPushButton* ok = dialog->findChild<QPushButton*>();
        ASSERT_NE(ok, nullptr);
        okIsTheDefault = ok->text() == "OK" && ok->isDefault();
        ok->click();
    });
    ChooseFromMenu({1002, ModalNotAnswered});
    EXPECT_EQ(caption, "About  Tapora " TAPORA_VERSION);
    EXPECT_GT(dialogWidth, 0);
    EXPECT_TRUE(okIsTheDefault);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(canUnloadNow, S_FALSE);
    ASSERT_EQ(found.size(), 11u);
    const std::pair<QString, Expected> first[] = {
        {"1021=TAPORA", {pixels(14), true}},
        {"1022=for the Pocket PC", {pixels(10), true}},
        {"1024=from", {pixels(8), true}},
        {"1025=Norvane", {pixels(10), true}},
    };
    for (const auto& [text, font] : first) {
        const auto line = std::find_if(found.begin(), found.end(), [&](const auto& f) { return f.first == text; });
        ASSERT_NE(line, found.end()) << text.toStdString();
        EXPECT_EQ(line->second.points, font.points) << text.toStdString();
        EXPECT_EQ(line->second.bold, font.bold) << text.toStdString();
    }
    EXPECT_EQ(TaporaInput().canUnloadNow(), S_FALSE);  // the object still lives
}
