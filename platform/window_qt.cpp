// Windows as Qt widgets: classes, window records, messages, painting, pen
// input and capture, text boxes, and the proxies of windows of other processes.
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt_surface.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace {

// Windows point at their class directly, so an entry must stay at its address while any window
// uses it. The folded name is for comparing; GetClassNameW gives back the name as registered.
struct WindowClass {
    std::u16string name;
    std::u16string foldedName;
    UINT style;
    WNDPROC procedure;
    HBRUSH background;
};

// How long a send to another process waits for its answer.
constexpr int SendTimeoutMs = 5000;
// How long the question which window is active waits: an input panel asks it
// for every key, and a program that does not answer soon is not in front.
constexpr int ActiveQueryTimeoutMs = 500;

}  // namespace

struct Window {
    std::uint64_t serial = 0;                  // tells a live window from a later one at the same address
    const WindowClass* windowClass = nullptr;  // null for a proxy
    std::u16string title;
    DWORD style = 0;
    int id = 0;
    HWND parent = nullptr;               // parent of a child, owner of a top-level window
    QWidget* widget = nullptr;           // deleted later than the record, by the event loop
    std::unique_ptr<QtSurface> surface;  // null for text boxes and proxies
    QRect updateRect;                    // what is still to paint, in client pixels
    WindowScale scale;                   // of its client area, SetWindowScale's
    QRect placed;                        // a child: its origin in the parent's client pixels, its size in its own
    std::optional<QFont> font;           // a text box: the font WM_SETFONT gave, before its scale
    bool erasePending = false;
    bool paintQueued = false;
    // Set while DestroyWindow runs. The record is still in Windows then, so its procedure can be
    // sent messages, but searches for children, top-level windows and broadcast targets pass over
    // it.
    bool destroying = false;
    MessageListener* listener = nullptr;  // top-level windows
    std::string socketPath;               // a proxy's: where its owner listens
    WindowMessageTarget remoteTarget = TargetWindow;
};

namespace {

// Process-wide window state. The window manager of a device is one per
// session; here it is one per process, touched only on the user-interface thread.
std::vector<std::unique_ptr<WindowClass>> Classes;  // registered classes
// Membership here is what makes a handle valid. CreateWindowExW adds a record and DestroyWindow
// removes and frees it.
std::vector<Window*> Windows;                       // live windows, in creation order
std::vector<std::unique_ptr<Window>> Proxies;       // kept for the life of the process
HWND Capture = nullptr;
// Told of every WM_SETTEXT a window takes (window.h).
WindowTextObserver TextObserver = nullptr;
std::uint64_t NextSerial = 1;
// Nothing here looks a class up by its atom; a nonzero value only tells the caller that
// registration worked.
ATOM NextAtom = 0xC000;

LRESULT TextBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam);

// Built on first use and kept apart from Classes. FindClass tries it first, so a program cannot
// register a class of this name in any mixture of cases, and UnregisterClassW refuses to remove
// it.
const WindowClass& TextBoxClass() {
    static const WindowClass textBox = {u"STATIC", FoldCase(u"STATIC"), 0, TextBoxProcedure, nullptr};
    return textBox;
}

const WindowClass* FindClass(const WCHAR* name) {
    if (name == nullptr) return nullptr;
    const std::u16string folded = FoldCase(name);
    if (folded == TextBoxClass().foldedName) return &TextBoxClass();
    for (const auto& windowClass : Classes) {
        if (windowClass->foldedName == folded) return windowClass.get();
    }
    return nullptr;
}

// Compares addresses and never reads through the handle, so a handle to a destroyed window, or one
// that was never a window, simply gives null.
Window* LiveWindow(HWND window) {
    if (window == nullptr) return nullptr;
    const auto found = std::find(Windows.begin(), Windows.end(), window);
    return found == Windows.end() ? nullptr : *found;
}

// A new record can be allocated where a freed one was. Code that held a handle across a message or
// a turn of the event loop compares the serial as well, so it does not act on the newcomer.
Window* LiveWindow(HWND window, std::uint64_t serial) {
    Window* live = LiveWindow(window);
    return live && live->serial == serial ? live : nullptr;
}

const Window* FindProxy(HWND window) {
    for (const auto& proxy : Proxies) {
        if (proxy.get() == window) return proxy.get();
    }
    return nullptr;
}

// One proxy is kept for each pair of socket and target, so finding the same window twice gives
// equal handles. It is never freed, which keeps handles the program has stored valid for
// FindProxy.
HWND Proxy(const std::string& socketPath, WindowMessageTarget target) {
    for (const auto& proxy : Proxies) {
        if (proxy->socketPath == socketPath && proxy->remoteTarget == target) return proxy.get();
    }
    auto proxy = std::make_unique<Window>();
    proxy->socketPath = socketPath;
    proxy->remoteTarget = target;
    Proxies.push_back(std::move(proxy));
    return Proxies.back().get();
}

