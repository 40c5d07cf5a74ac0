// The host on a real Wayland compositor (sway, headless): typing into a Qt
// application through the virtual keyboard, from a script and from a
// pointer tapping the docked panel; the keyboard's menu and boxes as popups
// of the panel; the output the panel docks on; and the one line a compositor
// without the panel's protocols gets.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wayland-server.h>

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "glossary/glossary_store.h"
#include "keyboard/keyboard_menu_rows.h"
#include "keyboard/panel_geometry.h"
#include "tests/device/host_process.h"
#include "platform/input_methods.h"
#include "settings/parameters.h"
#include "tests/device/wayland_session.h"

namespace {

constexpr int PanelWidth = 480;
constexpr int PanelHeight = 160;  // no advisory lines
constexpr int PanelLeft = (OutputWidth - PanelWidth) / 2;
constexpr int PanelTop = OutputHeight - PanelHeight;

std::string Tap(int x, int y) { return "tap " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
std::string Slide(int x1, int y1, int x2, int y2) {
    return "slide " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
           std::to_string(y2) + "\n";
}
// Points of the default panel (side bar at the right).
constexpr int H[] = {110, 16}, E[] = {190, 80}, L[] = {230, 112}, O[] = {110, 112}, W[] = {70, 48};
constexpr int Space[] = {70, 80}, Acute[] = {380, 112}, Ctrl[] = {27, 112}, Shift[] = {396, 80};

TEST_F(WaylandSessionTest, HeadlessScriptTypesAccentsExpansionsAndModifiers) {
    OpenGlossary();
    ASSERT_NE(AddEntry(u"wo", u"w\u00F6rld\u20AC\U0001F600"), 0u);
    CloseGlossary();
    HostProcess host({"--inject", "--headless"});
    // A capital by a slide (its tap character erased), an accent key, the
    // glossary's expansion of "wo", Ctrl+L, and a capital under the Shift latch.
    host.Write(Slide(H[0], H[1], H[0], -10) + Tap(Acute[0], Acute[1]) + Tap(E[0], E[1]) + Tap(L[0], L[1]) +
               Tap(L[0], L[1]) + Tap(O[0], O[1]) + Tap(Space[0], Space[1]) + Tap(W[0], W[1]) + Tap(O[0], O[1]) +
               "command 10\n" + Tap(Ctrl[0], Ctrl[1]) + Tap(L[0], L[1]) + Tap(Shift[0], Shift[1]) + Tap(H[0], H[1]));
    EXPECT_TRUE(WaitForLine("key H shift")) << Recorded();
    EXPECT_EQ(LastText(), "H\\u{e9}llo\\u{20}w\\u{f6}rld\\u{20ac}\\u{1f600}\\u{20}H") << Recorded();
    const std::string record = Recorded();
    EXPECT_NE(record.find("\nkey \\u{c} ctrl\n"), std::string::npos) << "Ctrl+L arrives as Ctrl and the L key";
    EXPECT_NE(record.find("\nkey \\u{e9} -\n"), std::string::npos) << "an accented letter is one key, no modifier";
    EXPECT_EQ(host.Finish(), 0) << host.Trace();
}

// A tap and a slide on the panel, in its own coordinates.
void TapPanel(VirtualPointer& pointer, int x, int y) { pointer.TapAt(PanelLeft + x, PanelTop + y); }
void SlidePanel(VirtualPointer& pointer, int x1, int y1, int x2, int y2) {
    pointer.MoveTo(PanelLeft + x1, PanelTop + y1);
    pointer.Press(true);
    pointer.MoveTo(PanelLeft + (x1 + x2) / 2, PanelTop + (y1 + y2) / 2);
    pointer.MoveTo(PanelLeft + x2, PanelTop + y2);
    pointer.Press(false);
}

// The panel's picture as the headless host paints it for the settings stored
// in the device root `root` (while no other host runs for it).
QImage PanelPicture(const std::string& root) {
    std::string out, err;
    const std::string painted = root + "/panel.png";
    if (RunCommand(HostPath() + " --headless", "paint\nscreenshot " + painted + "\n", out, err) != 0) return QImage();
    return QImage(QString::fromStdString(painted)).convertToFormat(QImage::Format_RGB32);
}

// Whether `shot` shows `picture` at (left, top).
bool Shows(const QImage& shot, const QImage& picture, int left, int top) {
    if (left < 0 || top < 0 || shot.width() < left + picture.width() || shot.height() < top + picture.height())
        return false;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (shot.pixel(left + x, top + y) != picture.pixel(x, y)) return false;
        }
    }
    return true;
}

