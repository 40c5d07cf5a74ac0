// The pages' rules through a recording page: initial states, slide-mode
// switching, the distance coupling, combo choices, what acceptance writes, and
// the customizer start.
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/options/options_fixture.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "settings/sync_setting.h"

namespace {

using Actions = std::array<DWORD, SlideCodeCount>;

Actions ActionsNow() {
    Actions now{};
    std::copy_n(WorkingValues().actions, SlideCodeCount, now.begin());
    return now;
}

class SheetRulesTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        CreateSheetFont();
    }
    void TearDown() override {
        for (int index = 0; index < SheetPageCount; ++index) ForgetPage(static_cast<SheetPageIndex>(index));
        DeleteSheetFont();
        OptionsTest::TearDown();
    }
    void StoreActions(const Actions& actions) {
        for (int code = 0; code < SlideCodeCount; ++code)
            StoreDword(OptionsKeyPath, SlideDirections[code].valueName, actions[code]);
    }
    RecordingPage sliding_, customize_, numbers_, other_;
};

// The combo box texts of the eight directions, in direction order.
std::vector<std::u16string> DirectionTexts(RecordingPage& page) {
    std::vector<std::u16string> texts;
    for (const DirectionControls& direction : Directions) texts.push_back(page.comboTexts[direction.comboId]);
    return texts;
}

struct Started {
    std::u16string path, commandLine;
};
std::vector<Started> Starts;
BOOL StartAnswer = TRUE;

BOOL RecordStart(const WCHAR* path, const WCHAR* commandLine) {
    Starts.push_back({path ? path : u"", commandLine ? commandLine : u""});
    return StartAnswer;
}

}  // namespace

TEST_F(SheetRulesTest, AFreshDeviceOpensInCapsOnlyModeWithOneDistanceAndIdleDirections) {
    BeginSheet();
    InitialisePage(SlidingPage, sliding_);
    EXPECT_TRUE(sliding_.checked[CapsOnlyRadio]);
    EXPECT_FALSE(sliding_.checked[ShortSlidesRadio]);
    EXPECT_FALSE(sliding_.checked[LongSlidesRadio]);
    EXPECT_EQ(sliding_.texts[ShortDistanceLabel], u"Sliding distance:");
    for (int id : {LongDistanceLabel, LongDistanceBox, LongDistanceSpin})
        EXPECT_FALSE(sliding_.shown[id]) << id;
    EXPECT_EQ(sliding_.ranges[ShortDistanceSpin], std::make_pair(10, 200));
    EXPECT_EQ(sliding_.ranges[LongDistanceSpin], std::make_pair(20, 200));
    EXPECT_EQ(sliding_.positions[ShortDistanceSpin], 15);
    EXPECT_EQ(sliding_.positions[LongDistanceSpin], 40);

    InitialisePage(CustomizePage, customize_);
    const std::vector<std::u16string> nine = {u"–", u"à", u"á", u"ä", u"â", u"å", u"æ", u"ã", u"…"};
    ASSERT_NE(SheetFont(), nullptr);
    EXPECT_EQ(customize_.fonts[SampleLetter], SheetFont());
    for (const DirectionControls& direction : Directions) {
        EXPECT_EQ(customize_.items[direction.comboId], nine);
        EXPECT_EQ(customize_.fonts[direction.comboId], SheetFont());
        EXPECT_FALSE(customize_.enabled[direction.comboId]);
        EXPECT_FALSE(customize_.enabled[direction.buttonId]);
    }
    EXPECT_TRUE(customize_.comboTexts.empty()) << "caps-only mode leaves the boxes empty";
}

