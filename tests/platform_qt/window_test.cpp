// Windows on real Qt widgets: creation and destruction, painting, pen input
// with capture, text boxes, fonts, geometry and finding windows.
#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <array>
#include <ostream>
#include <string>

#include "tests/platform_qt/window_fixture.h"

namespace {

constexpr DWORD AdvisoryBoxStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | SS_NOTIFY | SS_NOPREFIX;

std::u16string TextOf(HWND window) {
    WCHAR buffer[128];
    const int length = GetWindowTextW(window, buffer, 128);
    return std::u16string(buffer, length);
}

QLabel* LabelOf(HWND box) { return qobject_cast<QLabel*>(WindowWidget(box)); }

struct Pen {
    UINT message;
    int x, y;
    WPARAM keys;
    bool operator==(const Pen&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Pen& pen) {
        return out << std::hex << pen.message << std::dec << " (" << pen.x << ", " << pen.y << ") keys "
                   << pen.keys;
    }
};

// Pen messages of `window`; with `strokeOnly`, only those of a pressed stroke
// (the cursor's moves before a press do not count).
std::vector<Pen> PenMessagesOf(HWND window, bool strokeOnly = false) {
    std::vector<Pen> pen;
    for (const Received& received : WindowTest::log_) {
        if (received.window != window) continue;
        if (received.message < WM_MOUSEMOVE || received.message > WM_LBUTTONUP) continue;
        if (strokeOnly && received.message == WM_MOUSEMOVE && received.wParam != MK_LBUTTON) continue;
        pen.push_back({received.message, GET_X_LPARAM(received.lParam), GET_Y_LPARAM(received.lParam),
                       received.wParam});
    }
    return pen;
}

}  // namespace

TEST_F(WindowTest, CreateArrivesBeforeCreationReturnsAndDestroyReachesEveryChild) {
    HWND seenInCreate = nullptr;
    BOOL liveInCreate = FALSE;
    reaction_ = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE && seenInCreate == nullptr) {
            seenInCreate = window;
            liveInCreate = IsWindow(window);
        }
        return std::nullopt;
    };
    HWND top = Make(u"Top", 0, 0, 0, 100, 50);
    EXPECT_EQ(seenInCreate, top);
    EXPECT_TRUE(liveInCreate);
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.front().message, WM_CREATE);

    HWND child = Make(nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 7);
    HWND box = CreateWindowExW(0, u"static", u"text", WS_CHILD, 0, 0, 10, 10, child, 8);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(UnregisterClassW(u"Recorder", nullptr));  // its windows still exist

    log_.clear();
    EXPECT_TRUE(DestroyWindow(top));
    std::vector<HWND> destroyed;
    for (const Received& received : log_) {
        if (received.message == WM_DESTROY) destroyed.push_back(received.window);
    }
    EXPECT_EQ(destroyed, (std::vector<HWND>{top, child}));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(SendMessageW(child, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(top));

    // A procedure that refuses its creation gets WM_DESTROY, and nobody a window.
    log_.clear();
    reaction_ = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE) return -1;
        return std::nullopt;
    };
    EXPECT_EQ(CreateWindowExW(0, u"Recorder", u"Refused", 0, 0, 0, 10, 10, nullptr, 0), nullptr);
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_EQ(log_[1].message, WM_DESTROY);
    reaction_ = nullptr;

    EXPECT_EQ(CreateWindowExW(0, u"Recorder", nullptr, WS_CHILD, 0, 0, 10, 10, nullptr, 0), nullptr);
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, 0, 0, 0, 10, 10, nullptr, 0), nullptr);
}

TEST_F(WindowTest, InvalidatedPartsArePaintedOnceFromTheEventLoop) {
    std::vector<PAINTSTRUCT> paints;
    reaction_ = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        paints.push_back(paint);
        EndPaint(window, &paint);
        return 0;
    };
    HWND window = Make(u"Painted", WS_VISIBLE, 0, 0, 200, 100);
    EXPECT_TRUE(paints.empty());
    RunEvents();
    ASSERT_EQ(paints.size(), 1u);  // the first paint covers everything
    EXPECT_EQ(paints[0].rcPaint.right, 200);
    EXPECT_EQ(paints[0].rcPaint.bottom, 100);
    EXPECT_EQ(paints[0].hdc, GetWindowSurface(window));
    EXPECT_FALSE(paints[0].fErase);  // the class brush erased it

    GetWindowSurface(window)->InvertRect(0, 0, 200, 100);
    const RECT first = {10, 10, 20, 20}, second = {50, 40, 60, 60};
    InvalidateRect(window, &first, TRUE);
    InvalidateRect(window, &second, FALSE);
    EXPECT_EQ(paints.size(), 1u);
    RunEvents();
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[1].rcPaint.left, 10);
    EXPECT_EQ(paints[1].rcPaint.top, 10);
    EXPECT_EQ(paints[1].rcPaint.right, 60);
    EXPECT_EQ(paints[1].rcPaint.bottom, 60);
    EXPECT_EQ(Pixel(window, 15, 15), 0xFFFFFFu);  // erased with the white brush
    EXPECT_EQ(Pixel(window, 5, 5), 0x000000u);    // outside: as it was

    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(paints.size(), 3u);
    RunEvents();
    EXPECT_EQ(paints.size(), 3u);
}

