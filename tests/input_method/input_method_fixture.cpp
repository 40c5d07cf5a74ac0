/*
 * Puts a simulated host around the input-method library, which it loads once per process and
 * drives through its class factory. SetUp installs hooks that record what the library asks and
 * give canned answers, then creates the input-panel window. Start selects a keyboard into that
 * window, and the tap helpers send it pen messages. To find where to tap, or which picture pixel
 * to expect, the helpers run this process's own keyboard engine on the stored settings. The hooks
 * reach the test through Current, so it must be set for as long as they are installed.
 */
#include "tests/input_method/input_method_fixture.h"
#include "tests/support/input_panel_window.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <cstdio>
#include <filesystem>

#include "keyboard/key_actions.h"
#include "keyboard/keyboard_zones.h"
#include "platform/message_box.h"
#include "keyboard/panel_geometry.h"
#include "settings/parameters.h"
#include "keyboard/pen_tracking.h"
#include "platform/process.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"
#include "platform/text.h"

const CLSID KeyboardClassId = {0x7C4E2A91, 0x3B6D, 0x4E58, {0xA1, 0xF2, 0x9D, 0x0B, 0x46, 0xC3, 0xE7, 0x18}};

namespace {

// The test running now: the hooks are plain functions.
InputMethodTest* Current = nullptr;

// What the simulated host answers for its panel.
SIPINFO HostPanel() {
    SIPINFO info = {};
    info.cbSize = sizeof info;
    info.fdwFlags = SIPF_ON | SIPF_DOCKED | SIPF_LOCKED;
    // The desktop ends where the panel begins, at 392. The panel's 222 pixels down to 614 are 160
    // for the keys and 31 for each of two advisory lines.
    info.rcVisibleDesktop = {0, 26, InputMethodTest::ScreenWidth, InputMethodTest::PanelTop};
    info.rcSipRect = {0, InputMethodTest::PanelTop, InputMethodTest::ScreenWidth, InputMethodTest::PanelBottom};
    return info;
}


}  // namespace

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text.c_str()); }