// Blocks the calling thread. With a reply it waits up to SendTimeoutMs for the answer; with null
// it returns once the record is written, and the timeout plays no part.
bool DeliverToProxy(const Window& proxy, WORD kind, UINT message, WPARAM wParam, LPARAM lParam,
                    WindowMessageRecord* reply) {
    const WindowMessageRecord request = {
        WindowMessageMagic, WindowMessageVersion, kind, proxy.remoteTarget, message, wParam, lParam, 0};
    return DeliverWindowMessage(proxy.socketPath, request, reply, SendTimeoutMs);
}

bool IsTextBox(const Window& window) { return window.windowClass == &TextBoxClass(); }

bool OneToOne(WindowScale scale) { return scale.numerator == scale.denominator; }

bool IsChild(const Window& window) { return (window.style & WS_CHILD) && window.parent != nullptr; }

WindowScale ParentScale(const Window& window) { return IsChild(window) ? window.parent->scale : WindowScale{}; }

// A window of scale 1:1 in a parent of 1:1 is its widget's size and place;
// any other keeps the rectangle it was given, which its widget shows scaled.
bool Scaled(const Window& window) { return !OneToOne(window.scale) || !OneToOne(ParentScale(window)); }

QSize ClientSize(const Window& window) { return Scaled(window) ? window.placed.size() : window.widget->size(); }

QRect Placement(const Window& window) { return Scaled(window) ? window.placed : window.widget->geometry(); }

// Client pixels to the widget's, edge by edge.
QRect WidgetRect(WindowScale scale, const QRect& rect) {
    const QPoint topLeft(ScaleToScreen(scale, rect.x()), ScaleToScreen(scale, rect.y()));
    const QPoint bottomRight(ScaleToScreen(scale, rect.x() + rect.width()),
                             ScaleToScreen(scale, rect.y() + rect.height()));
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

// Puts the widget where `rect` says: its origin in the parent's client
// pixels, its size in the window's own.
void PlaceWidget(Window* window, const QRect& rect) {
    window->placed = rect;
    const WindowScale parent = ParentScale(*window);
    window->widget->setGeometry(ScaleToScreen(parent, rect.x()), ScaleToScreen(parent, rect.y()),
                                ScaleToScreen(window->scale, rect.width()),
                                ScaleToScreen(window->scale, rect.height()));
}

// A text box's font grows with its scale, and so does its frame.
void ShowFont(Window* box) {
    QFont font = box->font.value_or(QApplication::font());
    const double factor = static_cast<double>(box->scale.numerator) / box->scale.denominator;
    if (!OneToOne(box->scale)) {
        if (font.pixelSize() > 0)
            font.setPixelSize(std::max(1, qRound(font.pixelSize() * factor)));
        else
            font.setPointSizeF(font.pointSizeF() * factor);
    }
    // The device's text boxes draw Latin text without ligatures or kerning;
    // Qt still shapes the scripts that need it.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    auto* label = static_cast<QLabel*>(box->widget);
    label->setFont(font);
    if (box->style & WS_BORDER) {
        const int border = std::max(1, static_cast<int>(factor));  // TextBoxView draws it over the margins
        label->setContentsMargins(border, border, border, border);
    }
}

// Repaints the widget over the client rectangle `rect`; a pixel more around
// it where smooth scaling blends neighbours.
void UpdateWidget(const Window& window, const QRect& rect) {
    if (!Scaled(window)) {
        window.widget->update(rect);
        return;
    }
    window.widget->update(WidgetRect(window.scale, rect).adjusted(-1, -1, 1, 1));
}

// Runs `work` from the event loop, if the window still lives then.
template <typename Work>
bool QueueForWindow(Window* window, Work work) {
    if (QCoreApplication::instance() == nullptr) return false;
    // True means queued, not run. Posting to the application object rather than to the widget
    // keeps the order of all queued work, and the serial check drops work whose window has gone in
    // the meantime.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window, serial = window->serial, work] {
            if (Window* live = LiveWindow(window, serial)) work(live);
        },
        Qt::QueuedConnection);
    return true;
}

// Reads the window's class, so it must not be given a proxy. A class whose brush yields no colour
// gets white.
QColor BackgroundOf(const Window& window) {
    const QColor* colour = ColourOfBrush(window.windowClass->background);
    return colour ? *colour : QColor(Qt::white);
}