// Each step clicks a slide-mode radio; the actions carry over between short
// and long, and a mode chosen again brings back its defaults.
TEST_F(SheetRulesTest, SlideModeRadiosMoveTheCustomizedActions) {
    StoreDword(OptionsKeyPath, u"Accents", 1);
    StoreActions({9, 1, 2, 3, 4, 5, 7, 8, 6, 6, 6, 6, 6, 6, 6, 6});
    BeginSheet();
    InitialisePage(SlidingPage, sliding_);
    InitialisePage(CustomizePage, customize_);
    EXPECT_TRUE(customize_.enabled[1047]) << "North holds a custom text";
    EXPECT_EQ(DirectionTexts(customize_),
              (std::vector<std::u16string>{u"…", u"à", u"á", u"â", u"ä", u"å", u"æ", u"ã"}));

    const Actions defaults = {4, 0, 3, 5, 2, 1, 0, 0, 6, 6, 6, 6, 6, 6, 6, 6};
    const Actions defaultsLong = {6, 6, 6, 6, 6, 6, 6, 6, 4, 0, 3, 5, 2, 1, 0, 0};
    const struct Step {
        const char* label;
        int radio;
        Actions actions;
        DWORD mode;
    } steps[] = {
        {"long slides take the short slides' actions", LongSlidesRadio,
         {6, 6, 6, 6, 6, 6, 6, 6, 9, 1, 2, 3, 4, 5, 7, 8}, 2},
        {"short slides take them back", ShortSlidesRadio, {9, 1, 2, 3, 4, 5, 7, 8, 6, 6, 6, 6, 6, 6, 6, 6}, 1},
        {"short slides chosen again bring back their defaults", ShortSlidesRadio, defaults, 1},
        {"caps only gives every direction the capital", CapsOnlyRadio,
         {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}, 0},
        {"long slides after caps only start from the defaults", LongSlidesRadio, defaultsLong, 2},
        {"short slides take the long slides' defaults back", ShortSlidesRadio, defaults, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        SCOPED_TRACE(testing::Message() << "radio " << step.radio << " to mode " << step.mode);
        ClickControl(SlidingPage, step.radio);
        EXPECT_EQ(ActionsNow(), step.actions);
        EXPECT_EQ(WorkingValues().slideMode, step.mode);
        const bool customizing = step.mode != 0;
        EXPECT_EQ(sliding_.texts[ShortDistanceLabel],
                  customizing ? u"Short sliding distance:" : u"Sliding distance:");
        EXPECT_EQ(sliding_.shown[LongDistanceSpin], customizing);
        EXPECT_EQ(customize_.enabled[Directions[0].comboId], customizing);
        if (customizing) {
            const int first = step.mode == 1 ? 0 : DirectionCount;
            for (int d = 0; d < DirectionCount; ++d) {
                EXPECT_EQ(customize_.comboTexts[Directions[d].comboId],
                          ActionCharacter(step.actions[first + d]));
                EXPECT_EQ(customize_.enabled[Directions[d].buttonId], step.actions[first + d] == 9);
            }
        }
    }
}

TEST_F(SheetRulesTest, TheDistancesKeepTheirGapAndAcceptanceWritesWhatTheSpinsShow) {
    const struct Case {
        const char* label;
        int spin;
        int requested;
        DWORD shortDistance, longDistance;
        int movedSpin;  // the other spin when it had to follow, else 0
    } cases[] = {
        {"a short distance inside the gap pushes the long one up", ShortDistanceSpin, 35, 35, 45, LongDistanceSpin},
        {"a short distance a full gap below the long one moves nothing", ShortDistanceSpin, 30, 30, 40, 0},
        {"a long distance inside the gap pushes the short one down", LongDistanceSpin, 20, 10, 20, ShortDistanceSpin},
        {"a long distance a full gap above the short one moves nothing", LongDistanceSpin, 25, 15, 25, 0},
        // An arrow pressed at the end of a range asks for one step beyond it.
        {"a step below the long range stays at its end", LongDistanceSpin, 19, 10, 20, ShortDistanceSpin},
        {"a step below the short range stays at its end", ShortDistanceSpin, 9, 10, 40, 0},
        {"a step above the short range stays at its end and pushes the long one", ShortDistanceSpin, 201, 200, 210,
         LongDistanceSpin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SCOPED_TRACE(testing::Message() << "spin " << c.spin << " to " << c.requested);
        StoreDword(OptionsKeyPath, u"Short slide distance", 15);
        StoreDword(OptionsKeyPath, u"Long slide distance", 40);
        RecordingPage page;
        BeginSheet();
        InitialisePage(SlidingPage, page);
        page.positions.clear();
        ChangeDistance(c.spin, c.requested);
        EXPECT_EQ(WorkingValues().shortDistance, c.shortDistance);
        EXPECT_EQ(WorkingValues().longDistance, c.longDistance);
        if (c.movedSpin != 0) {
            EXPECT_EQ(page.positions[c.movedSpin],
                      static_cast<int>(c.movedSpin == LongDistanceSpin ? c.longDistance : c.shortDistance));
        } else {
            EXPECT_TRUE(page.positions.empty());
        }
        AcceptSheet();
        EXPECT_EQ(StoredOption(u"Short slide distance"), c.shortDistance);
        EXPECT_EQ(StoredOption(u"Long slide distance"), c.longDistance);
        ForgetPage(SlidingPage);
    }
}

TEST_F(SheetRulesTest, RadiosShowAndSetTheirOptions) {
    StoreDword(OptionsKeyPath, u"Side bar position", 1);
    StoreDword(OptionsKeyPath, u"Symbols", 2);
    BeginSheet();
    InitialisePage(NumbersPage, numbers_);
    InitialisePage(OtherPage, other_);
    EXPECT_TRUE(numbers_.checked[1008]) << "numbers by sliding";
    EXPECT_FALSE(numbers_.checked[1053]);
    EXPECT_TRUE(numbers_.checked[1005]) << "calculator by default";
    EXPECT_TRUE(other_.checked[1001]) << "left";
    EXPECT_FALSE(other_.checked[1002]);
    EXPECT_TRUE(other_.checked[1008]) << "key down";
    EXPECT_TRUE(other_.checked[1006]) << "show";
    EXPECT_TRUE(other_.checked[1056]) << "yes";
    EXPECT_TRUE(other_.checked[1071]) << "word completion off by default";
    EXPECT_TRUE(other_.checked[1074]) << "learning on by default";
    ForgetPage(NumbersPage);
    ForgetPage(OtherPage);

    const struct Case {
        const char* label;
        SheetPageIndex page;
        int id;
        const WCHAR* option;
        DWORD value;
    } cases[] = {
        {"the phone layout", NumbersPage, 1004, u"Numbers layout", 1},
        {"the calculator layout", NumbersPage, 1005, u"Numbers layout", 2},
        {"symbols in half cells", NumbersPage, 1053, u"Symbols", 0},
        {"numbers direct", NumbersPage, 1054, u"Symbols", 1},
        {"numbers by sliding", NumbersPage, 1008, u"Symbols", 2},
        {"the side bar at the left", OtherPage, 1001, u"Side bar position", 1},
        {"the side bar at the right", OtherPage, 1002, u"Side bar position", 2},
        {"the same id on the other page is key down", OtherPage, 1008, u"Produce key at down or up", 1},
        {"key up", OtherPage, 1009, u"Produce key at down or up", 2},
        {"shifting shown", OtherPage, 1006, u"Shifting", 1},
        {"shifting not shown", OtherPage, 1007, u"Shifting", 2},
        {"a space after an expansion", OtherPage, 1056, u"Space after expansion", 1},
        {"no space after an expansion", OtherPage, 1058, u"Space after expansion", 2},
        {"word completion on", OtherPage, 1072, u"Word completion", 1},
        {"word completion off", OtherPage, 1071, u"Word completion", 0},
        {"learning off", OtherPage, 1073, u"Learn my words", 0},
        {"learning on", OtherPage, 1074, u"Learn my words", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);

        SCOPED_TRACE(testing::Message() << "radio " << c.id);
        RecordingPage page;
        BeginSheet();
        InitialisePage(c.page, page);
        ClickControl(c.page, c.id);
        AcceptSheet();
        EXPECT_EQ(StoredOption(c.option), c.value);
        ForgetPage(c.page);
    }
}

TEST_F(SheetRulesTest, AcceptanceWritesTheOpenedPagesOnlyAndAClosedSheetNothing) {
    BeginSheet();
    InitialisePage(SlidingPage, sliding_);
    InitialisePage(NumbersPage, numbers_);
    ClickControl(SlidingPage, LongSlidesRadio);
    ClickControl(NumbersPage, 1004);
    EXPECT_FALSE(SheetApplied());
    EXPECT_EQ(StoredOption(u"Accents"), -1) << "nothing is written before acceptance";

    AcceptSheet();
    EXPECT_TRUE(SheetApplied());
    EXPECT_EQ(StoredOption(u"Accents"), 2);
    EXPECT_EQ(StoredOption(u"Short slide distance"), 15);
    EXPECT_EQ(StoredOption(u"Long slide distance"), 40);
    EXPECT_EQ(StoredOption(u"NorthLong"), 4);
    EXPECT_EQ(StoredOption(u"NorthShort"), 6);
    EXPECT_EQ(StoredOption(u"Numbers layout"), 1);
    EXPECT_EQ(StoredOption(u"Symbols"), 0);
    for (const WCHAR* untouched : {u"Produce key at down or up", u"Space after expansion",
                                   u"Side bar position", u"Shifting", u"Advisory lines", u"Arrows"}) {
        EXPECT_EQ(StoredOption(untouched), -1) << "written by a page never opened, or never by the sheet";
    }

    ForgetPage(SlidingPage);
    ForgetPage(NumbersPage);
    BeginSheet();
    EXPECT_FALSE(SheetApplied());
    InitialisePage(SlidingPage, sliding_);
    ClickControl(SlidingPage, CapsOnlyRadio);
    ChangeDistance(ShortDistanceSpin, 50);
    EXPECT_EQ(StoredOption(u"Accents"), 2) << "a sheet closed without acceptance writes nothing";
    EXPECT_EQ(StoredOption(u"Short slide distance"), 15);
}

TEST_F(SheetRulesTest, ComboChoicesBecomeActionsOfTheCustomizedLengthAndButtonsStartTheCustomizer) {
    EXPECT_EQ(ActionOfCharacter(u'x'), 0u);
    for (DWORD action = 0; action < 10; ++action) {
        const DWORD back = ActionOfCharacter(ActionCharacter(action)[0]);
        EXPECT_EQ(back, action == CapitalSlide ? 0u : action) << action;
    }
    EXPECT_EQ(std::u16string(ActionCharacter(12)), u"–");

    Starts.clear();
    SetProcessStartObserver(RecordStart);
    StoreDword(OptionsKeyPath, u"Accents", 2);
    BeginSheet();
    InitialisePage(CustomizePage, customize_);
    const int north = Directions[0].comboId, northButton = Directions[0].buttonId;
    customize_.Choose(north, u"…");
    ChooseComboItem(CustomizePage, north);
    EXPECT_TRUE(customize_.enabled[northButton]);
    EXPECT_EQ(WorkingValues().actions[8], CustomTextSlide);
    EXPECT_EQ(WorkingValues().actions[0], CapitalSlide);
    ClickControl(CustomizePage, northButton);
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].path, u"TaporaCustomizer.exe") << "no installation directory stored";
    EXPECT_EQ(Starts[0].commandLine, u"8");

    const int southWest = Directions[7].comboId;
    customize_.Choose(southWest, u"æ");
    ChooseComboItem(CustomizePage, southWest);
    EXPECT_EQ(WorkingValues().actions[15], 7u);
    customize_.Choose(north, u"ä");
    ChooseComboItem(CustomizePage, north);
    EXPECT_FALSE(customize_.enabled[northButton]);
    EXPECT_EQ(WorkingValues().actions[8], 4u);

    DropComboList(CustomizePage, north);
    EXPECT_EQ(customize_.droppedHeights[north], 200);

    // In caps-only mode the page's controls change nothing and start nothing.
    RecordingPage sliding;
    InitialisePage(SlidingPage, sliding);
    ClickControl(SlidingPage, CapsOnlyRadio);
    customize_.Choose(north, u"…");
    ChooseComboItem(CustomizePage, north);
    ClickControl(CustomizePage, northButton);
    EXPECT_EQ(ActionsNow(), (Actions{6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}));
    EXPECT_EQ(Starts.size(), 1u);
    ForgetPage(SlidingPage);
}

