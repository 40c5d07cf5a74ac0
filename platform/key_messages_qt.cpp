// Key messages as Qt key events: what an input panel types into a window of
// this process reaches the control that has the keyboard focus. And the other
// way: keys that reach a window's own widget, untaken by its controls, give it
// the commands of its accelerator table.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "platform/input_panel.h"
#include "platform/qt_surface.h"

namespace {

struct KeyOfVirtualKey {
    BYTE vk;
    Qt::Key key;
    char16_t text;  // what the key types besides its command, 0 for nothing
};
constexpr KeyOfVirtualKey KeysOfVirtualKeys[] = {
    {VK_BACK, Qt::Key_Backspace, u'\b'}, {VK_TAB, Qt::Key_Tab, u'\t'},    {VK_RETURN, Qt::Key_Return, u'\r'},
    {VK_ESCAPE, Qt::Key_Escape, 0x1B},   {VK_SPACE, Qt::Key_Space, u' '}, {VK_END, Qt::Key_End, 0},
    {VK_HOME, Qt::Key_Home, 0},          {VK_LEFT, Qt::Key_Left, 0},      {VK_UP, Qt::Key_Up, 0},
    {VK_RIGHT, Qt::Key_Right, 0},        {VK_DOWN, Qt::Key_Down, 0},      {VK_DELETE, Qt::Key_Delete, 0x7F},
    {VK_INSERT, Qt::Key_Insert, 0},
};

Qt::KeyboardModifiers ModifiersOf(LPARAM flags) {
    Qt::KeyboardModifiers modifiers;
    if (flags & KeyShiftAnyShiftFlag) modifiers |= Qt::ShiftModifier;
    if (flags & KeyShiftAnyCtrlFlag) modifiers |= Qt::ControlModifier;
    if (flags & KeyShiftAnyAltFlag) modifiers |= Qt::AltModifier;
    return modifiers;
}

// The Qt key of a virtual key, and its text; Key_unknown for a key no table holds.
Qt::Key KeyOf(WPARAM vk, QString& text) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<Qt::Key>(vk);
    for (const KeyOfVirtualKey& entry : KeysOfVirtualKeys) {
        if (entry.vk != vk) continue;
        if (entry.text != 0) text = QChar(entry.text);
        return entry.key;
    }
    return Qt::Key_unknown;
}

// The control that takes the keys of the window: the focus widget of the
// window's active dialog or message box, else the window's own.
QWidget* KeyTarget(QWidget* window) {
    QWidget* active = QApplication::activeWindow();
    for (const QWidget* owner = active; owner != nullptr; owner = owner->parentWidget()) {
        if (owner->window() == window) return active->focusWidget() ? active->focusWidget() : active;
    }
    return window->focusWidget() ? window->focusWidget() : window;
}

// A key pressed and released; Qt hands what the control ignores on to its
// parents. The press may close the control's dialog.
void PressAndRelease(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const QPointer<QWidget> guarded = target;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (!guarded) return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

// The first half of a surrogate pair typed into this process, until the second comes.
char16_t PendingHighSurrogate = 0;

}  // namespace

void DeliverKeyMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window == nullptr) return;
    QWidget* target = KeyTarget(window);
    const Qt::KeyboardModifiers modifiers = ModifiersOf(lParam);
    if (message == WM_CHAR) {
        const char16_t unit = static_cast<char16_t>(wParam);
        if (wParam > 0xFFFF) return;
        if (QChar::isHighSurrogate(unit)) {
            PendingHighSurrogate = unit;
            return;
        }
        QString text;
        if (QChar::isLowSurrogate(unit)) {
            if (PendingHighSurrogate == 0) return;  // half a character types nothing
            const QChar pair[2] = {QChar(PendingHighSurrogate), QChar(unit)};
            text = QString(pair, 2);
        } else {
            text = QChar(unit);
        }
        PendingHighSurrogate = 0;
        const int key = text.size() == 1 ? static_cast<int>(QChar(unit).toUpper().unicode()) : static_cast<int>(Qt::Key_unknown);
        PressAndRelease(target, key, modifiers, text);
        return;
    }
    QString text;
    const Qt::Key key = KeyOf(wParam, text);
    if (key == Qt::Key_unknown) return;
    // A letter under Ctrl types its control code, as a keyboard's does.
    if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) text = QChar(key - Qt::Key_A + 1);
    QKeyEvent event(message == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &event);
}

namespace {

// The virtual key of a Qt key: the keypad's Enter is Return, Shift+Tab is Tab
// with Shift held. 0 for a key no table holds.
WORD VirtualKeyOf(int key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return static_cast<WORD>(key);
    if (key == Qt::Key_Enter) return VK_RETURN;
    if (key == Qt::Key_Backtab) return VK_TAB;
    for (const KeyOfVirtualKey& entry : KeysOfVirtualKeys) {
        if (entry.key == key) return entry.vk;
    }
    return 0;
}

// FSHIFT, FCONTROL and FALT of the modifiers held; false with any other but
// the keypad's, which no accelerator names.
bool AcceleratorModifiersOf(Qt::KeyboardModifiers modifiers, BYTE& held) {
    modifiers &= ~Qt::KeypadModifier;
    held = 0;
    if (modifiers & Qt::ShiftModifier) held |= FSHIFT;
    if (modifiers & Qt::ControlModifier) held |= FCONTROL;
    if (modifiers & Qt::AltModifier) held |= FALT;
    return (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::NoModifier;
}

// A button that Return presses when it has the focus: push and tool buttons,
// not the check and radio buttons, whose own key is the space bar.
QAbstractButton* ButtonTakingReturn(QWidget* focus) {
    if (qobject_cast<QPushButton*>(focus) == nullptr && qobject_cast<QToolButton*>(focus) == nullptr) return nullptr;
    auto* button = static_cast<QAbstractButton*>(focus);
    return button->isCheckable() || !button->isEnabled() ? nullptr : button;
}

// Watches the key presses that reach a window's widget: those sent to it, and
// those its controls left untaken (Qt hands them on to the parents).
class AcceleratorFilter final : public QObject {
public:
    AcceleratorFilter(HWND window, QWidget* widget, const ACCEL* table, int count)
        : QObject(widget), window_(window), widget_(widget), table_(table), count_(count) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_ || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const WORD virtualKey = VirtualKeyOf(key->key());
        BYTE held = 0;
        if (virtualKey == 0 || !AcceleratorModifiersOf(key->modifiers(), held)) return false;
        QWidget* focus = QApplication::focusWidget();
        if (virtualKey == VK_RETURN && held == 0 && focus != nullptr && focus->window() == widget_) {
            if (QAbstractButton* button = ButtonTakingReturn(focus)) {
                button->animateClick();
                return true;
            }
        }
        for (int i = 0; i < count_; ++i) {
            if (table_[i].key != virtualKey || (table_[i].fVirt & (FSHIFT | FCONTROL | FALT)) != held) continue;
            PostMessageW(window_, WM_COMMAND, MAKEWPARAM(table_[i].cmd, 1), 0);
            return true;
        }
        return false;
    }

private:
    HWND window_;
    QWidget* widget_;
    const ACCEL* table_;
    int count_;
};

}  // namespace

BOOL SetWindowAccelerators(HWND window, const ACCEL* table, int count) {
    QWidget* widget = WindowWidget(window);
    if (widget == nullptr || !widget->isWindow() || (table == nullptr && count > 0)) return FALSE;
    widget->installEventFilter(new AcceleratorFilter(window, widget, table, count));
    return TRUE;
}