const InputMethodLibrary& TaporaInput() {
    // The initialiser runs once, so a failed load leaves null exports for the whole process, and
    // later tests stop at the first check in Start. The handle is not closed, which keeps the
    // function pointers valid.
    static const InputMethodLibrary library = [] {
        void* handle = dlopen(TAPORA_INPUT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            ADD_FAILURE() << dlerror();
            return InputMethodLibrary{nullptr, nullptr};
        }
        return InputMethodLibrary{reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject")),
                                  reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"))};
    }();
    return library;
}

void InputMethodTest::SetUp() {
    // The base comes first because root_ is read on the next line. The socket folder then lies
    // beside the device root, not in it.
    DeviceTest::SetUp();
    runtime_ = std::filesystem::path(root_).parent_path().string() + "/run";
    mkdir(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    Current = this;
    ReadAllOptions();  // this process's settings record, from the fresh device root
    StartWindowLayer();

    SetHostScreenSize(ScreenWidth, ScreenHeight);
    // A set is only recorded: later queries still get the same HostPanel answer.
    SetSipInfoHandler([](SIPINFO* info, bool set) -> BOOL {
        if (set)
            Current->setInfos_.push_back(*info);
        else
            *info = HostPanel();
        return TRUE;
    });
    SetModalAnswerSource([](const ModalRequest& request) {
        InputMethodTest& test = *Current;
        // Recorded before whileUp_ runs, and with the unload state sampled now, while the modal
        // thing still counts as up. Null strings are stored as empty ones.
        test.asked_.push_back({request.kind, request.owner, request.caption ? request.caption : u"",
                               request.text ? request.text : u"", request.type, request.resourceId,
                               TaporaInput().canUnloadNow()});
        if (test.whileUp_) test.whileUp_(request);
        // Answers are taken from the front. With none queued a message box gets OK, and a menu or
        // dialog gets 0, which for a menu means nothing chosen. As whileUp_ has already run, it
        // can still queue the answer.
        if (test.answers_.empty()) return request.kind == ModalKind::MessageBox ? IDOK : 0;
        const int answer = test.answers_.front();
        test.answers_.erase(test.answers_.begin());
        return answer;
    });
    SetProcessStartObserver([](const WCHAR* path, const WCHAR* commandLine) -> BOOL {
        // Starts that are made to fail are recorded too, so a test can tell a failed attempt from
        // none.
        Current->starts_.push_back(Utf8(path ? path : u"") + "|" + Utf8(commandLine ? commandLine : u""));
        return Current->startFails_ ? FALSE : TRUE;
    });

    inputPanel_ = CreateInputPanelWindow(PanelTop, ScreenWidth, PanelBottom - PanelTop);
    ASSERT_NE(inputPanel_, nullptr);
}

void InputMethodTest::TearDown() {
    // Stopping comes before the window and the hooks go, since Deselect works on the panel and
    // hands the host its information back through the SIP handler. A test that never filled
    // method_ skips this.
    if (method_ != nullptr) Stop();
    DestroyInputPanelWindow(inputPanel_);
    SetSipInfoHandler(nullptr);
    SetHostScreenSize(0, 0);
    SetModalAnswerSource(nullptr);
    SetMessageBoxPresenter(nullptr);
    SetProcessStartObserver(nullptr);
    // Deferred deletions run while Current is still set.
    RunEvents();
    Current = nullptr;
    DeviceTest::TearDown();
}

void InputMethodTest::Start() {
    ASSERT_NE(TaporaInput().getClassObject, nullptr);
    ASSERT_EQ(TaporaInput().getClassObject(KeyboardClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory_)),
              S_OK);
    ASSERT_EQ(factory_->CreateInstance(nullptr, IID_IInputMethod, reinterpret_cast<void**>(&method_)), S_OK);
    // Select comes before RegisterCallback, so the keyboard window exists when the callback first
    // hears of the panel.
    ASSERT_EQ(method_->Select(inputPanel_), S_OK);
    ASSERT_EQ(method_->RegisterCallback(&callback_), S_OK);
    RunEvents();
}

void InputMethodTest::Stop() {
    EXPECT_EQ(method_->Deselect(), S_OK);
    // A count of 0 shows that the library kept no reference of its own. Clearing the pointers
    // afterwards keeps TearDown from stopping twice.
    EXPECT_EQ(method_->Release(), 0u);
    EXPECT_EQ(factory_->Release(), 0u);
    method_ = nullptr;
    factory_ = nullptr;
    RunEvents();
}

HWND InputMethodTest::Keyboard() const { return GetWindow(inputPanel_, GW_CHILD); }

HWND InputMethodTest::LineBox(int line) const { return GetDlgItem(Keyboard(), 10 + line); }

std::u16string InputMethodTest::LineText(int line) const {
    WCHAR text[600] = {};
    GetWindowTextW(LineBox(line), text, 600);
    return text;
}

void InputMethodTest::Tap(int x, int y) {
    // Both coordinates are packed into 16 bits each. SendMessageW returns after the window
    // procedure has run, so the press is fully handled before the release.
    const LPARAM position = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    SendMessageW(Keyboard(), WM_LBUTTONDOWN, MK_LBUTTON, position);
    SendMessageW(Keyboard(), WM_LBUTTONUP, 0, position);
}

void InputMethodTest::TapCharacter(WCHAR unit) {
    int x = 0, y = 0;
    ASSERT_TRUE(FindCharacter(unit, x, y)) << "no key shows " << static_cast<int>(unit);
    Tap(x, y);
}

void InputMethodTest::TapKind(KeyKind kind) {
    int x = 0, y = 0;
    ASSERT_TRUE(FindKind(kind, x, y)) << "no key of kind " << kind;
    Tap(x, y);
}

namespace {
// Looks through the start panels with this process's own engine, which the
// settings in the device root put in the same state as the library's.
bool FindCell(const std::function<bool(const CellContent&)>& wanted, int& x, int& y) {
    // Options are reread and the engine restarted on each search, so the result shows the start
    // panels. A modifier latched in the library meanwhile is not reflected. When nothing matches,
    // x and y stay as they were.
    ReadAllOptions();
    StartKeyboardInput();
    for (int row = 0; row < GridRows; ++row) {
        for (int column = 0; column < GridColumns; ++column) {
            if (!wanted(EvaluateCell(row, column, TapCode, 0))) continue;
            const PixelSpan across = ColumnSpan(column), down = RowSpan(row);
            x = (across.first + across.last) / 2;
            y = (down.first + down.last) / 2;
            return true;
        }
    }
    return false;
}
}  // namespace

bool InputMethodTest::FindCharacter(WCHAR unit, int& x, int& y) {
    return FindCell([unit](const CellContent& cell) { return cell.character == unit; }, x, y);
}

bool InputMethodTest::FindKind(KeyKind kind, int& x, int& y) {
    // The character must be 0, so a key that shows a character is not taken for one of this kind.
    return FindCell([kind](const CellContent& cell) { return cell.character == 0 && cell.kind == kind; }, x, y);
}

void InputMethodTest::WritePicture(const std::string& name, const QImage& picture, const char* format) const {
    const std::filesystem::path folder = std::filesystem::path(root_) / "fs/windows/Tapora/Image";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / (name + "." + format)).string()), format));
}

QRgb InputMethodTest::ZonePattern(ZoneId zone, int x, int y, int red) {
    // Green and blue hold the low 8 bits only: x = 300 gives blue 44. The mask drops the alpha
    // that qRgb sets, to match Pixel.
    return qRgb(red >= 0 ? red : 0x30 + 0x30 * zone, y & 0xFF, x & 0xFF) & 0xFFFFFF;
}

void InputMethodTest::WriteZonePictures(int red) const {
    for (int id = FirstPictureId; id <= LastPanelId; ++id) {
        QImage picture(KeyAreaWidth, KeyAreaHeight, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, ZonePattern(PanelOf(id).zone, x, y, red));
        }
        WritePicture(Utf8(PictureName(id)), picture, "png");
    }
}

QRgb InputMethodTest::PicturePixel(int x, int y, int red) {
    ReadAllOptions();
    StartKeyboardInput();
    ZoneCell cell = {};
    if (!FindZone(HitRow(y), HitColumn(x), cell)) return 0xDEAD;
    // Each picture starts at its zone's left edge, so x is made relative to it while y is not. In
    // a zone starting at 100, x = 110 gives blue 10.
    return ZonePattern(cell.zone, x - ZoneRect(cell.zone).x, y, red);
}

QImage InputMethodTest::Surface(HWND window) {
    const auto* surface = static_cast<const QtSurface*>(GetWindowSurface(window));
    return surface ? surface->Image() : QImage();
}

QRgb InputMethodTest::Pixel(HWND window, int x, int y) { return Surface(window).pixel(x, y) & 0xFFFFFF; }

void InputMethodTest::RunEvents() {
    QCoreApplication::processEvents();
    // processEvents alone can leave deleteLater objects waiting, so they are flushed here. The
    // second pass handles what their destruction posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool InputMethodTest::RunEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asked once more, so a condition met in the last round before the timeout still counts. The
    // predicate must therefore bear repeated calls.
    return done();
}