// A surface always has the client area's size. CS_HREDRAW and CS_VREDRAW
// have the whole window repainted when its width or height changes; without
// them only the part that is new.
void SurfaceFollowsSize(Window* window) {
    const QSize before = window->surface ? window->surface->Image().size() : QSize();
    const QSize after = ClientSize(*window);
    if (!window->surface || before == after) return;
    window->surface->Resize(after, BackgroundOf(*window));
    const UINT style = window->windowClass->style;
    if (((style & CS_HREDRAW) && before.width() != after.width()) ||
        ((style & CS_VREDRAW) && before.height() != after.height())) {
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    const RECT right = {before.width(), 0, after.width(), after.height()};
    const RECT below = {0, before.height(), after.width(), after.height()};
    InvalidateRect(window, &right, TRUE);
    InvalidateRect(window, &below, TRUE);
}

QRect ToQRect(const RECT& rect) {
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// A RECT ends one past its last pixel while QRect::right() is the last pixel itself, so the width
// is added to the left edge: left 10 and width 5 give right 15, where right() would say 14.
RECT ToRECT(const QRect& rect) {
    if (rect.isEmpty()) return RECT{0, 0, 0, 0};
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// A text box without SS_NOPREFIX shows "&&" as "&" and drops a lone '&'.
QString ShownText(const Window& box) {
    const QString text = QString::fromStdU16String(box.title);
    if (box.style & SS_NOPREFIX) return text;
    // For example, "Save && &Exit" shows as "Save & Exit": the pair adds one '&' and skips its
    // second half, and the lone one before the E adds nothing.
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            shown += text[i];
        else if (i + 1 < text.size() && text[i + 1] == u'&')
            shown += text[++i];
    }
    return shown;
}

// The cast holds because CreateWindowExW gives each text box a label as its widget. A child with a
// surface has no place to show a title; it is only stored.
void ShowTitle(Window* window) {
    if (IsTextBox(*window))
        static_cast<QLabel*>(window->widget)->setText(ShownText(*window));
    else if (window->widget->isWindow())
        window->widget->setWindowTitle(QString::fromStdU16String(window->title));
}

// Pen input goes to the window holding the capture, in its client pixels:
// the one that shows the point the pen is on.
void DeliverPen(HWND window, const QMouseEvent* event, UINT message) {
    if (message != WM_MOUSEMOVE && event->button() != Qt::LeftButton) return;
    HWND target = window;
    QPointF position = event->position();
    if (Capture != nullptr && Capture != window) {
        target = Capture;
        position = Capture->widget->mapFromGlobal(event->globalPosition());
    }
    const int x = ScaleFromScreen(target->scale, position.x());
    const int y = ScaleFromScreen(target->scale, position.y());
    const WPARAM keys = (event->buttons() & Qt::LeftButton) ? MK_LBUTTON : 0;
    SendMessageW(target, message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// The widget of a window: knows which window it shows, and hands pen input to it.
template <typename Widget>
class WindowView : public Widget {
public:
    template <typename... Arguments>
    explicit WindowView(Window* window, Arguments... arguments)
        : Widget(arguments...), window_(window), serial_(window->serial) {
        this->setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The widget can outlive its record, because DestroyWindow leaves it to the event loop. Each
    // event handler therefore asks here first instead of using the stored pointer.
    Window* Live() const { return LiveWindow(window_, serial_); }
    void mousePressEvent(QMouseEvent* event) override { Pen(event, WM_LBUTTONDOWN); }
    void mouseMoveEvent(QMouseEvent* event) override { Pen(event, WM_MOUSEMOVE); }
    void mouseReleaseEvent(QMouseEvent* event) override { Pen(event, WM_LBUTTONUP); }

private:
    void Pen(QMouseEvent* event, UINT message) {
        if (Live()) DeliverPen(window_, event, message);
    }
    HWND window_;
    std::uint64_t serial_;
};

// The widget of a window with a surface: shows the surface.
class SurfaceView final : public WindowView<QWidget> {
public:
    SurfaceView(Window* window, QWidget* parent, Qt::WindowFlags flags) : WindowView(window, parent, flags) {
        // Without tracking, Qt reports moves only while a button is held.
        setMouseTracking(true);
        // The surface covers the whole client area, so Qt need not clear the widget before
        // paintEvent copies the image over it.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const Window* window = Live();
        if (window == nullptr || window->surface->Image().isNull()) return;
        QPainter painter(this);
        // Pixel for pixel where each client pixel covers whole pixels of the
        // display, so that the pictures stay sharp; smoothly otherwise.
        const double factor = static_cast<double>(window->scale.numerator) / window->scale.denominator;
        const double onDisplay = factor * painter.deviceTransform().m11();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(onDisplay - std::round(onDisplay)) > 1e-6);
        if (OneToOne(window->scale)) {
            painter.drawImage(event->rect().topLeft(), window->surface->Image(), event->rect());
            return;
        }
        painter.setClipRegion(event->region());
        painter.scale(factor, factor);
        painter.drawImage(QPointF(0, 0), window->surface->Image());
    }
    void resizeEvent(QResizeEvent*) override {
        if (Window* window = Live()) SurfaceFollowsSize(window);
    }
    void closeEvent(QCloseEvent* event) override {
        // The window manager's close button asks the procedure, which decides.
        Window* window = Live();
        if (window == nullptr) return;
        event->ignore();
        SendMessageW(window, WM_CLOSE, 0, 0);
    }
};

// The widget of a "STATIC" box. Without SS_NOTIFY the pen goes through it to
// the parent, as it does on the device.
class TextBoxView final : public WindowView<QLabel> {
public:
    TextBoxView(Window* box, QWidget* parent) : WindowView(box, parent) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        const DWORD alignment = box->style & 0x3;
        setAlignment(Qt::AlignTop | (alignment == SS_CENTER  ? Qt::AlignHCenter
                                     : alignment == SS_RIGHT ? Qt::AlignRight
                                                             : Qt::AlignLeft));
        bordered_ = (box->style & WS_BORDER) != 0;
        if (bordered_) setContentsMargins(1, 1, 1, 1);
        if (!(box->style & SS_NOTIFY)) setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Qt::white);
        colours.setColor(QPalette::WindowText, Qt::black);
        setPalette(colours);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    // The whole box in one painter: the border (its width is the margins,
    // which ShowFont sets) in the text's colour, the background, and the
    // text wrapped as QLabel's style would draw it. A label's own paint sets
    // up the style's frame and the background apart, which cost the paint of
    // an advisory line about as much as its text.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor ink = palette().color(group, QPalette::WindowText);
        const QRect inside = contentsRect();
        if (bordered_) painter.fillRect(rect(), ink);
        painter.fillRect(inside, palette().color(group, QPalette::Window));
        painter.setPen(ink);
        const int direction = text().isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
        painter.drawText(inside, static_cast<int>(alignment()) | Qt::TextWordWrap | direction, text());
    }

private:
    bool bordered_ = false;
};

LRESULT TextBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = LiveWindow(box);
    if (window == nullptr) return 0;
    switch (message) {
        case WM_LBUTTONDOWN:
            if (window->style & SS_NOTIFY) {
                SendMessageW(window->parent, WM_COMMAND,
                             MAKEWPARAM(static_cast<WORD>(window->id), STN_CLICKED),
                             reinterpret_cast<LPARAM>(box));
            }
            return 0;
        case WM_SETFONT: {
            const QFont* font = FontOfObject(reinterpret_cast<HGDIOBJ>(wParam));
            window->font = font ? std::optional<QFont>(*font) : std::nullopt;
            ShowFont(window);
            return 0;
        }
        default: return DefWindowProcW(box, message, wParam, lParam);
    }
}

// Where a new window goes: its rectangle, or the desktop's work area.
struct InitialPlace {
    QRect rect;
    bool openOnDesktop;
};

// CW_USEDEFAULT makes a child or pop-up window empty at (0, 0). An overlapped
// window covers the screen's free area on the handheld screen; on the desktop
// it takes a handheld-like size inside the work area (OpenOnDesktop).
InitialPlace InitialGeometry(DWORD style, int x, int y, int width, int height) {
    const bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    // x speaks for y, and width for height: y and height are used only when their partner is a
    // real number.
    const bool byDefault = x == CW_USEDEFAULT || width == CW_USEDEFAULT;
    const bool desktop = overlapped && byDefault && !OnHandheldScreen();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    const QPoint origin = x != CW_USEDEFAULT ? QPoint(x, y) : overlapped ? free.topLeft() : QPoint(0, 0);
    // Negative sizes become 0. A given width wins everywhere; otherwise the size depends on the
    // kind of window and on the screen it is for.
    const QSize size = width != CW_USEDEFAULT ? QSize(std::max(width, 0), std::max(height, 0))
                       : desktop              ? DesktopWindowSize()
                       : overlapped           ? free.size()
                                              : QSize(0, 0);
    // The window manager places the window only if x was left open. With x = 10 and a default
    // width on the desktop, the window gets the desktop size but stays at 10.
    return {QRect(origin, size), desktop && x == CW_USEDEFAULT};
}

// The record of a top-level window whose widget is `widget`; null for none.
Window* TopLevelOfWidget(const QWidget* widget) {
    const auto found = std::find_if(Windows.begin(), Windows.end(), [widget](const Window* window) {
        return window->widget == widget && !(window->style & WS_CHILD) && !window->destroying;
    });
    return found == Windows.end() ? nullptr : *found;
}

// The first child still alive, in creation order, with that id when one is given.
HWND FirstChild(HWND parent, std::optional<int> id) {
    if (LiveWindow(parent) == nullptr) return nullptr;
    const auto found = std::find_if(Windows.begin(), Windows.end(), [parent, id](const Window* window) {
        return window->parent == parent && (window->style & WS_CHILD) && !window->destroying &&
               (!id || window->id == *id);
    });
    return found == Windows.end() ? nullptr : *found;
}

// A top-level window listens under its current class and title.
void Listen(Window* window) {
    // The old listener must go first. With an unchanged name ListenForMessages would reach this
    // window's own socket, take it for a live owner and return null.
    StopListening(window->listener);
    window->listener = ListenForMessages(window, window->windowClass->name.c_str(), window->title.c_str());
}

}  // namespace

