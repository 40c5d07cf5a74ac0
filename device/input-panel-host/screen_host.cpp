#include "device/input-panel-host/screen_host.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidget>
#include <cstdio>

#include "device/input-panel-host/foreground_typing.h"
#include "device/input-panel-host/host_session.h"
#include "device/input-panel-host/input_method_loading.h"
#include "platform/input_methods.h"
#include "device/input-panel-host/panel_state.h"
#include "platform/qt_surface.h"
#include "device/input-panel-host/text_editing.h"
#include "device/input-panel-host/panel_icon.h"
#include "device/input-panel-host/x11_focus.h"

namespace {

constexpr int TextMargin = 4;

// The device's input methods, and the keyboard this host is for even when it
// runs from the build tree without being installed.
std::vector<InputMethodEntry> ChoosableInputMethods() {
    std::vector<InputMethodEntry> methods = EnumerateInputMethods();
    InputMethodEntry keyboard;
    if (!FindInputMethod(CLSID_TaporaKeyboard, keyboard)) methods.push_back({CLSID_TaporaKeyboard, TaporaKeyboardName, {}});
    return methods;
}

// The menu of the arrow beside the input-panel button: the input methods,
// the selected one checked, and the selected one's options.
void FillInputMethodMenu(QMenu& menu) {
    menu.clear();
    for (const InputMethodEntry& entry : ChoosableInputMethods()) {
        QAction* action = menu.addAction(QString::fromStdU16String(entry.name));
        action->setCheckable(true);
        action->setChecked(IsEqualGUID(entry.clsid, SelectedInputMethod()));
        const CLSID clsid = entry.clsid;
        QObject::connect(action, &QAction::triggered, [clsid] { ChooseInputMethod(clsid); });
    }
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Options...")), &QAction::triggered, ShowInputMethodOptions);
}

struct SystemClipboard final : EditorClipboard {
    std::u16string Text() override { return QGuiApplication::clipboard()->text().toStdU16String(); }
    void SetText(const std::u16string& text) override {
        QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
    }
};

// The focused application: shows the text, the selection and the caret,
// scrolled so that the caret stays in sight.
class TextPadView final : public QWidget {
public:
    TextPadView(const EditorText& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
        setFont(QFont(QStringLiteral("Tahoma"), 11));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QFontMetrics metrics(font());
        const QString text = QString::fromStdU16String(editor_.pad.text);
        const QStringList lines = text.split(QChar(u'\r'));
        const qsizetype caret = static_cast<qsizetype>(editor_.pad.caret);
        const qsizetype selectionStart = static_cast<qsizetype>(SelectionStart(editor_));
        const qsizetype selectionEnd = static_cast<qsizetype>(SelectionEnd(editor_));

        // Where the caret is: line and column.
        qsizetype caretLine = 0, lineStart = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (caret <= lineStart + lines[i].size()) {
                caretLine = i;
                break;
            }
            lineStart += lines[i].size() + 1;
        }
        const int lineHeight = metrics.lineSpacing();
        const int visibleLines = std::max(1, (height() - 2 * TextMargin) / lineHeight);
        const qsizetype firstLine = std::max<qsizetype>(0, caretLine - visibleLines + 1);
        const int caretX = metrics.horizontalAdvance(lines[caretLine].left(caret - lineStart));
        const int scrollX = std::max(0, caretX - (width() - 3 * TextMargin));

        qsizetype start = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            if (i >= firstLine) {
                const int top = TextMargin + static_cast<int>(i - firstLine) * lineHeight;
                if (top > height()) break;
                const int left = TextMargin - scrollX;
                const qsizetype from = std::clamp(selectionStart - start, qsizetype(0), line.size());
                const qsizetype to = std::clamp(selectionEnd - start, qsizetype(0), line.size() + 1);
                if (to > from) {
                    const int x1 = left + metrics.horizontalAdvance(line.left(from));
                    const int x2 = left + metrics.horizontalAdvance(line.left(std::min(to, line.size()))) +
                                   (to > line.size() ? metrics.averageCharWidth() : 0);
                    painter.fillRect(QRect(x1, top, x2 - x1, lineHeight), QColor(0xB0, 0xC8, 0xF0));
                }
                painter.setPen(Qt::black);
                painter.drawText(QPoint(left, top + metrics.ascent()), line);
                if (i == caretLine) painter.fillRect(QRect(left + caretX, top, 2, lineHeight), Qt::black);
            }
            start += line.size() + 1;
        }
    }

private:
    const EditorText& editor_;
};

// On X11 the panel is a window of its own over the device screen that never
// takes the focus, as a device's input panel: a tap leaves the program in
// front (a companion's dialog) in front, and the keys go to it. Elsewhere the
// panel lies inside the device screen.
bool PanelFloats() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The device: the text pad over the free desktop, the panel docked at the
// bottom, and the menu bar below it.
class DeviceScreen final : public QWidget {
public:
    DeviceScreen() {
        setWindowTitle(QStringLiteral("Tapora device"));
        setFixedSize(ScreenWidth(), ScreenHeight());
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
        setPalette(colours);
        setAutoFillBackground(true);
        pad_ = new TextPadView(editor_, this);
        menuBar_ = new QWidget(this);
        QPalette barColours = menuBar_->palette();
        barColours.setColor(QPalette::Window, QColor(0x20, 0x40, 0x80));
        menuBar_->setPalette(barColours);
        menuBar_->setAutoFillBackground(true);
        panelButton_ = new QToolButton(menuBar_);
        panelButton_->setToolTip(QStringLiteral("Input panel"));
        panelButton_->setCheckable(true);
        panelButton_->setFocusPolicy(Qt::NoFocus);
        connect(panelButton_, &QToolButton::clicked, [] { ShowInputPanel(!PanelShown()); });
        methodButton_ = new QToolButton(menuBar_);
        methodButton_->setText(QStringLiteral("\u25B4"));
        methodButton_->setToolTip(QStringLiteral("Input methods"));
        methodButton_->setFocusPolicy(Qt::NoFocus);
        methodButton_->setPopupMode(QToolButton::InstantPopup);
        auto* methods = new QMenu(methodButton_);
        connect(methods, &QMenu::aboutToShow, [methods] { FillInputMethodMenu(*methods); });
        methodButton_->setMenu(methods);
        Layout();
    }