TEST_F(SheetRulesTest, TheCustomizerStartsFromTheInstallationDirectoryOrTellsTheUser) {
    Starts.clear();
    SetProcessStartObserver(RecordStart);
    RecordingPage page;
    WriteInstallationDirectory(u"\\Program Files\\Tapora");
    StartAnswer = TRUE;
    StartCustomizer(page, 13);
    ASSERT_EQ(Starts.size(), 1u);
    EXPECT_EQ(Starts[0].path, u"\\Program Files\\Tapora\\TaporaCustomizer.exe");
    EXPECT_EQ(Starts[0].commandLine, u"13");
    EXPECT_TRUE(page.messages.empty());

    StartAnswer = FALSE;
    StartCustomizer(page, 0);
    StartAnswer = TRUE;
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(page.messages[0].text, u"Some program components are missing. Please reinstall Tapora");
    EXPECT_EQ(page.messages[0].caption, u"Tapora Options");
    EXPECT_EQ(page.messages[0].type, MB_SETFOREGROUND);

    // A directory that leaves no room for the file name cannot name the program.
    WriteInstallationDirectory(std::u16string(240, u'd').c_str());
    StartCustomizer(page, 1);
    EXPECT_EQ(Starts.size(), 2u) << "only the refused start above was attempted";
    EXPECT_EQ(page.messages.size(), 2u);
}