QWidget* WindowWidget(HWND window) {
    const Window* live = LiveWindow(window);
    return live ? live->widget : nullptr;
}

void UpdateClientArea(HWND window, const QRect& rect) {
    if (const Window* live = LiveWindow(window)) UpdateWidget(*live, rect);
}

QRect WidgetRectOfClient(HWND window, const QRect& rect) {
    const Window* live = LiveWindow(window);
    return live ? WidgetRect(live->scale, rect) : QRect();
}

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
    // Names are compared folded, so a second class that differs only in case is refused with 0,
    // and the first one stays as it was.
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr || windowClass->lpszClassName[0] == 0 ||
        FindClass(windowClass->lpszClassName) != nullptr) {
        return 0;
    }
    Classes.push_back(std::make_unique<WindowClass>(
        WindowClass{windowClass->lpszClassName, FoldCase(windowClass->lpszClassName), windowClass->style,
                    windowClass->lpfnWndProc, windowClass->hbrBackground}));
    return NextAtom++;
}

BOOL UnregisterClassW(const WCHAR* className, HINSTANCE) {
    const WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr || windowClass == &TextBoxClass()) return FALSE;
    // Windows keep a plain pointer to their class and call its procedure through it, so the class
    // cannot go while one of them is in the list.
    if (std::any_of(Windows.begin(), Windows.end(),
                    [windowClass](const Window* window) { return window->windowClass == windowClass; })) {
        return FALSE;
    }
    Classes.erase(std::find_if(Classes.begin(), Classes.end(),
                               [windowClass](const auto& entry) { return entry.get() == windowClass; }));
    return TRUE;
}