    EditorText& Editor() { return editor_; }
    void TextChanged() { pad_->update(); }

    // The free desktop follows the panel; the menu bar stays below it.
    void Layout() {
        const RECT desktop = VisibleDesktop();
        pad_->setGeometry(0, 0, ScreenWidth(), desktop.bottom);
        const int barTop = PanelBottom() + 1;
        menuBar_->setGeometry(0, barTop, ScreenWidth(), std::max(0, ScreenHeight() - barTop));
        const int side = std::max(0, menuBar_->height() - 2);
        panelButton_->setGeometry(ScreenWidth() - side - 40, 1, side + 16, side);
        methodButton_->setGeometry(ScreenWidth() - 24, 1, 16, side);
        panelButton_->setChecked(PanelShown());
        ShowPanelIcon(panelButton_, ScreenWidth(), ScreenHeight());
        if (QWidget* panel = WindowWidget(InputPanelWindow())) {
            if (panel->isWindow()) {
                panel->move(mapToGlobal(QPoint(PanelRect().left, PanelRect().top)));
                // Mapped only after the screen is, so that the window manager
                // keeps it above the screen it belongs to.
                panel->setVisible(PanelShown() && isVisible());
            }
            panel->raise();
        }
        menuBar_->raise();
    }

protected:
    // A floating panel follows the screen, and is shown once the screen's
    // own window is mapped (the show event comes before that).
    void moveEvent(QMoveEvent*) override { Layout(); }
    void showEvent(QShowEvent*) override {
        QMetaObject::invokeMethod(this, [this] { Layout(); }, Qt::QueuedConnection);
    }

    void closeEvent(QCloseEvent* event) override {
        event->accept();
        QCoreApplication::quit();
    }

private:
    EditorText editor_;
    TextPadView* pad_ = nullptr;
    QWidget* menuBar_ = nullptr;
    QToolButton* panelButton_ = nullptr;
    QToolButton* methodButton_ = nullptr;
};

struct ScreenFront final : HostFront {
    DeviceScreen* screen = nullptr;
    SystemClipboard clipboard;

    // The program in front, else null for the text pad. Qt keeps the device
    // screen active a moment after the focus went to another program (in case
    // it comes back), and a key tapped meanwhile would go to the pad: on X11
    // the server says at once where the focus is.
    HWND ProgramInFront() {
        if (PanelFloats() && QApplication::activeWindow() == screen && !X11FocusIsWithin(screen->winId()))
            QApplication::setActiveWindow(nullptr);
        return ForegroundProgramWindow();
    }

    void PanelCreated(HWND panel) override {
        // The panel window stays a top-level window for the window layer (others
        // find it), but is shown docked on the device screen.
        QWidget* widget = WindowWidget(panel);
        if (widget == nullptr) return;
        if (!PanelFloats()) {
            widget->setParent(screen);
            return;
        }
        widget->setParent(screen, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
        widget->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    }
    void ImInfoArrived(const IMINFO&) override {}
    // The keys go to the program in front: a companion's window, else the text pad.
    void VirtualKeyArrived(BYTE vk, DWORD flags) override {
        if (HWND program = ProgramInFront()) {
            TypeVirtualKey(program, vk, flags);
            return;
        }
        NoteVirtualKey(vk, flags);
        ApplyEditorVirtualKey(screen->Editor(), vk, flags);
        screen->TextChanged();
    }
    void CharEventsArrived(UINT vk, UINT, UINT count, const UINT* shiftStates, const UINT* characters) override {
        if (HWND program = ProgramInFront()) {
            for (UINT i = 0; i < count; ++i) TypeCharEvent(program, vk, shiftStates[i], characters[i]);
            return;
        }
        for (UINT i = 0; i < count; ++i) ApplyEditorCharEvent(screen->Editor(), vk, shiftStates[i], characters[i], clipboard);
        screen->TextChanged();
    }
    void StringArrived(const WCHAR* text, DWORD count) override {
        if (HWND program = ProgramInFront()) {
            TypeString(program, text, count);
            return;
        }
        InsertEditorText(screen->Editor(), std::u16string(text, count));
        screen->TextChanged();
    }
    void SipShowArrived(DWORD) override {}
    void RemoteMessageArrived(UINT, bool) override {}
    void PanelChanged() override { screen->Layout(); }
};

}  // namespace

int RunScreenHost(const HostOptions& options) {
    StartPanelState(options.screenWidth, options.screenHeight, options.sipBottom);
    DeviceScreen screen;
    ScreenFront front;
    front.screen = &screen;
    std::string error;
    if (!StartHostWithDevicesChoice(options, front, error)) {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
        return 1;
    }
    // Menus open at screen positions of the device: keep its origin there.
    screen.move(0, 0);
    screen.show();
    const int status = QApplication::exec();
    StopHost();
    StopAskingX11Focus();
    return status;
}
