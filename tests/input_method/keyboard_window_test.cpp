// The keyboard window as the host sees it: start-up and shut-down, the
// information the host is given, the advisory-line boxes and their taps, the
// companions' two messages, and the pen capture of a stroke.
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <array>
#include <utility>

#include "glossary/glossary_store.h"
#include "tests/input_method/input_method_fixture.h"
#include "keyboard/panel_geometry.h"
#include "keyboard/panel_icons.h"
#include "settings/parameters.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"

namespace {

const std::vector<std::string> ModifierKeyUps = {"vk 16 up", "vk 17 up", "vk 18 up", "vk 20 up"};

class KeyboardWindowTest : public InputMethodTest {
protected:
    static int ClientHeight(HWND window) {
        RECT client = {};
        GetClientRect(window, &client);
        return client.bottom;
    }
    static void AddGlossaryEntries(std::initializer_list<std::pair<const WCHAR*, const WCHAR*>> entries) {
        ASSERT_EQ(OpenGlossaryHandle(), GlossaryOpened);
        for (const auto& [shortForm, expansion] : entries) ASSERT_NE(AddEntry(shortForm, expansion), 0u);
        CloseGlossary();
    }
    // Runs a companion's post from another process while this one answers it.
    static int PostFromCompanion(UINT message) {
        QProcess companion;
        companion.start(COMPANION_POST_PATH, {QString::number(message)});
        RunEventsUntil([&companion] { return companion.state() == QProcess::NotRunning; }, 10000);
        return companion.exitStatus() == QProcess::NormalExit ? companion.exitCode() : -1;
    }
};

}  // namespace

TEST_F(KeyboardWindowTest, SelectBuildsTheKeyboardAndDeselectTakesItAllBack) {
    ReadAllOptions();
    SetAdvisoryLines(1);
    Start();
    HWND keyboard = Keyboard();
    ASSERT_NE(keyboard, nullptr);
    WCHAR title[16] = {};
    GetWindowTextW(keyboard, title, 16);
    EXPECT_EQ(std::u16string(title), u"Tapora");
    RECT client = {};
    GetClientRect(keyboard, &client);
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 191);

    // Both boxes, bordered, in the bold 9-point "Tahoma".
    for (int line = 0; line < 2; ++line) {
        ASSERT_NE(LineBox(line), nullptr);
        const QFont font = WindowWidget(LineBox(line))->font();
        EXPECT_EQ(font.family(), "Tahoma");
        EXPECT_EQ(font.pixelSize(), 9 * GetDeviceCaps(nullptr, LOGPIXELSY) / 72);
        EXPECT_EQ(font.weight(), QFont::Bold);
    }

    // RegisterCallback: one SetImInfo, then the four modifiers released.
    ASSERT_EQ(callback_.imInfos.size(), 1u);
    const IMINFO& told = callback_.imInfos[0];
    EXPECT_EQ(told.fdwFlags, SIPF_ON | SIPF_DOCKED | SIPF_LOCKED);  // as the host gave them
    EXPECT_EQ(told.rcSipRect.left, 0);
    EXPECT_EQ(told.rcSipRect.top, PanelBottom - 191 + 1);
    EXPECT_EQ(told.rcSipRect.right, 480);
    EXPECT_EQ(told.rcSipRect.bottom, PanelBottom);
    EXPECT_EQ(callback_.Lines(), ModifierKeyUps);

    IMINFO info = {};
    ASSERT_EQ(method_->GetInfo(&info), S_OK);
    EXPECT_EQ(info.cbSize, sizeof(IMINFO));
    EXPECT_EQ(info.iNarrow, 0);
    EXPECT_EQ(info.iWide, 0);
    EXPECT_EQ(info.rcSipRect.top, told.rcSipRect.top);
    // The icons are the generated bitmaps, compiled into the library.
    const struct {
        HIMAGELIST list;
        int width;
        const char* file;
    } icons[] = {{info.hImageNarrow, 16, TAPORA_PICTURE_DIR "/icon153.bmp"},
                 {info.hImageWide, 32, TAPORA_PICTURE_DIR "/icon154.bmp"}};
    for (const auto& icon : icons) {
        ASSERT_NE(icon.list, nullptr);
        EXPECT_EQ(icon.list->width, icon.width);
        EXPECT_EQ(icon.list->height, 16);
        ASSERT_EQ(icon.list->images.size(), 1u);
        EXPECT_EQ(icon.list->images[0].convertToFormat(QImage::Format_RGB32),
                  QImage(icon.file).convertToFormat(QImage::Format_RGB32));
    }

    Stop();
    EXPECT_EQ(Keyboard(), nullptr);
    ASSERT_EQ(setInfos_.size(), 1u);  // the captured information, given back
    EXPECT_EQ(setInfos_[0].fdwFlags, SIPF_ON | SIPF_DOCKED | SIPF_LOCKED);
    EXPECT_EQ(setInfos_[0].rcSipRect.top, PanelTop);
    // The class went with the window.
    const WNDCLASSW again = {0, DefWindowProcW, nullptr, nullptr, u"TaporaPanel"};
    EXPECT_NE(RegisterClassW(&again), 0);
    EXPECT_TRUE(UnregisterClassW(u"TaporaPanel", nullptr));
    EXPECT_EQ(TaporaInput().canUnloadNow(), S_OK);
}