TEST_F(WaylandSessionTest, DockedPanelKeepsItsBandAndTypesWhatThePointerTaps) {
    InstallKeyboard();
    const QImage drawn = PanelPicture(root_);
    ASSERT_EQ(drawn.size(), QSize(PanelWidth, PanelHeight));
    ASSERT_NE(drawn.pixel(60, 60), drawn.pixel(440, 150)) << "the panel's pictures are drawn, not a blank";
    const QSize before = RecordedSize();
    ASSERT_FALSE(before.isEmpty()) << Recorded();
    const std::string docked = "size " + std::to_string(before.width()) + " " + std::to_string(before.height() - PanelHeight);

    // The seat has its pointer before the host starts, out of the panel's way.
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.Ready()) << "the compositor offers no virtual pointer";
    pointer.MoveTo(0, 0);
    // The application speaks no text-input: auto-show would keep the panel hidden.
    HostProcess host({"--inject", "--auto-show", "off"});
    // The compositor keeps the panel's band free: the tiled application shrinks.
    EXPECT_TRUE(WaitForLine(docked)) << Recorded();
    // What the output shows there is the panel's picture.
    QImage shot;
    const auto showsPanel = [&drawn](const QImage& shown) { return Shows(shown, drawn, PanelLeft, PanelTop); };
    ASSERT_TRUE(WaitForScreen(showsPanel, shot)) << host.Trace();

    TapPanel(pointer, H[0], H[1]);
    SlidePanel(pointer, E[0], E[1], E[0] + 35, E[1]);
    TapPanel(pointer, Acute[0], Acute[1]);
    TapPanel(pointer, E[0], E[1]);
    EXPECT_TRUE(WaitForLine("text hE\\u{e9}")) << Recorded() << host.Trace();

    // Hidden, the panel gives its band back; its button at the bottom right
    // corner brings it back, with its picture.
    SIPINFO info = {};
    ASSERT_TRUE(AskRunningHost(false, info));
    info.fdwFlags &= ~SIPF_ON;
    ASSERT_TRUE(AskRunningHost(true, info));
    EXPECT_TRUE(WaitForLine("size " + std::to_string(before.width()) + " " + std::to_string(before.height())))
        << Recorded();
    // The button is tapped until the compositor, having shown it, hands it the tap.
    const size_t hidden = Recorded().size();
    bool back = false;
    for (int taps = 0; taps < 50 && !back; ++taps) {
        pointer.TapAt(OutputWidth - 20, OutputHeight - 10);
        for (int tries = 0; tries < 10 && !back; ++tries) {
            back = Recorded().find(docked, hidden) != std::string::npos;
            if (!back) usleep(20000);
        }
    }
    EXPECT_TRUE(back) << Recorded();
    pointer.MoveTo(0, 0);
    EXPECT_TRUE(WaitForScreen(showsPanel, shot));
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Finish(), 0);
}

// The keyboard's menu as the platform builds it from the menu's rows, and its
// picture: Qt's own menu, in the style and fonts the host has.
struct MenuLook {
    QImage picture;
    std::vector<QRect> items;  // by row; empty for a separator
};

MenuLook KeyboardMenuLook(int advisoryLines) {
    int argc = 1;
    char name[] = "device_tests";
    char* argv[] = {name, nullptr};
    const QApplication application(argc, argv);
    QMenu menu;
    auto* radio = new QActionGroup(&menu);
    std::vector<QAction*> actions;
    for (const MenuRow& row : MenuRows) {
        actions.push_back(row.id != 0 ? menu.addAction(QString::fromUtf16(row.text)) : menu.addSeparator());
        // The number of advisory lines shown is marked, as a radio item.
        if (row.id == static_cast<UINT>(NoLinesItem - advisoryLines)) {
            actions.back()->setCheckable(true);
            actions.back()->setChecked(true);
            radio->addAction(actions.back());
        }
    }
    menu.resize(menu.sizeHint());
    MenuLook look;
    look.picture = QImage(menu.size(), QImage::Format_RGB32);
    look.picture.fill(Qt::white);
    QPainter painter(&look.picture);
    menu.render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    for (size_t row = 0; row < actions.size(); ++row)
        look.items.push_back(MenuRows[row].id != 0 ? menu.actionGeometry(actions[row]) : QRect());
    return look;
}

size_t RowOf(UINT item) {
    for (size_t row = 0; row < std::size(MenuRows); ++row) {
        if (MenuRows[row].id == item) return row;
    }
    return 0;
}