TEST_F(WindowTest, SizeChangesKeepTheSurfaceAndPlaceChildrenInTheParent) {
    HWND top = Make(u"Host", WS_VISIBLE, 30, 40, 300, 200);
    HWND panel = Make(u"Panel", WS_CHILD, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, top);
    RECT rect;
    ASSERT_TRUE(GetClientRect(panel, &rect));
    EXPECT_EQ(rect.right, 0);
    EXPECT_EQ(rect.bottom, 0);

    SetWindowPos(panel, nullptr, 10, 20, 100, 50, SWP_NOZORDER);
    GetWindowSurface(panel)->InvertRect(0, 0, 5, 5);
    SetWindowPos(panel, nullptr, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(GetWindowRect(panel, &rect));
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 60);
    EXPECT_EQ(rect.right - rect.left, 120);
    EXPECT_EQ(rect.bottom - rect.top, 60);
    EXPECT_EQ(static_cast<const QtSurface*>(GetWindowSurface(panel))->Image().size(), QSize(120, 60));
    EXPECT_EQ(Pixel(panel, 2, 2), 0x000000u);  // drawn before the resize, still there

    // A box reaching past its parent on both sides is clipped by it.
    HWND wide = CreateWindowExW(0, u"STATIC", nullptr, AdvisoryBoxStyle, -1, 160, 65536, 20, top, 10);
    ASSERT_TRUE(GetClientRect(wide, &rect));
    EXPECT_EQ(rect.right, 65536);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowWidget(top)));
    EXPECT_LE(LabelOf(wide)->visibleRegion().boundingRect().width(), 300);
}

TEST_F(WindowTest, CapturedPenKeepsReachingTheWindowOutsideIt) {
    HWND top = Make(u"Pen", WS_VISIBLE, 0, 0, 300, 200);
    HWND panel = Make(nullptr, WS_CHILD | WS_VISIBLE, 50, 40, 100, 60, top);
    reaction_ = [panel](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (window == panel && message == WM_LBUTTONDOWN) SetCapture(panel);
        if (window == panel && message == WM_LBUTTONUP) ReleaseCapture();
        return std::nullopt;
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowWidget(top)));
    QWindow* screenWindow = WindowWidget(top)->windowHandle();

    QTest::mousePress(screenWindow, Qt::LeftButton, {}, QPoint(60, 50));
    EXPECT_EQ(GetCapture(), panel);
    QTest::mouseMove(screenWindow, QPoint(20, 30));
    QTest::mouseRelease(screenWindow, Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(GetCapture(), nullptr);
    const std::vector<Pen> stroke = {{WM_LBUTTONDOWN, 10, 10, MK_LBUTTON},
                                     {WM_MOUSEMOVE, -30, -10, MK_LBUTTON},
                                     {WM_MOUSEMOVE, -40, -35, MK_LBUTTON},
                                     {WM_LBUTTONUP, -40, -35, 0}};
    EXPECT_EQ(PenMessagesOf(panel, true), stroke);
    EXPECT_TRUE(PenMessagesOf(top).empty());

    // Held without a press, the capture still takes moves over the other window.
    log_.clear();
    SetCapture(panel);
    QTest::mouseMove(screenWindow, QPoint(30, 40));
    ReleaseCapture();
    EXPECT_EQ(PenMessagesOf(panel), (std::vector<Pen>{{WM_MOUSEMOVE, -20, 0, 0}}));
    EXPECT_TRUE(PenMessagesOf(top).empty());
}

