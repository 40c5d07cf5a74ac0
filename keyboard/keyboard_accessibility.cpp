#include "keyboard/keyboard_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "keyboard/key_descriptions.h"
#include "keyboard/keyboard_window.h"
#include "platform/qt_surface.h"

namespace {

// A key is known by where its press puts the pen, which stays while the
// panels' geometry does: Shift is the same key with Shift on or off.
using KeyPlace = std::tuple<int, int, int>;  // down x, down y, up x
KeyPlace PlaceOf(const KeyDescription& key) { return {key.downX, key.downY, key.upX}; }

// What the interfaces show, and the interfaces made so far; keyboard
// window's thread only, from StartKeyboardAccessibility to its Stop.
std::vector<KeyDescription> Keys;            // as screen readers were last told
std::map<KeyPlace, QAccessible::Id> KeyIds;  // the keys a reader asked for
std::vector<QPointer<QWidget>> Served;       // widgets given the library's interfaces
std::vector<int> Lines;                      // the advisory lines shown, in order
bool Stale = true;                           // Keys and Lines wait to be made afresh

QWidget* KeyboardWidget() { return WindowWidget(KeyboardWindow()); }

HWND LineBox(int line) { return GetDlgItem(KeyboardWindow(), LineBoxFirstId + line); }

// A box's text less the four spaces that lead every line.
QString LineText(int line) {
    const auto* box = qobject_cast<const QLabel*>(WindowWidget(LineBox(line)));
    return box ? box->text().mid(4) : QString();
}

// The lines inside the window's height (their middle row: a box's top border
// lies on the keys) that hold a text.
std::vector<int> ShownLines() {
    std::vector<int> shown;
    const QWidget* keyboard = KeyboardWidget();
    for (int line = 0; line < 2; ++line) {
        const QWidget* box = WindowWidget(LineBox(line));
        if (keyboard && box && box->geometry().center().y() < keyboard->height() && !LineText(line).isEmpty())
            shown.push_back(line);
    }
    return shown;
}

void Refresh() {
    if (!Stale) return;
    Keys = DescribeKeys();
    Lines = ShownLines();
    Stale = false;
}

// The index of the key at `place` now; -1 when no key is there any more.
int IndexOf(const KeyPlace& place) {
    Refresh();
    for (size_t i = 0; i < Keys.size(); ++i) {
        if (PlaceOf(Keys[i]) == place) return static_cast<int>(i);
    }
    return -1;
}

// Posts the pen's way through the window: the press runs from the event loop,
// so that a reader's call returns before a menu or dialog the key opens.
void PressAt(int downX, int downY, int upX) {
    HWND keyboard = KeyboardWindow();
    const auto at = [](int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); };
    PostMessageW(keyboard, WM_LBUTTONDOWN, MK_LBUTTON, at(downX, downY));
    if (upX != downX) PostMessageW(keyboard, WM_MOUSEMOVE, MK_LBUTTON, at(upX, downY));
    PostMessageW(keyboard, WM_LBUTTONUP, 0, at(upX, downY));
}

QAccessibleInterface* KeyboardInterface() { return QAccessible::queryAccessibleInterface(KeyboardWidget()); }

class KeyAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit KeyAccessible(const KeyPlace& place) : place_(place) {}

    bool isValid() const override { return KeyboardWidget() != nullptr && IndexOf(place_) >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QWidget* keyboard = KeyboardWidget();
        return keyboard ? keyboard->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override { return KeyboardInterface(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const KeyDescription* key = Key();
        if (t != QAccessible::Name || key == nullptr) return QString();
        return QString::fromStdU16String(key->name);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const KeyDescription* key = Key();
        if (key == nullptr) return QRect();
        const PixelRect& area = key->rect;
        const QRect shown = WidgetRectOfClient(KeyboardWindow(), QRect(area.x, area.y, area.width, area.height));
        return QRect(KeyboardWidget()->mapToGlobal(shown.topLeft()), shown.size());
    }
    // A latching key is a check box, which readers announce as checked or not.
    QAccessible::Role role() const override {
        const KeyDescription* key = Key();
        return key != nullptr && key->role == KeyRole::Toggle ? QAccessible::CheckBox : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const KeyDescription* key = Key();
        if (key == nullptr) {
            state.invalid = true;
            return state;
        }
        state.invisible = !KeyboardWidget()->isVisible();
        if (key->role == KeyRole::Toggle) {
            state.checkable = true;
            state.checked = key->on;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override {
        const KeyDescription* key = Key();
        if (key == nullptr) return {};
        if (key->role == KeyRole::Toggle) return {pressAction(), toggleAction()};
        return {pressAction()};
    }
    void doAction(const QString& action) override {
        if (!actionNames().contains(action)) return;
        const auto [downX, downY, upX] = place_;
        PressAt(downX, downY, upX);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int Index() const { return IndexOf(place_); }

private:
    const KeyDescription* Key() const {
        const int index = KeyboardWidget() != nullptr ? IndexOf(place_) : -1;
        return index >= 0 ? &Keys[index] : nullptr;
    }

    KeyPlace place_;
};

QAccessibleInterface* KeyInterface(int index) {
    const KeyPlace place = PlaceOf(Keys[index]);
    QAccessible::Id& id = KeyIds[place];
    if (id == 0) id = QAccessible::registerAccessibleInterface(new KeyAccessible(place));
    return QAccessible::accessibleInterface(id);
}

// An advisory line: a button named by its text; a press taps the box.
class LineAccessible final : public QAccessibleWidget {
public:
    LineAccessible(QWidget* box, int line) : QAccessibleWidget(box, QAccessible::Button), line_(line) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? LineText(line_) : QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) PostMessageW(LineBox(line_), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    }
    int Line() const { return line_; }

private:
    int line_;
};

// The keyboard window: its keys, then the advisory lines shown.
class KeyboardAccessible final : public QAccessibleWidget {
public:
    explicit KeyboardAccessible(QWidget* keyboard) : QAccessibleWidget(keyboard, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QStringLiteral("Tapora keyboard") : QAccessibleWidget::text(t);
    }
    int childCount() const override {
        Refresh();
        return static_cast<int>(Keys.size() + Lines.size());
    }
    QAccessibleInterface* child(int index) const override {
        Refresh();
        const int keys = static_cast<int>(Keys.size());
        if (index < 0) return nullptr;
        if (index < keys) return KeyInterface(index);
        if (index - keys < static_cast<int>(Lines.size()))
            return QAccessible::queryAccessibleInterface(WindowWidget(LineBox(Lines[index - keys])));
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        Refresh();
        if (const auto* key = dynamic_cast<const KeyAccessible*>(child)) return key->Index();
        if (const auto* line = dynamic_cast<const LineAccessible*>(child)) {
            const auto found = std::find(Lines.begin(), Lines.end(), line->Line());
            return found == Lines.end() ? -1 : static_cast<int>(Keys.size() + (found - Lines.begin()));
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* candidate = child(i);
            if (candidate && candidate->rect().contains(x, y)) return candidate;
        }
        return nullptr;
    }
};

// Gives Qt the keyboard's interfaces for its window and boxes.
QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
    QWidget* keyboard = KeyboardWidget();
    if (keyboard == nullptr || object == nullptr) return nullptr;
    QAccessibleInterface* made = nullptr;
    if (object == keyboard) made = new KeyboardAccessible(keyboard);
    for (int line = 0; line < 2 && made == nullptr; ++line) {
        if (object == WindowWidget(LineBox(line))) made = new LineAccessible(static_cast<QWidget*>(object), line);
    }
    if (made != nullptr) Served.push_back(static_cast<QWidget*>(object));
    return made;
}

bool IsOurs(QAccessibleInterface* interface) {
    return dynamic_cast<KeyboardAccessible*>(interface) != nullptr || dynamic_cast<LineAccessible*>(interface) != nullptr;
}

// Replaces an interface Qt made before the keyboard's factory could.
void EnsureOurs(QWidget* widget) {
    if (widget == nullptr) return;
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    if (existing != nullptr && !IsOurs(existing)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
        QAccessible::queryAccessibleInterface(widget);
    }
}

// Deletes the interface of a key that went, telling readers first.
void DeleteKeyInterface(QAccessible::Id id) {
    QAccessibleInterface* key = QAccessible::accessibleInterface(id);
    if (key == nullptr) return;
    if (QAccessible::isActive()) {
        QAccessibleEvent gone(key, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
    }
    QAccessible::deleteAccessibleInterface(id);
}

}  // namespace

void StartKeyboardAccessibility() {
    QAccessible::installFactory(MakeInterface);
    Stale = true;
    EnsureOurs(KeyboardWidget());
}

void UpdateKeyboardAccessibility() {
    QWidget* keyboard = KeyboardWidget();
    if (keyboard == nullptr) return;
    for (int line = 0; line < 2; ++line) EnsureOurs(WindowWidget(LineBox(line)));
    if (!QAccessible::isActive()) {
        // Nobody listens: the interfaces make the keys afresh when asked.
        Stale = true;
        return;
    }
    Refresh();
    const std::vector<KeyDescription> before = Keys;
    const std::vector<int> linesBefore = Lines;
    Stale = true;
    Refresh();
    bool reordered = Lines != linesBefore || Keys.size() != before.size();
    for (size_t i = 0; i < Keys.size(); ++i) {
        const auto old = std::find_if(before.begin(), before.end(),
                                      [&](const KeyDescription& key) { return PlaceOf(key) == PlaceOf(Keys[i]); });
        if (old == before.end() || old - before.begin() != static_cast<std::ptrdiff_t>(i)) reordered = true;
        const auto made = KeyIds.find(PlaceOf(Keys[i]));
        if (old == before.end() || made == KeyIds.end()) continue;  // no reader knows of it yet
        QAccessibleInterface* key = QAccessible::accessibleInterface(made->second);
        if (key == nullptr) continue;
        if (old->name != Keys[i].name) {
            QAccessibleEvent event(key, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
        if (old->on != Keys[i].on) {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(key, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    // The keys that went (another side-bar position moves them all).
    for (auto made = KeyIds.begin(); made != KeyIds.end();) {
        if (IndexOf(made->first) >= 0) {
            ++made;
            continue;
        }
        DeleteKeyInterface(made->second);
        made = KeyIds.erase(made);
    }
    if (reordered) {
        QAccessibleEvent event(keyboard, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void StopKeyboardAccessibility() {
    QAccessible::removeFactory(MakeInterface);
    for (const auto& [place, id] : KeyIds) DeleteKeyInterface(id);
    KeyIds.clear();
    // A widget still alive keeps its interface in Qt's cache otherwise; Qt
    // deleted those of the widgets that went already.
    for (const QPointer<QWidget>& widget : Served) {
        if (widget == nullptr) continue;
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
        if (interface != nullptr && IsOurs(interface)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(interface));
    }
    Served.clear();
    Keys.clear();
    Lines.clear();
    Stale = true;
}