HWND CreateWindowExW(DWORD, const WCHAR* className, const WCHAR* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, int id) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "Tapora: windows need the program's QApplication\n");
        return nullptr;
    }
    const WindowClass* windowClass = FindClass(className);
    Window* parentWindow = LiveWindow(parent);
    const bool child = (style & WS_CHILD) != 0;
    if (windowClass == nullptr || (parent != nullptr && parentWindow == nullptr) ||
        (child && parentWindow == nullptr)) {
        return nullptr;
    }

    auto* window = new Window();
    window->serial = NextSerial++;
    window->windowClass = windowClass;
    window->title = title ? title : u"";
    window->style = style;
    window->id = id;
    window->parent = parentWindow;
    if (child) window->scale = parentWindow->scale;
    QWidget* parentWidget = parentWindow ? parentWindow->widget : nullptr;
    if (IsTextBox(*window)) {
        window->widget = new TextBoxView(window, parentWidget);
    } else {
        window->widget = new SurfaceView(window, parentWidget, child ? Qt::Widget : Qt::Window);
        window->surface = std::make_unique<QtSurface>(window);
    }
    Windows.push_back(window);
    const InitialPlace place = InitialGeometry(style, x, y, width, height);
    if (place.openOnDesktop) {
        OpenOnDesktop(window->widget);
    } else {
        PlaceWidget(window, place.rect);
    }
    if (IsTextBox(*window) && Scaled(*window)) ShowFont(window);
    ShowTitle(window);
    SurfaceFollowsSize(window);

    const std::uint64_t serial = window->serial;
    if (SendMessageW(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (LiveWindow(window, serial) == nullptr) return nullptr;  // it destroyed itself
    if (!child) Listen(window);
    if (style & WS_VISIBLE)
        window->widget->show();
    else
        window->widget->hide();
    InvalidateRect(window, nullptr, TRUE);
    return window;
}

// Destroys a window, then its children and the windows it owns. The window itself gets WM_DESTROY
// first, while its children still exist and can be asked for their contents.
BOOL DestroyWindow(HWND window) {
    Window* live = LiveWindow(window);
    if (live == nullptr || live->destroying) return FALSE;
    // Set before any message goes out, so a procedure that calls DestroyWindow again from
    // WM_DESTROY gets FALSE instead of freeing the record twice.
    live->destroying = true;
    // DeliverPen uses the holder's widget without checking it, so a window being destroyed must
    // give the capture up.
    if (Capture == live) Capture = nullptr;
    StopListening(live->listener);
    live->listener = nullptr;
    live->widget->hide();
    SendMessageW(live, WM_DESTROY, 0, 0);
    // Each round searches from the start, because destroying a dependent changes the list and its
    // procedure may destroy others too. Skipping those already being destroyed lets the loop end.
    for (;;) {
        const auto dependent = std::find_if(Windows.begin(), Windows.end(), [live](const Window* other) {
            return other->parent == live && !other->destroying;
        });
        if (dependent == Windows.end()) break;
        DestroyWindow(*dependent);
    }
    Windows.erase(std::find(Windows.begin(), Windows.end(), live));
    // The call may come from one of this widget's own event handlers, such as closeEvent, which
    // still has to return. The record goes at once, so the handler must not read it afterwards.
    live->widget->deleteLater();
    delete live;
    return TRUE;
}

// For a proxy this opens a connection each time and may wait for it. It tells that the listening
// window is there; for a proxy of a first child it says nothing about the child.
BOOL IsWindow(HWND window) {
    if (LiveWindow(window)) return TRUE;
    const Window* proxy = FindProxy(window);
    return proxy && ReachWindowSocket(proxy->socketPath);
}

BOOL ShowWindow(HWND window, int command) {
    if (const Window* proxy = FindProxy(window)) {
        // The record is sent without asking for an answer, so the earlier visibility, which a
        // local window returns, is not known here and FALSE is given.
        DeliverToProxy(*proxy, ShowRecord, 0, static_cast<WPARAM>(command), 0, nullptr);
        return FALSE;
    }
    Window* live = LiveWindow(window);
    if (live == nullptr) return FALSE;
    // Looks at the widget's own flag only: a shown child of a hidden parent counts as visible.
    const BOOL wasVisible = !live->widget->isHidden();
    QWidget* widget = live->widget;
    switch (command) {
        case SW_HIDE: widget->hide(); break;
        case SW_SHOWNOACTIVATE:
        case SW_SHOWNA:
            widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
            widget->show();
            break;
        default:
            // The attribute stays on the widget, so an earlier SW_SHOWNA would otherwise keep this
            // and later shows from activating the window.
            widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
            widget->show();
            if (widget->isWindow()) widget->activateWindow();
            break;
    }
    return wasVisible;
}

BOOL SetForegroundWindow(HWND window) {
    if (const Window* proxy = FindProxy(window))
        return DeliverToProxy(*proxy, ForegroundRecord, 0, 0, 0, nullptr);
    const Window* live = LiveWindow(window);
    if (live == nullptr) return FALSE;
    // A child cannot be raised among programs, so its top-level window is brought forward instead.
    QWidget* topLevel = live->widget->window();
    topLevel->raise();
    topLevel->activateWindow();
    return TRUE;
}

HWND GetActiveWindow() {
    // A dialog or message box is owned by a widget of a window, maybe a child's.
    for (const QWidget* widget = QApplication::activeWindow(); widget != nullptr; widget = widget->parentWidget()) {
        // Children do not match here, so for a dialog owned by a child's widget the walk goes on
        // upwards until it meets the top-level window.
        if (Window* window = TopLevelOfWidget(widget)) return window;
    }
    return nullptr;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags) {
    Window* live = LiveWindow(window);
    if (live == nullptr) return FALSE;
    QRect geometry = Placement(*live);
    if (!(flags & SWP_NOMOVE)) geometry.moveTo(x, y);
    if (!(flags & SWP_NOSIZE)) geometry.setSize(QSize(std::max(width, 0), std::max(height, 0)));
    PlaceWidget(live, geometry);
    SurfaceFollowsSize(live);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    const Window* live = LiveWindow(window);
    if (live == nullptr || rect == nullptr) return FALSE;
    const QWidget* widget = live->widget;
    // A top-level window's geometry is already in screen coordinates and leaves out the frame. A
    // child's is relative to its parent and has to be mapped.
    const QPoint origin =
        widget->isWindow() ? widget->geometry().topLeft() : widget->mapToGlobal(QPoint(0, 0));
    *rect = RECT{origin.x(), origin.y(), origin.x() + widget->width(), origin.y() + widget->height()};
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    const Window* live = LiveWindow(window);
    if (live == nullptr || rect == nullptr) return FALSE;
    const QSize size = ClientSize(*live);
    *rect = RECT{0, 0, size.width(), size.height()};
    return TRUE;
}

BOOL SetWindowScale(HWND window, WindowScale scale) {
    Window* live = LiveWindow(window);
    if (live == nullptr || !IsChild(*live) || scale.numerator <= 0 || scale.denominator <= 0) return FALSE;
    if (SameScale(scale, live->scale)) return TRUE;
    // The window and its children, parents before their children, with the
    // places they have now.
    std::vector<std::pair<Window*, QRect>> scaled = {{live, Placement(*live)}};
    for (std::size_t i = 0; i < scaled.size(); ++i) {
        for (Window* other : Windows) {
            if (other->parent == scaled[i].first && IsChild(*other) && !other->destroying)
                scaled.emplace_back(other, Placement(*other));
        }
    }
    for (auto& [each, placed] : scaled) each->scale = scale;
    for (auto& [each, placed] : scaled) {
        PlaceWidget(each, placed);
        if (IsTextBox(*each)) ShowFont(each);
    }
    live->widget->update();
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    Window* live = LiveWindow(window);
    if (live == nullptr) return FALSE;
    const QRect client(QPoint(0, 0), ClientSize(*live));
    const QRect area = rect ? ToQRect(*rect).intersected(client) : client;
    if (area.isEmpty()) return TRUE;
    live->updateRect |= area;
    if (erase) live->erasePending = true;
    if (!live->paintQueued) {
        live->paintQueued = QueueForWindow(live, [](Window* painted) {
            painted->paintQueued = false;
            if (!painted->updateRect.isEmpty()) SendMessageW(painted, WM_PAINT, 0, 0);
        });
    }
    return TRUE;
}

BOOL UpdateWindow(HWND window) {
    Window* live = LiveWindow(window);
    if (live == nullptr) return FALSE;
    // Paints at once, without the queue. A paint queued earlier then finds an empty rectangle and
    // sends nothing.
    if (!live->updateRect.isEmpty()) SendMessageW(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    Window* live = LiveWindow(window);
    if (live == nullptr || paint == nullptr) return nullptr;
    const std::uint64_t serial = live->serial;
    // Null for a text box, which has no surface, so a null result does not always mean that
    // nothing was begun.
    paint->hdc = live->surface.get();
    paint->rcPaint = ToRECT(live->updateRect);
    paint->fErase = FALSE;
    if (live->erasePending) {
        // Cleared before the message, so one request leads to one erasing. A procedure that
        // returns 0 has not erased, and fErase then tells the painter to do it.
        live->erasePending = false;
        paint->fErase = SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
        if (LiveWindow(window, serial) == nullptr) return nullptr;
    }
    // Must wait until after WM_ERASEBKGND, whose default handling fills exactly this rectangle.
    // The painter still has it in rcPaint.
    live->updateRect = QRect();
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    const Window* live = LiveWindow(window);
    if (live == nullptr || paint == nullptr) return FALSE;
    UpdateWidget(*live, ToQRect(paint->rcPaint));  // a text box draws itself now
    return TRUE;
}

HDC GetWindowSurface(HWND window) {
    const Window* live = LiveWindow(window);
    return live ? live->surface.get() : nullptr;
}

HWND SetCapture(HWND window) {
    const HWND previous = Capture;
    // Null or a dead handle leaves the capture where it is; only ReleaseCapture or the holder's
    // destruction ends it.
    if (Window* live = LiveWindow(window)) Capture = live;
    return previous;
}

BOOL ReleaseCapture() {
    Capture = nullptr;
    return TRUE;
}

HWND GetCapture() { return Capture; }

void SetWindowTextObserver(WindowTextObserver observer) { TextObserver = observer; }

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* live = LiveWindow(window);
    if (live == nullptr) return 0;
    switch (message) {
        case WM_CLOSE: DestroyWindow(window); return 0;
        case WM_SETTEXT:
            live->title = lParam ? reinterpret_cast<const WCHAR*>(lParam) : u"";
            ShowTitle(live);
            // The socket's name contains the title, so a new title needs a new socket before other
            // processes can find the window by it. A window being destroyed has stopped listening
            // and must not start again.
            if (!(live->style & WS_CHILD) && !live->destroying) Listen(live);
            if (TextObserver) TextObserver(window, live->title.c_str());
            return TRUE;
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<WCHAR*>(lParam);
            const int size = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF));
            if (buffer == nullptr || size <= 0) return 0;
            // One place is kept for the closing zero: with a size of 4, "Notes" is copied as "Not"
            // and 3 is returned.
            const int copied = std::min(size - 1, static_cast<int>(live->title.size()));
            std::copy_n(live->title.begin(), copied, buffer);
            buffer[copied] = 0;
            return copied;
        }
        // The closing zero is not counted, so a buffer for WM_GETTEXT needs one character more.
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(live->title.size());
        case WM_ERASEBKGND: {
            const QColor* colour = ColourOfBrush(live->windowClass->background);
            // Returning 0 makes BeginPaint set fErase, which leaves the background to the painting
            // code.
            if (colour == nullptr || !live->surface) return 0;
            live->surface->Fill(live->updateRect, *colour);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // Beginning and ending the paint is needed even with nothing to draw, because it
            // empties the update rectangle. Erasing may destroy the window, hence the check before
            // EndPaint.
            BeginPaint(window, &paint);
            if (LiveWindow(window)) EndPaint(window, &paint);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            // Queued, so that a sender waits for no key's work and the keys keep their order.
            if (!(live->style & WS_CHILD)) {
                QueueForWindow(live, [message, wParam, lParam](Window* target) {
                    DeliverKeyMessage(target->widget, message, wParam, lParam);
                });
            }
            return 0;
        default: return 0;
    }
}

