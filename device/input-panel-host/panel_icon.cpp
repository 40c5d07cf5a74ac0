#include "device/input-panel-host/panel_icon.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPixmap>

#include "platform/image_list.h"

namespace {

// Copies of the selected method's icons; null images when it gave none.
QImage NarrowIcon;
QImage WideIcon;

QImage PictureOf(HIMAGELIST list, int index) {
    if (list == nullptr || index < 0 || index >= static_cast<int>(list->images.size())) return QImage();
    return list->images[static_cast<size_t>(index)].copy();
}

}  // namespace

void TakePanelIcons(const IMINFO& info) {
    NarrowIcon = PictureOf(info.hImageNarrow, info.iNarrow);
    WideIcon = PictureOf(info.hImageWide, info.iWide);
}

void ForgetPanelIcons() {
    NarrowIcon = QImage();
    WideIcon = QImage();
}

QImage PanelButtonIcon(int screenWidth, int screenHeight) {
    const bool wide = screenWidth > screenHeight;
    const QImage& first = wide ? WideIcon : NarrowIcon;
    return first.isNull() ? (wide ? NarrowIcon : WideIcon) : first;
}

void ShowPanelIcon(QAbstractButton* button, int screenWidth, int screenHeight) {
    if (button == nullptr) return;
    const QImage icon = PanelButtonIcon(screenWidth, screenHeight);
    if (icon.isNull()) {
        button->setIcon(QIcon());
        button->setText(QStringLiteral("\u2328"));
        return;
    }
    button->setText(QString());
    button->setIcon(QIcon(QPixmap::fromImage(icon)));
    button->setIconSize(icon.size());
}
