// Pop-up menus as QMenu, after the modal answer source.
#include <QMenu>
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
    };
    std::vector<Item> items;
};

namespace {
// Menus alive now, owned here until DestroyMenu; user-interface thread only.
std::vector<std::unique_ptr<PopupMenu>> Menus;

std::vector<std::unique_ptr<PopupMenu>>::iterator FindMenu(HMENU menu) {
    return std::find_if(Menus.begin(), Menus.end(),
                        [menu](const std::unique_ptr<PopupMenu>& live) { return live.get() == menu; });
}

bool IsMenu(HMENU menu) { return FindMenu(menu) != Menus.end(); }

// The menu's top left corner for a menu of `size` aligned on (x, y) as `flags` say.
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
    return QPoint(left, top);
}

UINT ShowMenu(const PopupMenu& menu, UINT flags, int x, int y, HWND owner) {
    QMenu shown(WindowWidget(owner));
    for (const PopupMenu::Item& item : menu.items) {
        if (item.separator)
            shown.addSeparator();
        else
            shown.addAction(QString::fromStdU16String(item.text))->setData(item.id);
    }
    if (const MenuPlacer place = PopupHost()) place(&shown, x, y, flags);
    const QAction* chosen = shown.exec(MenuOrigin(flags, x, y, shown.sizeHint()));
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

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void*) {
    if (!IsMenu(menu)) return FALSE;
    const ModalRequest request = {
        ModalKind::Menu, IsWindow(owner) ? owner : nullptr, nullptr, nullptr, flags, 0, menu};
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