BOOL SetWindowTextW(HWND window, const WCHAR* text) {
    // Goes through the procedure, so a program can see or change the text first. WM_SETTEXT may
    // not cross processes, so for a proxy the result is FALSE.
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) != 0;
}

int GetWindowTextW(HWND window, WCHAR* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    // A proxy never receives WM_GETTEXT, as its buffer is an address in this process; the caller
    // then finds an empty string and the result 0.
    buffer[0] = 0;
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetClassNameW(HWND window, WCHAR* buffer, int size) {
    const Window* live = LiveWindow(window);
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = 0;
    if (live == nullptr) return 0;
    const int copied = std::min(size - 1, static_cast<int>(live->windowClass->name.size()));
    std::copy_n(live->windowClass->name.begin(), copied, buffer);
    buffer[copied] = 0;
    return copied;
}

HWND GetDlgItem(HWND parent, int id) { return FirstChild(parent, id); }

int GetDlgCtrlID(HWND window) {
    const Window* live = LiveWindow(window);
    return live ? live->id : 0;
}

HWND GetParent(HWND window) {
    // For a top-level window this is its owner, since the record keeps both in one field. A proxy
    // has none to give.
    const Window* live = LiveWindow(window);
    return live ? live->parent : nullptr;
}

HWND GetWindow(HWND window, UINT relation) {
    if (relation != GW_CHILD) return nullptr;
    if (const Window* proxy = FindProxy(window)) {
        WindowMessageRecord reply;
        // Only one level can be reached in another process: a proxy that already stands for a
        // first child has no children here.
        if (proxy->remoteTarget != TargetWindow ||
            !DeliverToProxy(*proxy, ChildQueryRecord, 0, 0, 0, &reply) || reply.result != 1) {
            return nullptr;
        }
        // The handle does not name a particular child; the owner looks up its first child again
        // for each record it receives.
        return Proxy(proxy->socketPath, TargetFirstChild);
    }
    return FirstChild(window, std::nullopt);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const Window* live = LiveWindow(window)) {
        const std::uint64_t serial = live->serial;
        const LRESULT result = live->windowClass->procedure(window, message, wParam, lParam);
        // The input panel moved or changed its size: a desktop window keeps out of its way.
        if (message == WM_SETTINGCHANGE && wParam == SPI_SETSIPINFO && LiveWindow(window, serial))
            FitToDesktopWorkArea(window->widget);
        return result;
    }
    const Window* proxy = FindProxy(window);
    WindowMessageRecord reply;
    if (proxy == nullptr || !CanCrossProcesses(message, lParam) ||
        !DeliverToProxy(*proxy, SendRecord, message, wParam, lParam, &reply)) {
        return 0;
    }
    return static_cast<LRESULT>(reply.result);
}