// The pixels of `area` that `shot` shows unlike `before`: their bounding box.
QRect Changed(const QImage& before, const QImage& shot, const QRect& area) {
    QRect changed;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (before.pixel(x, y) != shot.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

// The keyboard's menu and boxes on the docked panel: popups of its layer surface.
class WaylandPopupTest : public WaylandSessionTest {
protected:
    void SetUp() override {
        WaylandSessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        InstallKeyboard();
        // The panel's pictures, with no advisory lines and with two.
        panels_[0] = PanelPicture(root_);
        SetAdvisoryLines(2);
        panels_[2] = PanelPicture(root_);
        SetAdvisoryLines(0);
        ASSERT_EQ(panels_[0].size(), QSize(PanelWidth, PanelHeight));
        ASSERT_EQ(panels_[2].size(), QSize(PanelWidth, PanelHeight + 2 * AdvisoryLineHeight));
        for (int lines = 0; lines <= 2; ++lines) looks_[lines] = KeyboardMenuLook(lines);
        look_ = looks_[0];
        ASSERT_FALSE(look_.picture.isNull());
        pointer_ = std::make_unique<VirtualPointer>();
        ASSERT_TRUE(pointer_->Ready()) << "the compositor offers no virtual pointer";
        pointer_->MoveTo(0, 0);
    }

    // Starts the host and waits until the output shows its panel.
    void StartHost() {
        host_ = std::make_unique<HostProcess>(std::vector<std::string>{"--inject", "--auto-show", "off"});
        WaitForPanel(0);
    }
    // Waits until the output shows the panel with `lines` advisory lines (the
    // pointer out of its way).
    void WaitForPanel(int lines) {
        look_ = looks_[lines];
        pointer_->MoveTo(0, 0);
        const QImage& panel = panels_[lines];
        const int top = OutputHeight - panel.height();
        ASSERT_TRUE(WaitForScreen([&panel, top](const QImage& shown) { return Shows(shown, panel, PanelLeft, top); },
                                  shown_))
            << host_->Trace();
        panelTop_ = top;
    }

    // The menu key's middle, and where the menu opens: its bottom edge just
    // above the menu key, centred on the key's column.
    QPoint MenuKey() const {
        const PixelSpan across = ColumnSpan(GridColumns - 1);
        const PixelSpan down = RowSpan(GridRows - 1);
        return QPoint(PanelLeft + (across.first + across.last) / 2, panelTop_ + (down.first + down.last) / 2);
    }
    QPoint MenuOrigin() const {
        const PixelSpan across = ColumnSpan(GridColumns - 1);
        const PixelSpan down = RowSpan(GridRows - 1);
        return QPoint(PanelLeft + (across.first + across.last + 1) / 2 - look_.picture.width() / 2,
                      panelTop_ + down.first - look_.picture.height());
    }

    // Taps the menu key and waits for the menu to show where it belongs.
    bool OpenMenu() {
        before_ = shown_;
        pointer_->TapAt(MenuKey().x(), MenuKey().y());
        const QPoint origin = MenuOrigin();
        return WaitForScreen(
            [this, origin](const QImage& shown) { return Shows(shown, look_.picture, origin.x(), origin.y()); },
            shown_);
    }
    // Taps the menu's item `item`; the pointer then leaves what it opens.
    void Choose(UINT item) {
        const QRect row = look_.items[RowOf(item)].translated(MenuOrigin());
        pointer_->TapAt(row.center().x(), row.center().y());
        pointer_->MoveTo(0, 0);
    }

    // What shows above the panel that did not before the menu key was
    // tapped, once it is a box centred just above the panel. (The
    // application's caption, high above, changes as the focus comes and goes.)
    bool WaitForBox(QRect& box) {
        const QRect above(PanelLeft, 100, PanelWidth, panelTop_ - 100);
        return WaitForScreen(
            [this, &box, &above](const QImage& shown) {
                box = Changed(before_, shown, above);
                return !box.isEmpty() && box.bottom() == panelTop_ - 1 &&
                       std::abs(box.center().x() - (PanelLeft + PanelWidth / 2)) <= 1;
            },
            shown_);
    }
    // Waits for `area` to show again what it showed before the menu key was
    // tapped (the pointer out of its way).
    bool WaitForGone(const QRect& area) {
        pointer_->MoveTo(0, 0);
        return WaitForScreen([this, &area](const QImage& shown) { return Changed(before_, shown, area).isEmpty(); },
                             shown_);
    }

    // The process of sway's window titled `title`, within a few seconds (0:
    // none); whether there is no such window within a few seconds.
    pid_t WaitForWindow(const std::string& title) {
        for (int tries = 0; tries < 250; ++tries) {
            if (const pid_t pid = WindowProcess(QJsonDocument::fromJson(QByteArray::fromStdString(Sway("-t get_tree"))).object(), title))
                return pid;
            usleep(20000);
        }
        return 0;
    }
    bool WaitForNoWindow(const std::string& title) {
        for (int tries = 0; tries < 250; ++tries) {
            if (WindowProcess(QJsonDocument::fromJson(QByteArray::fromStdString(Sway("-t get_tree"))).object(), title) == 0)
                return true;
            usleep(20000);
        }
        return false;
    }
    static pid_t WindowProcess(const QJsonObject& node, const std::string& title) {
        if (node["name"].toString().toStdString() == title && node.contains("pid")) return node["pid"].toInt();
        for (const QJsonValue& child : node["nodes"].toArray()) {
            if (const pid_t pid = WindowProcess(child.toObject(), title)) return pid;
        }
        return 0;
    }

    QImage panels_[3];
    MenuLook looks_[3];  // by the number of advisory lines, which the menu marks
    MenuLook look_;      // the one the panel's lines now call for
    std::unique_ptr<VirtualPointer> pointer_;
    std::unique_ptr<HostProcess> host_;
    int panelTop_ = PanelTop;
    QImage before_, shown_;
};

TEST_F(WaylandPopupTest, TheMenuOpensAboveItsKeyATapOutsideDismissesItAndItsLinesResizeThePanel) {
    const QSize before = RecordedSize();
    ASSERT_FALSE(before.isEmpty()) << Recorded();
    const auto sized = [&before](int panelHeight) {
        return "size " + std::to_string(before.width()) + " " + std::to_string(before.height() - panelHeight);
    };
    StartHost();
    EXPECT_TRUE(WaitForLine(sized(PanelHeight))) << Recorded();
    ASSERT_TRUE(OpenMenu()) << "the menu, as Qt draws it, above the menu key";

    // A tap on the application dismisses the menu and types nothing.
    const QRect menu(MenuOrigin(), look_.picture.size());
    const std::string typed = LastText();
    pointer_->TapAt(20, 100);
    EXPECT_TRUE(WaitForGone(menu)) << "the compositor's popup_done takes the menu away";
    ASSERT_TRUE(OpenMenu()) << "the menu opens again";

    // Two advisory lines: the panel and its band grow by two lines.
    Choose(TwoLinesItem);
    const int taller = PanelHeight + 2 * AdvisoryLineHeight;
    EXPECT_TRUE(WaitForLine(sized(taller))) << Recorded();
    WaitForPanel(2);
    EXPECT_EQ(LastText(), typed);

    // From the taller panel the menu opens above it, and no lines shrink it back.
    ASSERT_TRUE(OpenMenu());
    Choose(NoLinesItem);
    EXPECT_TRUE(WaitForLine(sized(PanelHeight))) << Recorded();
    WaitForPanel(0);
    host_->Signal(SIGTERM);
    EXPECT_EQ(host_->Finish(), 0);
}

TEST_F(WaylandPopupTest, TheMenuStartsTheOptionsProgramAndShowsTheAboutBoxAndMessages) {
    // The options program opens on the compositor, as the host's companions do.
    const std::string programs = root_ + "/fs/windows";
    std::filesystem::create_directories(programs);
    std::filesystem::create_symlink(OPTIONS_PATH, programs + "/TaporaOptions");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string saved = platform ? platform : "";
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    StartHost();
    platform ? setenv("QT_QPA_PLATFORM", saved.c_str(), 1) : unsetenv("QT_QPA_PLATFORM");

    ASSERT_TRUE(OpenMenu());
    Choose(OptionsItem);
    const pid_t options = WaitForWindow("Tapora Options");
    ASSERT_NE(options, 0) << Sway("-t get_tree");
    kill(options, SIGTERM);
    EXPECT_TRUE(WaitForNoWindow("Tapora Options"));
    WaitForPanel(0);

    // The About box opens centred above the panel, its caption on top; its OK
    // button (12 of the box's 164 dialog units above its bottom) closes it.
    ASSERT_TRUE(OpenMenu());
    Choose(AboutItem);
    QRect box;
    ASSERT_TRUE(WaitForBox(box)) << "the About box above the panel";
    EXPECT_GT(box.height(), 200);
    pointer_->TapAt(box.center().x(), box.bottom() - box.height() * 12 / 164);
    EXPECT_TRUE(WaitForGone(box)) << "its OK button closes the About box";

    // Without the options program the keyboard says so in a message box; a
    // tap outside dismisses it too.
    std::filesystem::remove(programs + "/TaporaOptions");
    ASSERT_TRUE(OpenMenu());
    Choose(OptionsItem);
    ASSERT_TRUE(WaitForBox(box)) << "the message box above the panel";
    pointer_->TapAt(20, 100);
    EXPECT_TRUE(WaitForGone(box));
    ASSERT_TRUE(OpenMenu()) << "the panel answers again";
    host_->Signal(SIGTERM);
    EXPECT_EQ(host_->Finish(), 0);
}

// The usable area sway gives the workspace on output `output`.
QRect WorkspaceArea(const std::string& workspaces, const std::string& output) {
    for (const QJsonValue& workspace : QJsonDocument::fromJson(QByteArray::fromStdString(workspaces)).array()) {
        const QJsonObject object = workspace.toObject();
        if (object["output"].toString().toStdString() != output) continue;
        const QJsonObject rect = object["rect"].toObject();
        return QRect(rect["x"].toInt(), rect["y"].toInt(), rect["width"].toInt(), rect["height"].toInt());
    }
    return QRect();
}

TEST_F(WaylandSessionTest, ThePanelDocksOnTheOutputTheCommandLineNames) {
    InstallKeyboard();
    const QImage panel = PanelPicture(root_);
    ASSERT_EQ(panel.size(), QSize(PanelWidth, PanelHeight));
    Sway("create_output");
    Sway("output HEADLESS-2 resolution 800x600");
    const auto secondHeight = [this] { return WorkspaceArea(Sway("-t get_workspaces"), "HEADLESS-2").height(); };
    for (int tries = 0; tries < 250 && secondHeight() != 600; ++tries) usleep(20000);
    ASSERT_EQ(secondHeight(), 600) << Sway("-t get_workspaces");

    std::string out, err;
    EXPECT_EQ(RunCommand(HostPath() + " --inject --output HEADLESS-3", "", out, err), 2);
    EXPECT_EQ(err,
              "input-panel-host: the Wayland compositor has no output \"HEADLESS-3\" (its outputs: HEADLESS-1, "
              "HEADLESS-2)\n");

    // The panel and its band on the second output; the first keeps its whole height.
    const QRect first = WorkspaceArea(Sway("-t get_workspaces"), "HEADLESS-1");
    HostProcess host({"--inject", "--output", "HEADLESS-2", "--auto-show", "off"});
    for (int tries = 0; tries < 250 && secondHeight() != 600 - PanelHeight; ++tries) usleep(20000);
    EXPECT_EQ(secondHeight(), 600 - PanelHeight) << Sway("-t get_workspaces");
    QImage shot;
    EXPECT_TRUE(WaitForScreen(
        [&panel](const QImage& shown) { return Shows(shown, panel, (800 - PanelWidth) / 2, 600 - PanelHeight); }, shot,
        "HEADLESS-2"));
    EXPECT_EQ(WorkspaceArea(Sway("-t get_workspaces"), "HEADLESS-1"), first);
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Finish(), 0);
}

// A compositor that offers nothing but the core protocol.
class BareCompositor {
public:
    explicit BareCompositor(const std::string& folder) {
        display_ = wl_display_create();
        socket_ = folder + "/bare-0";
        if (display_ == nullptr || wl_display_add_socket(display_, socket_.c_str()) != 0) return;
        loop_ = std::thread([this] { wl_display_run(display_); });
    }
    ~BareCompositor() {
        if (loop_.joinable()) {
            wl_display_terminate(display_);
            loop_.join();
        }
        if (display_) wl_display_destroy(display_);
    }
    const std::string& Socket() const { return socket_; }

private:
    wl_display* display_ = nullptr;
    std::string socket_;
    std::thread loop_;
};

class BareCompositorTest : public DeviceTest {};

TEST_F(BareCompositorTest, TheMissingProtocolIsNamedOnOneLine) {
    const std::string runtime = root_ + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    BareCompositor compositor(runtime);
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
    const struct Case {
        const char* what;
        std::string arguments;
        std::string error;
    } cases[] = {
        {"the docked panel needs both", "--inject",
         "input-panel-host: the Wayland compositor lacks the layer-shell protocol (zwlr_layer_shell_v1) to dock the "
         "panel with and the virtual-keyboard protocol (zwp_virtual_keyboard_manager_v1) to type with\n"},
        {"a script only types", "--inject --headless",
         "input-panel-host: the Wayland compositor lacks the virtual-keyboard protocol "
         "(zwp_virtual_keyboard_manager_v1) to type with\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out, err;
        EXPECT_EQ(RunCommand("XDG_RUNTIME_DIR=" + runtime + " WAYLAND_DISPLAY=" + compositor.Socket() + " " + HostPath() +
                                 " " + c.arguments,
                             "", out, err),
                  1);
        EXPECT_EQ(err, c.error);
    }
}

}  // namespace
