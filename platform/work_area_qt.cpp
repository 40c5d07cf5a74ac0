// Top-level windows on the desktop: the work area they may take, above an
// input panel docked there, and keeping them inside it when it shrinks.
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "platform/qt_surface.h"
#include "platform/shell.h"

namespace {

// Room for the window manager's frame and the desktop's own bars.
constexpr int FrameRoom = 64;

// The mark of a window that is kept inside the work area.
const char* const KeptInWorkArea = "taporaKeptInWorkArea";

// The first row below the visible desktop of an input panel docked on the
// desktop, in this process's pixels of `screen`; none without such a panel.
// The host measures in its own pixels, which differ from this process's when
// the two scale differently: the panel's band is the same part of the screen.
std::optional<int> PanelBandTop(const QScreen& screen) {
    if (OnHandheldScreen()) return std::nullopt;
    SIPINFO info{};
    info.cbSize = sizeof info;
    if (!SHSipInfo(SPI_GETSIPINFO, 0, &info, 0)) return std::nullopt;
    const int hostHeight = GetSystemMetrics(SM_CYSCREEN);
    const LONG bottom = info.rcVisibleDesktop.bottom;
    if (hostHeight <= 0 || bottom <= 0 || bottom > hostHeight) return std::nullopt;
    const QRect whole = screen.geometry();
    return whole.top() + static_cast<int>(static_cast<long long>(bottom) * whole.height() / hostHeight);
}

QSize SizeWithin(const QRect& area, QSize preferred) {
    const QSize free = area.size() - QSize(FrameRoom, FrameRoom);
    return preferred.boundedTo(free.expandedTo(QSize(1, 1)));
}

}  // namespace

QRect DesktopWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return QRect(0, 0, HandheldScreenWidth, HandheldScreenHeight);
    QRect area = screen->availableGeometry();
    if (const std::optional<int> bandTop = PanelBandTop(*screen)) area.setBottom(std::min(area.bottom(), *bandTop - 1));
    return area;
}

QSize DesktopWindowSize(QSize preferred) {
    if (QGuiApplication::primaryScreen() == nullptr) return preferred;
    return SizeWithin(DesktopWorkArea(), preferred);
}

void OpenOnDesktop(QWidget* window, QSize preferred) {
    const QRect area = DesktopWorkArea();
    const QSize size = QGuiApplication::primaryScreen() ? SizeWithin(area, preferred) : preferred;
    window->resize(size);
    // The frame's top left corner, the window centred with room for a frame
    // of FrameRoom; a window manager's frame is smaller.
    const QSize room = area.size() - size - QSize(FrameRoom, FrameRoom);
    window->move(area.topLeft() + QPoint(std::max(room.width() / 2, 0), std::max(room.height() / 2, 0)));
    // Kept there from now on, once for each window.
    if (window->property(KeptInWorkArea).toBool()) return;
    window->setProperty(KeptInWorkArea, true);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        QObject::connect(screen, &QScreen::availableGeometryChanged, window, [window] { FitToDesktopWorkArea(window); });
}

void FitToDesktopWorkArea(QWidget* window) {
    if (window == nullptr || !window->isWindow() || window->isHidden() ||
        !window->property(KeptInWorkArea).toBool() ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) || OnHandheldScreen()) {
        return;
    }
    const QRect area = DesktopWorkArea();
    const QRect frame = window->frameGeometry();
    if (area.isEmpty() || area.contains(frame)) return;
    // The frame's own rows and columns stay; the client area gives up the rest.
    const QSize border = frame.size() - window->size();
    const QSize size = window->size().boundedTo(area.size() - border).expandedTo(window->minimumSize());
    const QSize outer = size + border;
    const int left = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (size != window->size()) window->resize(size);
    if (QPoint(left, top) != frame.topLeft()) window->move(left, top);
}