namespace {

// Where this process's own top-level windows listen: a process never asks its
// own sockets, whose answers would wait for it.
std::vector<std::string> OwnSocketPaths() {
    std::vector<std::string> own;
    for (const Window* window : Windows) {
        if ((window->style & WS_CHILD) || window->destroying) continue;
        own.push_back(WindowSocketPath(window->windowClass->name.c_str(), window->title.c_str()));
    }
    return own;
}

bool IsOwnSocket(const std::vector<std::string>& own, const std::string& socketPath) {
    return std::find(own.begin(), own.end(), socketPath) != own.end();
}

// Posts to every top-level window: this process's own, then those that listen
// for other processes (a process's own sockets are left out: its windows got
// the message already). Nothing here waits for another process, so an owner
// that is stopped or never accepts delays no panel change.
BOOL Broadcast(UINT message, WPARAM wParam, LPARAM lParam) {
    const std::vector<std::string> own = OwnSocketPaths();
    for (Window* window : std::vector<Window*>(Windows)) {
        if ((window->style & WS_CHILD) || window->destroying) continue;
        PostMessageW(window, message, wParam, lParam);
    }
    if (!CanCrossProcesses(message, lParam)) return TRUE;
    std::vector<std::string> others = FindWindowSockets(nullptr, nullptr);
    std::erase_if(others, [&own](const std::string& socketPath) { return IsOwnSocket(own, socketPath); });
    const WindowMessageRecord post = {WindowMessageMagic, WindowMessageVersion, PostRecord, TargetWindow,
                                      message,            wParam,               lParam,     0};
    PostToWindowSockets(others, post);
    return TRUE;
}

}  // namespace

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == HWND_BROADCAST) return Broadcast(message, wParam, lParam);
    if (Window* live = LiveWindow(window)) {
        // The message runs on a later turn of the event loop and is dropped if the window is gone
        // by then. TRUE only says that it was queued.
        return QueueForWindow(live, [message, wParam, lParam](Window* target) {
            SendMessageW(target, message, wParam, lParam);
        });
    }
    const Window* proxy = FindProxy(window);
    // TRUE means the record was written to the owner's socket; the owner puts the message in its
    // own queue.
    return proxy && CanCrossProcesses(message, lParam) &&
           DeliverToProxy(*proxy, PostRecord, message, wParam, lParam, nullptr);
}