// A scaled window keeps its own pixels: its client size, its surface and
// the pen's positions; its widget and its boxes' places and fonts grow with
// the scale, and its surface shows pixel for pixel at a whole factor,
// smoothly at any other.
TEST_F(WindowTest, AScaledWindowTakesThePenInItsOwnPixelsAndShowsItsSurfaceScaled) {
    HWND top = Make(u"Scaled", WS_VISIBLE, 30, 40, 400, 300);
    HWND panel = Make(u"Panel", WS_CHILD | WS_VISIBLE, 10, 20, 100, 50, top);
    HWND box = CreateWindowExW(0, u"STATIC", nullptr, AdvisoryBoxStyle, -1, 30, 65536, 20, panel, 10);
    ASSERT_NE(box, nullptr);
    LOGFONTW description = {};
    description.lfHeight = -10;
    HFONT font = CreateFontIndirectW(&description);
    SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    DeleteObject(font);
    EXPECT_FALSE(SetWindowScale(top, {2, 1})) << "a top-level window";
    EXPECT_FALSE(SetWindowScale(panel, {0, 1}));

    ASSERT_TRUE(SetWindowScale(panel, {2, 1}));
    RECT rect;
    ASSERT_TRUE(GetClientRect(panel, &rect));
    EXPECT_EQ((std::array<long, 2>{rect.right, rect.bottom}), (std::array<long, 2>{100, 50}));
    ASSERT_TRUE(GetWindowRect(panel, &rect));
    EXPECT_EQ((std::array<long, 4>{rect.left, rect.top, rect.right, rect.bottom}),
              (std::array<long, 4>{40, 60, 240, 160})) << "placed in the parent's pixels, twice its size";
    EXPECT_EQ(WindowWidget(box)->geometry(), QRect(-2, 60, 131072, 40));
    EXPECT_EQ(LabelOf(box)->font().pixelSize(), 20);
    SetWindowPos(panel, nullptr, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(WindowWidget(panel)->geometry(), QRect(10, 20, 240, 120));
    EXPECT_EQ(static_cast<const QtSurface*>(GetWindowSurface(panel))->Image().size(), QSize(120, 60));

    // Client column 0 black, the rest white, as the widget shows it.
    GetWindowSurface(panel)->InvertRect(0, 0, 1, 60);
    const QImage twice = WindowWidget(panel)->grab().toImage();
    EXPECT_EQ(twice.pixel(0, 5) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(twice.pixel(1, 5) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(twice.pixel(2, 5) & 0xFFFFFF, 0xFFFFFFu) << "pixel for pixel at a whole factor";
    ASSERT_TRUE(SetWindowScale(panel, {5, 4}));
    const QImage quarter = WindowWidget(panel)->grab().toImage();
    EXPECT_EQ(quarter.width(), 150);
    const int blended = qGray(quarter.pixel(1, 5));
    EXPECT_GT(blended, 0) << "smoothly between its pixels";
    EXPECT_LT(blended, 255);
    EXPECT_EQ(qGray(quarter.pixel(5, 5)), 255);

    // The pen reaches it in its own pixels, the pixel it lands on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowWidget(top)));
    QWindow* screenWindow = WindowWidget(top)->windowHandle();
    log_.clear();
    QTest::mouseClick(screenWindow, Qt::LeftButton, {}, QPoint(10 + 5, 20 + 9));
    QTest::mouseClick(screenWindow, Qt::LeftButton, {}, QPoint(10 + 4, 20 + 10), 500);
    const std::vector<Pen> taps = {{WM_LBUTTONDOWN, 4, 7, MK_LBUTTON},
                                   {WM_LBUTTONUP, 4, 7, 0},
                                   {WM_LBUTTONDOWN, 3, 8, MK_LBUTTON},
                                   {WM_LBUTTONUP, 3, 8, 0}};
    EXPECT_EQ(PenMessagesOf(panel, true), taps);
}

TEST_F(WindowTest, NotifyingBoxesReportClicksAndOthersLetThemThrough) {
    HWND top = Make(u"Boxes", WS_VISIBLE, 0, 0, 300, 200);
    HWND line0 = CreateWindowExW(0, u"STATIC", nullptr, AdvisoryBoxStyle, 0, 100, 300, 20, top, 10);
    HWND line1 = CreateWindowExW(0, u"STATIC", nullptr, AdvisoryBoxStyle, 0, 120, 300, 20, top, 11);
    HWND plain = CreateWindowExW(0, u"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 150, 300, 20, top, 12);
    ASSERT_TRUE(line0 && line1 && plain);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WindowWidget(top)));
    QWindow* screenWindow = WindowWidget(top)->windowHandle();

    QTest::mouseClick(screenWindow, Qt::LeftButton, {}, QPoint(5, 125));
    QTest::mouseClick(screenWindow, Qt::LeftButton, {}, QPoint(5, 105), 500);
    const std::vector<Received> commands = MessagesOf(top, WM_COMMAND);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].wParam, 11u);  // notification 0 (STN_CLICKED) in the high word
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(line1));
    EXPECT_EQ(commands[1].wParam, 10u);
    EXPECT_EQ(commands[1].lParam, reinterpret_cast<LPARAM>(line0));

    QTest::mouseClick(screenWindow, Qt::LeftButton, {}, QPoint(7, 155), 500);
    EXPECT_EQ(MessagesOf(top, WM_COMMAND).size(), 2u);
    ASSERT_EQ(MessagesOf(top, WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(MessagesOf(top, WM_LBUTTONDOWN)[0].lParam), 7);
    EXPECT_EQ(GET_Y_LPARAM(MessagesOf(top, WM_LBUTTONDOWN)[0].lParam), 155);
}