TEST_F(KeyboardWindowTest, OnlyATapOnABoxAcceptsItsLine) {
    AddGlossaryEntries({{u"xa", u"first\rline"}, {u"xb", u"second"}});
    ReadAllOptions();
    SetAdvisoryLines(2);
    Start();
    TapCharacter(u'x');
    // Four spaces, and the carriage return shown as the pilcrow sign.
    EXPECT_EQ(LineText(0), u"    first\u00B6line");
    EXPECT_EQ(LineText(1), u"    second");

    callback_.events.clear();
    EXPECT_EQ(SendMessageW(Keyboard(), WM_COMMAND, MAKEWPARAM(10, 1), 0), 0);  // notification 1: not a tap
    EXPECT_EQ(SendMessageW(Keyboard(), WM_COMMAND, 12, 0), 0);
    EXPECT_TRUE(callback_.events.empty());
    EXPECT_EQ(LineText(1), u"    second");

    // A real tap on box 11 reaches the window as WM_COMMAND 11.
    QTest::mouseClick(WindowWidget(LineBox(1)), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(callback_.Typed(), u"\bsecond ");
    EXPECT_EQ(LineText(0), u"    ");
    EXPECT_EQ(LineText(1), u"    ");
}

TEST_F(KeyboardWindowTest, CompanionsPostsFromAnotherProcessReachTheWindow) {
    AddGlossaryEntries({{u"xa", u"first"}});
    WriteZonePictures();
    ReadAllOptions();
    SetAdvisoryLines(2);
    Start();
    TapCharacter(u'x');
    ASSERT_EQ(LineText(0), u"    first");

    // The glossary editor's word reset (0x8001) empties the lines.
    EXPECT_EQ(PostFromCompanion(0x8001), 0);
    EXPECT_TRUE(RunEventsUntil([this] { return LineText(0) == u"    "; }));

    // The options program's settings reload (0x8002): new settings, new size, a fresh keyboard,
    // and the host is not told.
    TapKind(CtrlKey);
    ASSERT_EQ(callback_.Lines().back(), "vk 17 down");
    SetAdvisoryLines(0);
    SetSideBarPosition(SideBarLeft);
    callback_.imInfos.clear();
    callback_.events.clear();
    EXPECT_EQ(PostFromCompanion(0x8002), 0);
    EXPECT_TRUE(RunEventsUntil([this] { return ClientHeight(Keyboard()) == 160; }));
    RunEvents();
    EXPECT_TRUE(callback_.imInfos.empty());
    // Released as the window's destruction does, then as its creation does.
    std::vector<std::string> twice = ModifierKeyUps;
    twice.insert(twice.end(), ModifierKeyUps.begin(), ModifierKeyUps.end());
    EXPECT_EQ(callback_.Lines(), twice);
    EXPECT_EQ(ZoneRect(SidebarZone).x, 0);  // this process's settings, as stored
    EXPECT_EQ(Pixel(Keyboard(), 10, 20), ZonePattern(SidebarZone, 10, 20));
    // Ctrl was released with the rest: its key is no longer drawn pressed.
    int x = 0, y = 0;
    ASSERT_TRUE(FindKind(CtrlKey, x, y));
    EXPECT_EQ(Pixel(Keyboard(), x, y), PicturePixel(x, y));
}

TEST_F(KeyboardWindowTest, TheStrokeKeepsThePenWhenItLeavesTheWindow) {
    Start();
    int x = 0, y = 0;
    ASSERT_TRUE(FindCharacter(u'x', x, y));
    QTest::mousePress(WindowWidget(Keyboard()), Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(GetCapture(), Keyboard());
    // Released on the input-panel window below the keys: a long slide south,
    // the capital by default.
    ASSERT_EQ(ClientHeight(Keyboard()), 160);
    QTest::mouseRelease(WindowWidget(inputPanel_), Qt::LeftButton, {}, QPoint(x, 215));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(callback_.Typed(), u"x\bX");
}

// "Panel size" on a desktop scales the panel: the rectangle the host is told,
// the pictures the window's widget shows, and the pen, which lands on the key
// under it while the keyboard keeps its own pixels. The handheld's screen
// shows the panel as it is.
TEST_F(KeyboardWindowTest, OnADesktopThePanelSizeScalesThePanelItsPicturesAndItsPen) {
    struct DesktopHost {
        DesktopHost() { SetHostOnDesktop(true); }
        ~DesktopHost() { SetHostOnDesktop(false); }
    };
    const auto Rect = [](const RECT& r) { return std::array<long, 4>{r.left, r.top, r.right, r.bottom}; };
    WriteZonePictures();
    ReadAllOptions();
    SetPanelSize(200);
    Start();
    ASSERT_FALSE(callback_.imInfos.empty());
    EXPECT_EQ(Rect(callback_.imInfos.back().rcSipRect), (std::array<long, 4>{0, PanelBottom - 159, 480, PanelBottom}))
        << "the handheld's screen";
    EXPECT_EQ(WindowWidget(Keyboard())->size(), QSize(480, 160));
    Stop();

    const DesktopHost desktop;
    callback_.imInfos.clear();
    Start();
    ASSERT_FALSE(callback_.imInfos.empty());
    EXPECT_EQ(Rect(callback_.imInfos.back().rcSipRect), (std::array<long, 4>{-240, PanelBottom - 319, 720, PanelBottom}));
    EXPECT_EQ(WindowWidget(Keyboard())->size(), QSize(960, 320));
    EXPECT_EQ(ClientHeight(Keyboard()), 160);
    RunEvents();
    const QImage shown = WindowWidget(Keyboard())->grab().toImage();
    for (const auto& [x, y] : {std::pair{0, 0}, {60, 17}, {240, 100}, {479, 158}}) {
        EXPECT_EQ(shown.pixel(2 * x, 2 * y) & 0xFFFFFF, PicturePixel(x, y) & 0xFFFFFF) << x << ", " << y;
        EXPECT_EQ(shown.pixel(2 * x + 1, 2 * y + 1) & 0xFFFFFF, PicturePixel(x, y) & 0xFFFFFF) << x << ", " << y;
    }
    int x = 0, y = 0;
    ASSERT_TRUE(FindCharacter(u'a', x, y));
    QTest::mouseClick(WindowWidget(Keyboard()), Qt::LeftButton, {}, QPoint(2 * x + 1, 2 * y + 1));
    EXPECT_EQ(callback_.Typed(), u"a");

    // A reload with another size tells the host; one without, as for any option, does not.
    callback_.imInfos.clear();
    SetPanelSize(125);
    SendMessageW(Keyboard(), SettingsReloadMessage, 0, 0);
    ASSERT_EQ(callback_.imInfos.size(), 1u);
    EXPECT_EQ(Rect(callback_.imInfos.back().rcSipRect), (std::array<long, 4>{-60, PanelBottom - 199, 540, PanelBottom}));
    EXPECT_EQ(callback_.imInfos.back().fdwFlags, SIPF_ON | SIPF_DOCKED | SIPF_LOCKED) << "the flags the host gives, kept";
    EXPECT_EQ(WindowWidget(Keyboard())->size(), QSize(600, 200));
    SendMessageW(Keyboard(), SettingsReloadMessage, 0, 0);
    EXPECT_EQ(callback_.imInfos.size(), 1u);
}
