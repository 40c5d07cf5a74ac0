// The input method as a host runs it: libTaporaInput.so loaded with dlopen,
// an input-panel window of class "SipWndClass" with the panel information a
// host gives, a recording callback, and the modal and process hooks a host
// may install. A fresh device root, socket folder and image folder per test.
#pragma once
#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/device_fixture.h"
#include "tests/support/key_event_recorder.h"
#include "platform/input_method_interface.h"
#include "keyboard/keyboard_grid.h"
#include "keyboard/panel_tables.h"

// The library's two exports.
struct InputMethodLibrary {
    DllGetClassObjectFunction getClassObject;
    DllCanUnloadNowFunction canUnloadNow;
};
// Loaded once per process; a failed load fails the test that asked.
const InputMethodLibrary& TaporaInput();

extern const CLSID KeyboardClassId;  // {7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}

// What the library asked of the modal answer source.
struct ModalAsked {
    ModalKind kind;
    HWND owner;
    std::u16string caption, text;
    UINT type;
    int resourceId;
    HRESULT canUnloadNow;  // DllCanUnloadNow while it was up
};

class InputMethodTest : public DeviceTest {
public:
    // The simulated device: a 480 x 640 screen, the panel docked on a 26-pixel menu bar.
    static constexpr int ScreenWidth = 480;
    static constexpr int ScreenHeight = 640;
    static constexpr int PanelBottom = 614;
    static constexpr int PanelTop = 392;  // room for the keys and two advisory lines

protected:
    void SetUp() override;
    void TearDown() override;

    // Gets the class object, creates the object, selects it into the
    // input-panel window and registers the callback, as a host does.
    void Start();
    // Deselects and releases the object.
    void Stop();

    // The keyboard window: the first child of the input-panel window.
    HWND Keyboard() const;
    // The advisory-line box `line`, and its text.
    HWND LineBox(int line) const;
    std::u16string LineText(int line) const;

    // Pen strokes through the window procedure, at keyboard-window pixels.
    void Tap(int x, int y);
    // A tap on the centre of the first cell (reading order) showing `unit`, or of kind `kind`.
    void TapCharacter(WCHAR unit);
    void TapKind(KeyKind kind);
    // Centre pixel of the first cell showing `unit` / of kind `kind` on the start panels
    // for the settings stored now.
    static bool FindCharacter(WCHAR unit, int& x, int& y);
    static bool FindKind(KeyKind kind, int& x, int& y);

    // Writes a picture into the image folder as `name` + `extension` ("png", "bmp").
    void WritePicture(const std::string& name, const QImage& picture, const char* format) const;
    // Every panel picture (11 to 42) as a pattern of its zone: ZonePattern.
    void WriteZonePictures(int red = -1) const;
    // Pixel (x, y) of a zone picture painted by WriteZonePictures: red from the
    // zone (or `red` when given), green y, blue x, so a pixel tells where it came from.
    static QRgb ZonePattern(ZoneId zone, int x, int y, int red = -1);

    // What the zone pictures of WriteZonePictures put at pixel (x, y) of the key
    // area, for the settings stored now.
    static QRgb PicturePixel(int x, int y, int red = -1);

    // The keyboard window's surface, and one of its pixels (RGB only).
    static QImage Surface(HWND window);
    static QRgb Pixel(HWND window, int x, int y);

    // Runs the event loop until nothing is left to do.
    static void RunEvents();
    // Runs it until `done` holds or `timeoutMs` pass; returns `done()`.
    static bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000);

    // Answers for the next modal things, in order; `whileUp` runs while each is up.
    std::vector<int> answers_;
    std::function<void(const ModalRequest&)> whileUp_;
    std::vector<ModalAsked> asked_;
    // Every program start, as "path|command line"; starts succeed unless `startFails_`.
    std::vector<std::string> starts_;
    bool startFails_ = false;
    // Every SipSetInfo the library made.
    std::vector<SIPINFO> setInfos_;

    KeyEventRecorder callback_;
    HWND inputPanel_ = nullptr;
    IClassFactory* factory_ = nullptr;
    IInputMethod* method_ = nullptr;
    std::string runtime_;
};

std::string Utf8(const std::u16string& text);