HWND GetForegroundWindow() {
    if (HWND active = GetActiveWindow()) return active;
    if (QApplication::activeWindow() != nullptr) return nullptr;  // a window of this process that is no Window
    const WindowMessageRecord query = {
        WindowMessageMagic, WindowMessageVersion, ActiveQueryRecord, TargetWindow, 0, 0, 0, 0};
    const std::vector<std::string> own = OwnSocketPaths();
    for (const std::string& socketPath : FindWindowSockets(nullptr, nullptr)) {
        if (IsOwnSocket(own, socketPath)) continue;
        WindowMessageRecord reply;
        // Programs are asked one after another, and each that does not answer can cost the full
        // timeout. Calling DeliverWindowMessage directly gives the shorter limit, and a proxy is
        // made only for the window that says yes.
        if (DeliverWindowMessage(socketPath, query, &reply, ActiveQueryTimeoutMs) && reply.result == 1)
            return Proxy(socketPath, TargetWindow);
    }
    return nullptr;
}

HWND FindWindowW(const WCHAR* className, const WCHAR* title) {
    const std::u16string foldedClass = className ? FoldCase(className) : std::u16string();
    const std::u16string foldedTitle = title ? FoldCase(title) : std::u16string();
    // This process's windows come first, oldest first, and are compared by name without touching a
    // socket. Null for class or title matches anything.
    for (Window* window : Windows) {
        if ((window->style & WS_CHILD) || window->destroying) continue;
        if (className && window->windowClass->foldedName != foldedClass) continue;
        if (title && FoldCase(window->title) != foldedTitle) continue;
        return window;
    }
    // A match of this process has already returned above, so its own sockets need no sorting out
    // here, unlike in Broadcast.
    for (const std::string& socketPath : FindWindowSockets(className, title)) {
        if (ReachWindowSocket(socketPath)) return Proxy(socketPath, TargetWindow);
    }
    return nullptr;
}