TEST_F(SheetRulesTest, TheCustomizerReallyStartsWithItsSlideCode) {
    WriteInstallationDirectory(u"\\Program Files\\Tapora");
    WriteDeviceFile("Program Files/Tapora/TaporaCustomizer",
                    "#!/bin/sh\necho \"$@\" > \"$TAPORA_DEVICE/started.tmp\"\n"
                    "mv \"$TAPORA_DEVICE/started.tmp\" \"$TAPORA_DEVICE/started\"\n");
    std::filesystem::permissions(root_ + "/fs/Program Files/Tapora/TaporaCustomizer",
                                 std::filesystem::perms::owner_all);
    RecordingPage page;
    StartCustomizer(page, 8);
    EXPECT_TRUE(page.messages.empty());
    const std::string started = root_ + "/started";
    for (int wait = 0; wait < 100 && !std::filesystem::exists(started); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(started);
    std::string arguments;
    std::getline(in, arguments);
    EXPECT_EQ(arguments, "8");
}

// "Panel size" is a desktop's option: the Other page offers it there, in
// list order, and writes what was chosen; on the handheld's screen it offers
// nothing and writes nothing.
TEST_F(SheetRulesTest, TheOtherPageOffersThePanelSizeOnADesktopOnly) {
    StoreDword(OptionsKeyPath, u"Panel size", 150);
    BeginSheet();
    ASSERT_TRUE(SheetOffersPanelSize()) << "without an input-panel host: a desktop";
    InitialisePage(OtherPage, other_);
    const std::vector<std::u16string> items = other_.items[PanelSizeCombo];
    ASSERT_EQ(items.size(), 14u);
    EXPECT_EQ(items.front(), u"100%");
    EXPECT_EQ(items[1], u"125%");
    EXPECT_EQ(items[12], u"400%");
    EXPECT_EQ(items.back(), u"Fit the screen's width");
    EXPECT_EQ(other_.comboTexts[PanelSizeCombo], u"150%");
    DropComboList(OtherPage, PanelSizeCombo);
    EXPECT_EQ(other_.droppedHeights[PanelSizeCombo], DroppedComboHeight);
    other_.Choose(PanelSizeCombo, u"Fit the screen's width");
    ChooseComboItem(OtherPage, PanelSizeCombo);
    AcceptSheet();
    EXPECT_EQ(StoredOption(u"Panel size"), 0);
    ForgetPage(OtherPage);

    SetHostScreenSize(480, 640);  // this process hosts the handheld's screen
    BeginSheet();
    EXPECT_FALSE(SheetOffersPanelSize());
    RecordingPage handheld;
    InitialisePage(OtherPage, handheld);
    EXPECT_TRUE(handheld.items[PanelSizeCombo].empty());
    StoreDword(OptionsKeyPath, u"Panel size", 300);
    AcceptSheet();
    ForgetPage(OtherPage);
    SetHostScreenSize(0, 0);
    EXPECT_EQ(StoredOption(u"Panel size"), 300) << "left as it was";
    EXPECT_EQ(StoredOption(u"Side bar position"), 2) << "the page's own options written";
}

TEST_F(SheetRulesTest, TheOtherPageNamesTheSyncFolder) {
    BeginSheet();
    InitialisePage(OtherPage, other_);
    EXPECT_EQ(other_.texts[SyncFolderLine], u"Sync folder: none (tapora sync folder PATH sets one)");
    ForgetPage(OtherPage);
    StoreText(SyncKeyPath, u"Folder", u"/home/me/Sync/tapora");
    BeginSheet();
    RecordingPage other;
    InitialisePage(OtherPage, other);
    EXPECT_EQ(other.texts[SyncFolderLine], u"Sync folder: /home/me/Sync/tapora");
    ForgetPage(OtherPage);
}
