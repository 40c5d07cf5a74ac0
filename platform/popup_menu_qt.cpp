// Pop-up menus as QMenu, after the modal answer source.
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/popup_menu.h"
#include "platform/qt_surface.h"

struct PopupMenu {
    struct Item {
        bool separator;
        UINT id;
        std::u16string text;
        bool radioChecked = false;
    };
    std::vector<Item> items;
};

namespace {
// Menus alive now, owned here until DestroyMenu; user-interface thread only.
std::vector<std::unique_ptr<PopupMenu>> Menus;

// Compares addresses without following `menu`, so a null or already destroyed handle can be looked
// up before anything dereferences it.
std::vector<std::unique_ptr<PopupMenu>>::iterator FindMenu(HMENU menu) {
    return std::find_if(Menus.begin(), Menus.end(),
                        [menu](const std::unique_ptr<PopupMenu>& live) { return live.get() == menu; });
}

bool IsMenu(HMENU menu) { return FindMenu(menu) != Menus.end(); }

// The position of `item` (an id with MF_BYCOMMAND, a position with
// MF_BYPOSITION); -1 when the menu has none.
int PositionOf(const PopupMenu& menu, UINT item, UINT flags) {
    const int count = static_cast<int>(menu.items.size());
    if (flags & MF_BYPOSITION) return item < static_cast<UINT>(count) ? static_cast<int>(item) : -1;
    for (int i = 0; i < count; ++i) {
        if (!menu.items[static_cast<size_t>(i)].separator && menu.items[static_cast<size_t>(i)].id == item) return i;
    }
    return -1;
}

// The menu's top left corner for a menu of `size` aligned on (x, y) as
// `flags` say, inside the screen there.
QPoint MenuOrigin(UINT flags, int x, int y, QSize size) {
    int left = x, top = y;
    if (flags & TPM_RIGHTALIGN)
        left = x - size.width();
    else if (flags & TPM_CENTERALIGN)
        left = x - size.width() / 2;
    if (flags & TPM_BOTTOMALIGN)
        top = y - size.height();
    else if (flags & TPM_VCENTERALIGN)
        top = y - size.height() / 2;
    if (const QScreen* screen = QGuiApplication::screenAt(QPoint(x, y))) {
        const QRect whole = screen->geometry();
        left = std::clamp(left, whole.left(), std::max(whole.left(), whole.right() + 1 - size.width()));
        top = std::clamp(top, whole.top(), std::max(whole.top(), whole.bottom() + 1 - size.height()));
    }
    return QPoint(left, top);
}

// Qt keeps a pop-up out of the bands the desktop reserves, and so out of the
// input panel's own: a menu opened from the panel would float far from the
// key that opened it. As the menu is shown, after Qt placed it, it goes back
// where it was asked.
class KeepAt final : public QObject {
public:
    KeepAt(QPoint origin, QObject* parent) : QObject(parent), origin_(origin) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) static_cast<QWidget*>(watched)->move(origin_);
        return false;
    }

private:
    QPoint origin_;
};

UINT ShowMenu(const PopupMenu& menu, UINT flags, int x, int y, HWND owner) {
    QMenu shown(WindowWidget(owner));
    // An exclusive group draws its checked item's mark as a radio bullet.
    auto* radio = new QActionGroup(&shown);
    for (const PopupMenu::Item& item : menu.items) {
        if (item.separator) {
            shown.addSeparator();
            continue;
        }
        QAction* action = shown.addAction(QString::fromStdU16String(item.text));
        action->setData(item.id);
        if (item.radioChecked) {
            action->setCheckable(true);
            action->setChecked(true);
            radio->addAction(action);
        }
    }
    const QPoint origin = MenuOrigin(flags, x, y, shown.sizeHint());
    if (const MenuPlacer place = PopupHost())
        place(&shown, x, y, flags);
    else
        shown.installEventFilter(new KeepAt(origin, &shown));
    const QAction* chosen = shown.exec(origin);
    return chosen ? chosen->data().toUInt() : 0;
}
}  // namespace

HMENU CreatePopupMenu() {
    Menus.push_back(std::make_unique<PopupMenu>());
    return Menus.back().get();
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT id, const WCHAR* text) {
    if (!IsMenu(menu) || (flags != MF_STRING && flags != MF_SEPARATOR)) return FALSE;
    if (flags == MF_STRING && text == nullptr) return FALSE;
    menu->items.push_back(
        {flags == MF_SEPARATOR, id, flags == MF_STRING ? std::u16string(text) : std::u16string()});
    return TRUE;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    if (!IsMenu(menu)) return FALSE;
    const int from = PositionOf(*menu, first, flags);
    const int to = PositionOf(*menu, last, flags);
    const int checked = PositionOf(*menu, check, flags);
    if (from < 0 || to < from || checked < from || checked > to) return FALSE;
    for (int i = from; i <= to; ++i) menu->items[static_cast<size_t>(i)].radioChecked = i == checked;
    return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    const int position = IsMenu(menu) ? PositionOf(*menu, item, flags) : -1;
    if (position < 0) return 0xFFFFFFFF;
    const PopupMenu::Item& found = menu->items[static_cast<size_t>(position)];
    if (found.separator) return MF_SEPARATOR;
    return found.radioChecked ? MF_CHECKED | MFT_RADIOCHECK : 0;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void*) {
    if (!IsMenu(menu)) return FALSE;
    const ModalRequest request = {
        ModalKind::Menu, IsWindow(owner) ? owner : nullptr, nullptr, nullptr, flags, 0, menu};
    // An answer from the source replaces the user's choice. With no answer and no display nobody
    // could pick an item, so the menu counts as dismissed.
    int answer = AskModalAnswerSource(request);
    if (answer == ModalNotAnswered)
        answer = HasInteractiveDisplay() ? static_cast<int>(ShowMenu(*menu, flags, x, y, owner)) : 0;
    if (flags & TPM_RETURNCMD) return answer;
    if (answer != 0) PostMessageW(owner, WM_COMMAND, static_cast<WPARAM>(answer), 0);
    return answer != 0;
}

BOOL DestroyMenu(HMENU menu) {
    const auto found = FindMenu(menu);
    if (found == Menus.end()) return FALSE;
    Menus.erase(found);
    return TRUE;
}
