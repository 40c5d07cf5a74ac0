// Start to exit: the font lives while the sheet runs, and the keyboard is told
// to reread its settings only after an accepted sheet, only when it is current.
#include <vector>

#include "platform/input_methods.h"
#include "tests/options/options_fixture.h"
#include "options/options_program.h"
#include "platform/qt_surface.h"

namespace {

// Run by RunOptionsProgram in place of the Qt sheet.
bool AcceptTheSheet = false;
// The raw handle outlives the run on purpose: the test looks it up again after exit, when
// FontOfObject must find nothing.
HFONT FontDuringRun = nullptr;
// A copy, because the font object behind the handle is gone by the time the test examines its
// family, weight and size.
QFont FontSeen;
std::size_t PostedDuringRun = 0;
int Runs = 0;

// Opens the Numbers page alone and clicks 1004, the phone layout, which an accepted sheet stores
// as 1. The rules remember the page by its index, so the local page is forgotten before it goes
// out of scope.
void RunScriptedSheet() {
    ++Runs;
    FontDuringRun = SheetFont();
    if (const QFont* font = FontOfObject(FontDuringRun)) FontSeen = *font;
    BeginSheet();
    RecordingPage page;
    InitialisePage(NumbersPage, page);
    ClickControl(NumbersPage, 1004);
    if (AcceptTheSheet) AcceptSheet();
    ForgetPage(NumbersPage);
    // Events run before the count, so a notice posted too early, during AcceptSheet, would show up
    // in PostedDuringRun.
    OptionsTest::RunEvents();
    PostedDuringRun = OptionsHostTest::ReloadsArrived();
}

}  // namespace

TEST_F(OptionsHostTest, TheKeyboardWindowIsToldOnlyWhenTheKeyboardIsCurrent) {
    SendReloadNotice();
    EXPECT_TRUE(Arrived().empty()) << "the standard keyboard is current and no host runs";

    MakeCurrent(CLSID_TaporaKeyboard);
    SendReloadNotice();
    EXPECT_TRUE(Arrived().empty()) << "no host runs";

    StartHost(false);
    SendReloadNotice();
    EXPECT_TRUE(Arrived().empty()) << "the host has no keyboard window";

    StartHost(true);
    SendReloadNotice();
    const std::vector<Received> arrived = Arrived();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].window, keyboard_);
    EXPECT_EQ(arrived[0].message, 0x8002u);
    EXPECT_EQ(arrived[0].wParam, 0u);
    EXPECT_EQ(arrived[0].lParam, 0);

    log_.clear();
    MakeCurrent(CLSID_StandardKeyboard);
    SendReloadNotice();
    EXPECT_TRUE(Arrived().empty()) << "another input method is current";
}

TEST_F(OptionsHostTest, TheProgramSendsTheNoticeAfterAnAcceptedSheetHasClosed) {
    MakeCurrent(CLSID_TaporaKeyboard);
    StartHost(true);
    // The closed run comes first: after an accepted one the stored layout would be 1 and the check
    // for -1 could not hold.
    for (bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "closed");
        log_.clear();
        Runs = 0;
        AcceptTheSheet = accept;
        EXPECT_EQ(RunOptionsProgram(RunScriptedSheet), 0);
        EXPECT_EQ(Runs, 1);
        EXPECT_EQ(PostedDuringRun, 0u);
        EXPECT_EQ(Arrived().size(), accept ? 1u : 0u);
        EXPECT_EQ(StoredOption(u"Numbers layout"), accept ? 1 : -1);
        ASSERT_NE(FontDuringRun, nullptr);
        EXPECT_EQ(FontSeen.family(), "Tahoma");
        EXPECT_TRUE(FontSeen.bold());
        // Ten points in pixels, with integer division: at 96 dots per inch, 960 / 72 gives 13.
        EXPECT_EQ(FontSeen.pixelSize(), 10 * GetDeviceCaps(nullptr, LOGPIXELSY) / 72);
        EXPECT_EQ(FontOfObject(FontDuringRun), nullptr) << "the font is deleted at exit";
        EXPECT_EQ(SheetFont(), nullptr);
    }
}