TEST_F(WindowTest, BoxesShowTheirTextInTheirFont) {
    HWND top = Make(u"Texts", WS_VISIBLE, 0, 0, 300, 200);
    HWND verbatim = CreateWindowExW(0, u"STATIC", nullptr, AdvisoryBoxStyle, 0, 0, 300, 20, top, 10);
    HWND prefixed =
        CreateWindowExW(0, u"STATIC", u"&Help && more", WS_CHILD | WS_VISIBLE, 0, 30, 300, 20, top, 11);
    ASSERT_TRUE(verbatim && prefixed);

    EXPECT_TRUE(SetWindowTextW(verbatim, u"    a\u00B6b && c"));
    EXPECT_EQ(TextOf(verbatim), u"    a\u00B6b && c");
    EXPECT_EQ(LabelOf(verbatim)->text(), QString::fromUtf16(u"    a\u00B6b && c"));
    EXPECT_EQ(TextOf(prefixed), u"&Help && more");
    EXPECT_EQ(LabelOf(prefixed)->text(), QString("Help & more"));
    WCHAR small[4];
    EXPECT_EQ(GetWindowTextW(prefixed, small, 4), 3);
    EXPECT_EQ(std::u16string(small), u"&He");

    const int dotsPerInch = GetDeviceCaps(GetWindowSurface(top), LOGPIXELSY);
    EXPECT_GT(dotsPerInch, 0);
    LOGFONTW description = {};
    description.lfHeight = -(9 * dotsPerInch / 72);
    description.lfWeight = FW_BOLD;
    description.lfPitchAndFamily = FF_SWISS;
    std::copy_n(u"Tahoma", 7, description.lfFaceName);
    HFONT font = CreateFontIndirectW(&description);
    ASSERT_NE(font, nullptr);
    SendMessageW(verbatim, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    const QFont shown = LabelOf(verbatim)->font();  // kept after the handle is freed
    EXPECT_EQ(shown.pixelSize(), -description.lfHeight);
    EXPECT_EQ(shown.weight(), QFont::Bold);
    EXPECT_FALSE(QFontInfo(shown).family().isEmpty());  // a substitute when Tahoma is absent
}

TEST_F(WindowTest, WindowsAreFoundByClassTitleAndRelation) {
    HWND viewer = Make(u"Tapora Viewer", 0, 0, 0, 50, 50);
    HWND other = Make(u"Other", 0, 0, 0, 50, 50);
    HWND first = Make(u"Kid", WS_CHILD, 0, 0, 10, 10, viewer, 3);
    HWND second = Make(nullptr, WS_CHILD, 0, 0, 10, 10, viewer, 4);

    EXPECT_EQ(FindWindowW(u"recorder", u"TAPORA VIEWER"), viewer);
    EXPECT_EQ(FindWindowW(nullptr, u"Other"), other);
    EXPECT_EQ(FindWindowW(u"Recorder", nullptr), viewer);
    EXPECT_EQ(FindWindowW(u"Recorder", u"Nobody"), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"Kid"), nullptr);  // children are not top-level
    EXPECT_TRUE(SetWindowTextW(other, u"Renamed"));
    EXPECT_EQ(FindWindowW(nullptr, u"Renamed"), other);
    EXPECT_EQ(FindWindowW(nullptr, u"Other"), nullptr);

    EXPECT_EQ(GetWindow(viewer, GW_CHILD), first);
    EXPECT_EQ(GetDlgItem(viewer, 4), second);
    EXPECT_EQ(GetDlgCtrlID(second), 4);
    EXPECT_EQ(GetParent(second), viewer);
    EXPECT_EQ(GetParent(viewer), nullptr);
    DestroyWindow(first);
    EXPECT_EQ(GetWindow(viewer, GW_CHILD), second);
    EXPECT_EQ(GetWindow(second, GW_CHILD), nullptr);
}
