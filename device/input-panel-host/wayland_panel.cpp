#include "device/input-panel-host/wayland_panel.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMargins>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "device/input-panel-host/wayland_connection.h"
#include "platform/popup_menu.h"
#include "protocols/wlr-layer-shell-unstable-v1-client-protocol.h"
#include "protocols/xdg-shell-client-protocol.h"

namespace {

const char* const LayerNamespace = "tapora";

// A shared-memory picture of the widget; busy while the compositor reads it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    size_t size = 0;
    int width = 0, height = 0;
    bool busy = false;
};

// Where a popup goes on the surface it opens from.
struct PopupAnchor {
    bool given = false;  // a menu's point; else a box's or dialog's place above that surface
    int x = 0, y = 0;    // on the output
    UINT flags = 0;      // TPM_ alignment
};

// One widget on a surface of its own: a layer surface, or an xdg popup of
// another window's surface.
struct SurfaceWindow {
    QPointer<QWidget> widget;
    QWidget* key = nullptr;  // the widget as it was, to find the window when it is destroyed
    QMetaObject::Connection destroyedWatch;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    LayerPlace place;
    bool ownPopup = false;  // shown while Qt shows the widget (a menu, a box, a dialog)
    xdg_surface* xdgSurface = nullptr;
    xdg_popup* popup = nullptr;
    SurfaceWindow* parent = nullptr;  // the window a popup opens from
    PopupAnchor anchor;
    bool grabbed = false;
    QMargins border;             // a box's or dialog's caption and border around the widget
    int popupX = 0, popupY = 0;  // where the compositor put the popup on its parent
    bool configured = false;
    int width = 0, height = 0;  // as the compositor configured it
    Buffer buffers[2];
    wl_callback* frame = nullptr;  // the compositor has not shown the last picture yet
    bool dirty = false;            // a picture is owed
    bool drawQueued = false;
};

// The windows shown, parents before their popups; user-interface thread only.
std::vector<std::unique_ptr<SurfaceWindow>> Windows;
// Menus placed before they are shown, until then.
std::vector<std::pair<QPointer<QWidget>, PopupAnchor>> Anchors;
bool Started = false;

// The pen once down, as Qt's own pointer grab keeps it: the widget it went
// down on until it lifts.
struct PenGrab {
    QPointer<QWidget> target;
    bool down = false;
};
PenGrab Pen;

void Draw(SurfaceWindow& window);
void MakePopup(QWidget* widget, bool grab);
void HideWindow(SurfaceWindow& window);

SurfaceWindow* WindowOf(const QWidget* widget) {
    if (widget == nullptr) return nullptr;
    for (const auto& window : Windows) {
        if (window->key == widget) return window.get();
    }
    return nullptr;
}

SurfaceWindow* WindowOfSurface(const wl_surface* surface) {
    for (const auto& window : Windows) {
        if (window->surface == surface) return window.get();
    }
    return nullptr;
}

int ShownWidth(const SurfaceWindow& window) { return window.width > 0 ? window.width : window.place.width; }
int ShownHeight(const SurfaceWindow& window) { return window.height > 0 ? window.height : window.place.height; }

// The window's top left corner on the output.
QPoint Origin(const SurfaceWindow& window) {
    if (window.popup != nullptr) {
        const QPoint parent = window.parent ? Origin(*window.parent) : QPoint();
        return parent + QPoint(window.popupX, window.popupY);
    }
    const WaylandGlobals& wayland = Wayland();
    const int width = ShownWidth(window);
    const int left = window.place.rightEdge ? wayland.outputWidth - width : wayland.outputWidth / 2 - width / 2;
    return QPoint(left, wayland.outputHeight - window.place.bottom - ShownHeight(window));
}

// The widget's top left corner on the output, inside its frame.
QPoint WidgetOrigin(const SurfaceWindow& window) {
    return Origin(window) + QPoint(window.border.left(), window.border.top());
}

// A box or dialog has the frame a desktop's window manager would give it: a
// caption in the widget's style above its picture, a line around it all.
QStyleOptionTitleBar CaptionOption(const QWidget* widget, int width) {
    QStyleOptionTitleBar option;
    option.initFrom(widget);
    option.text = widget->windowTitle();
    option.titleBarFlags = Qt::Dialog | Qt::WindowTitleHint;
    option.titleBarState = Qt::WindowActive;
    option.state |= QStyle::State_Active;
    option.subControls = QStyle::SC_TitleBarLabel;
    option.rect = QRect(0, 0, width, widget->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, widget));
    return option;
}

QMargins BorderOf(const QWidget* widget) {
    if (widget->windowType() != Qt::Dialog) return QMargins();
    return QMargins(1, CaptionOption(widget, widget->width()).rect.height(), 1, 1);
}

void DrawBorder(QPainter& painter, const QWidget* widget, int width, int height) {
    const QStyleOptionTitleBar caption = CaptionOption(widget, width);
    widget->style()->drawComplexControl(QStyle::CC_TitleBar, &caption, &painter, widget);
    painter.setPen(widget->palette().color(QPalette::Dark));
    painter.drawRect(0, 0, width - 1, height - 1);
}

// Draws again once the event that changed the widget is done with, so that
// one picture covers every change of a turn of the loop.
void QueueDraw(SurfaceWindow& window) {
    if (window.drawQueued) return;
    window.drawQueued = true;
    QWidget* key = window.key;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [key] {
            if (SurfaceWindow* found = WindowOf(key)) {
                found->drawQueued = false;
                Draw(*found);
            }
        },
        Qt::QueuedConnection);
}

// Qt's popup and dialog windows: the menus, message boxes and dialogs.
bool IsPopupWidget(const QWidget* widget) {
    if (!widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Popup || type == Qt::Dialog;
}

// Sees every repaint Qt asks for a shown widget (children's included, which
// ask their window), and the popups and dialogs Qt shows and hides.
class WidgetWatcher final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (!object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (type == QEvent::UpdateRequest || type == QEvent::LayoutRequest) {
            if (SurfaceWindow* window = WindowOf(widget)) QueueDraw(*window);
        } else if (type == QEvent::Resize) {
            SurfaceWindow* window = WindowOf(widget);
            if (window == nullptr) return false;
            // A popup's size is fixed when it is made: one of another size is made anew.
            if (window->ownPopup &&
                widget->size().grownBy(window->border) != QSize(window->place.width, window->place.height)) {
                const bool grab = window->grabbed;
                HideWindow(*window);
                MakePopup(widget, grab);
            } else {
                QueueDraw(*window);
            }
        } else if (type == QEvent::Show && IsPopupWidget(widget) && WindowOf(widget) == nullptr) {
            // Its own show handler may still size it: it gets its surface once shown.
            QPointer<QWidget> shown = widget;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [shown] { MakePopup(shown, true); }, Qt::QueuedConnection);
        } else if (type == QEvent::Hide) {
            SurfaceWindow* window = WindowOf(widget);
            if (window != nullptr && window->ownPopup) HideWindow(*window);
        }
        return false;
    }
};
WidgetWatcher* Watcher = nullptr;

void DestroyBuffer(Buffer& buffer) {
    if (buffer.buffer) wl_buffer_destroy(buffer.buffer);
    if (buffer.data) munmap(buffer.data, buffer.size);
    buffer = Buffer();
}

void BufferRelease(void* data, wl_buffer*) {
    auto* buffer = static_cast<Buffer*>(data);
    buffer->busy = false;
    for (const auto& window : Windows) {
        for (Buffer& own : window->buffers) {
            if (&own == buffer && window->dirty) QueueDraw(*window);
        }
    }
}
const wl_buffer_listener BufferListener = {BufferRelease};

bool MakeBuffer(Buffer& buffer, int width, int height) {
    DestroyBuffer(buffer);
    const int stride = width * 4;
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int fd = memfd_create("tapora-panel", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return false;
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(Wayland().shm, fd, static_cast<int32_t>(size));
    buffer.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.data = data;
    buffer.size = size;
    buffer.width = width;
    buffer.height = height;
    wl_buffer_add_listener(buffer.buffer, &BufferListener, &buffer);
    return true;
}

void FrameDone(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    auto* window = static_cast<SurfaceWindow*>(data);
    window->frame = nullptr;
    if (window->dirty) QueueDraw(*window);
}
const wl_callback_listener FrameListener = {FrameDone};

// The widget's picture into a free buffer of the configured size, shown at
// the compositor's next frame; owed until a buffer and a frame are free.
void Draw(SurfaceWindow& window) {
    window.dirty = true;
    if (!window.configured || window.frame != nullptr || window.widget == nullptr) return;
    const int width = ShownWidth(window);
    const int height = ShownHeight(window);
    if (width <= 0 || height <= 0) return;
    // In the output's own pixels, so that a scaled output shows the picture as sharp as it is.
    const int scale = std::max(1, Wayland().outputScale);
    const int bufferWidth = width * scale;
    const int bufferHeight = height * scale;
    Buffer* free = nullptr;
    for (Buffer& buffer : window.buffers) {
        if (!buffer.busy && (free == nullptr || (buffer.width == bufferWidth && buffer.height == bufferHeight)))
            free = &buffer;
    }
    if (free == nullptr) return;
    if ((free->width != bufferWidth || free->height != bufferHeight) && !MakeBuffer(*free, bufferWidth, bufferHeight))
        return;
    QImage picture(static_cast<uchar*>(free->data), bufferWidth, bufferHeight, bufferWidth * 4, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    if (!window.border.isNull()) DrawBorder(painter, window.widget, width, height);
    window.widget->render(&painter, QPoint(window.border.left(), window.border.top()), QRegion(),
                          QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter.end();
    window.dirty = false;
    free->busy = true;
    wl_surface_set_buffer_scale(window.surface, scale);
    wl_surface_attach(window.surface, free->buffer, 0, 0);
    wl_surface_damage_buffer(window.surface, 0, 0, bufferWidth, bufferHeight);
    window.frame = wl_surface_frame(window.surface);
    wl_callback_add_listener(window.frame, &FrameListener, &window);
    wl_surface_commit(window.surface);
    FlushWayland();
}

void Place(SurfaceWindow& window) {
    const LayerPlace& place = window.place;
    uint32_t anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
    if (place.rightEdge) anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    zwlr_layer_surface_v1_set_size(window.layer, static_cast<uint32_t>(place.width), static_cast<uint32_t>(place.height));
    zwlr_layer_surface_v1_set_anchor(window.layer, anchor);
    zwlr_layer_surface_v1_set_margin(window.layer, 0, 0, place.bottom, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(window.layer, place.exclusiveZone);
    zwlr_layer_surface_v1_set_keyboard_interactivity(window.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    wl_surface_commit(window.surface);
    FlushWayland();
}

// The window's popups go first, as the protocol wants: their widgets are
// dismissed as a tap outside them would.
void DestroySurface(SurfaceWindow& window) {
    for (auto child = Windows.rbegin(); child != Windows.rend(); ++child) {
        if ((*child)->parent != &window) continue;
        const QPointer<QWidget> widget = (*child)->widget;
        DestroySurface(**child);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [widget] { if (widget) widget->close(); }, Qt::QueuedConnection);
    }
    if (window.frame) wl_callback_destroy(window.frame);
    window.frame = nullptr;
    for (Buffer& buffer : window.buffers) DestroyBuffer(buffer);
    if (window.popup) xdg_popup_destroy(window.popup);
    if (window.xdgSurface) xdg_surface_destroy(window.xdgSurface);
    if (window.layer) zwlr_layer_surface_v1_destroy(window.layer);
    if (window.surface) wl_surface_destroy(window.surface);
    window.popup = nullptr;
    window.xdgSurface = nullptr;
    window.layer = nullptr;
    window.surface = nullptr;
    window.parent = nullptr;
    window.configured = false;
}

// Takes the window's surfaces (its popups' first) away and forgets it.
void HideWindow(SurfaceWindow& window) {
    DestroySurface(window);
    QObject::disconnect(window.destroyedWatch);
    std::erase_if(Windows, [&window](const std::unique_ptr<SurfaceWindow>& shown) {
        return shown.get() == &window || (shown->ownPopup && shown->surface == nullptr);
    });
    FlushWayland();
}

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    auto* window = static_cast<SurfaceWindow*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    window->configured = true;
    window->width = static_cast<int>(width);
    window->height = static_cast<int>(height);
    Draw(*window);
}
// The compositor took the surface away (its output went): a new one is made
// when the window is placed again.
void LayerClosed(void* data, zwlr_layer_surface_v1*) { DestroySurface(*static_cast<SurfaceWindow*>(data)); }
const zwlr_layer_surface_v1_listener LayerListener = {LayerConfigure, LayerClosed};

SurfaceWindow& AddWindow(QWidget* widget) {
    Windows.push_back(std::make_unique<SurfaceWindow>());
    SurfaceWindow& window = *Windows.back();
    window.widget = widget;
    window.key = widget;
    // A widget destroyed while shown takes its surfaces with it.
    window.destroyedWatch = QObject::connect(widget, &QObject::destroyed, Watcher, [widget] {
        if (SurfaceWindow* shown = WindowOf(widget)) HideWindow(*shown);
    });
    return window;
}

void MakeLayerSurface(SurfaceWindow& window) {
    const WaylandGlobals& wayland = Wayland();
    window.surface = wl_compositor_create_surface(wayland.compositor);
    window.layer = zwlr_layer_shell_v1_get_layer_surface(wayland.layerShell, window.surface, wayland.output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_TOP, LayerNamespace);
    zwlr_layer_surface_v1_add_listener(window.layer, &LayerListener, &window);
}

void PopupConfigure(void* data, xdg_popup*, int32_t x, int32_t y, int32_t width, int32_t height) {
    auto* window = static_cast<SurfaceWindow*>(data);
    window->popupX = x;
    window->popupY = y;
    window->width = width;
    window->height = height;
}
// The compositor dismissed the popup (a tap outside, or its parent went): so
// is its widget, as Escape would; one that refuses to close shows again, not
// taking the pointer this time.
void PopupDone(void* data, xdg_popup*) {
    auto* window = static_cast<SurfaceWindow*>(data);
    const QPointer<QWidget> widget = window->widget;
    HideWindow(*window);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [widget] {
            if (widget) widget->close();
            if (widget && widget->isVisible()) MakePopup(widget, false);
        },
        Qt::QueuedConnection);
}
const xdg_popup_listener PopupListener = {PopupConfigure, PopupDone, nullptr};  // repositioned comes from version 3 on

void PopupSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* window = static_cast<SurfaceWindow*>(data);
    xdg_surface_ack_configure(surface, serial);
    window->configured = true;
    Draw(*window);
}
const xdg_surface_listener PopupSurfaceListener = {PopupSurfaceConfigure};

// The positioner's gravity for TPM_ alignment flags: the side of the point
// the menu extends to, by [vertical][horizontal].
constexpr xdg_positioner_gravity Gravities[3][3] = {
    {XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT, XDG_POSITIONER_GRAVITY_BOTTOM, XDG_POSITIONER_GRAVITY_BOTTOM_LEFT},
    {XDG_POSITIONER_GRAVITY_RIGHT, XDG_POSITIONER_GRAVITY_NONE, XDG_POSITIONER_GRAVITY_LEFT},
    {XDG_POSITIONER_GRAVITY_TOP_RIGHT, XDG_POSITIONER_GRAVITY_TOP, XDG_POSITIONER_GRAVITY_TOP_LEFT},
};

xdg_positioner_gravity GravityOf(UINT flags) {
    const int across = (flags & TPM_RIGHTALIGN) ? 2 : (flags & TPM_CENTERALIGN) ? 1 : 0;
    const int down = (flags & TPM_BOTTOMALIGN) ? 2 : (flags & TPM_VCENTERALIGN) ? 1 : 0;
    return Gravities[down][across];
}

// A menu at its point, kept inside the parent as the protocol wants; a box
// or dialog centred just above its parent, or on it when that is a popup
// too; all of it moved back onto the output when it would leave it.
xdg_positioner* MakePositioner(const SurfaceWindow& window, const SurfaceWindow& parent) {
    xdg_positioner* positioner = xdg_wm_base_create_positioner(Wayland().wmBase);
    xdg_positioner_set_size(positioner, window.place.width, window.place.height);
    const int parentWidth = std::max(ShownWidth(parent), 1);
    const int parentHeight = std::max(ShownHeight(parent), 1);
    if (window.anchor.given) {
        const QPoint at = QPoint(window.anchor.x, window.anchor.y) - Origin(parent);
        xdg_positioner_set_anchor_rect(positioner, std::clamp(at.x(), 0, parentWidth - 1),
                                       std::clamp(at.y(), 0, parentHeight - 1), 1, 1);
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(positioner, GravityOf(window.anchor.flags));
    } else if (parent.popup != nullptr) {
        xdg_positioner_set_anchor_rect(positioner, 0, 0, parentWidth, parentHeight);
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_NONE);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_NONE);
    } else {
        xdg_positioner_set_anchor_rect(positioner, 0, 0, parentWidth, 1);
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_TOP);
    }
    xdg_positioner_set_constraint_adjustment(
        positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                        XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    return positioner;
}

// The surface a popup opens from: the topmost popup, as the protocol wants,
// else the one of the window the widget belongs to, else the panel's.
SurfaceWindow* ParentFor(const QWidget* widget) {
    for (auto window = Windows.rbegin(); window != Windows.rend(); ++window) {
        if ((*window)->popup != nullptr) return window->get();
    }
    if (const QWidget* owner = widget->parentWidget()) {
        SurfaceWindow* window = WindowOf(owner->window());
        if (window != nullptr && window->layer != nullptr) return window;
    }
    for (const auto& window : Windows) {
        if (window->layer != nullptr && window->place.exclusiveZone > 0) return window.get();
    }
    return nullptr;
}

// A popup for `widget`, shown now by Qt. It takes the pointer (a tap
// outside then dismisses it) when `grab` and the seat was pressed, which
// the compositor asks of a grab. With nothing to open from (the panel
// hidden), it is a layer surface of its own, in the middle of the output.
void MakePopup(QWidget* widget, bool grab) {
    if (!Started || widget == nullptr || !widget->isVisible() || WindowOf(widget) != nullptr) return;
    SurfaceWindow* parent = ParentFor(widget);
    SurfaceWindow& window = AddWindow(widget);
    window.ownPopup = true;
    window.border = BorderOf(widget);
    window.place.width = std::max(widget->width() + window.border.left() + window.border.right(), 1);
    window.place.height = std::max(widget->height() + window.border.top() + window.border.bottom(), 1);
    for (auto anchor = Anchors.begin(); anchor != Anchors.end(); ++anchor) {
        if (anchor->first != widget) continue;
        window.anchor = anchor->second;
        Anchors.erase(anchor);
        break;
    }
    const WaylandGlobals& wayland = Wayland();
    if (parent == nullptr || wayland.wmBase == nullptr) {
        window.place.bottom = std::max((wayland.outputHeight - window.place.height) / 2, 0);
        MakeLayerSurface(window);
        Place(window);
        return;
    }
    window.parent = parent;
    window.surface = wl_compositor_create_surface(wayland.compositor);
    window.xdgSurface = xdg_wm_base_get_xdg_surface(wayland.wmBase, window.surface);
    xdg_surface_add_listener(window.xdgSurface, &PopupSurfaceListener, &window);
    xdg_positioner* positioner = MakePositioner(window, *parent);
    window.popup = xdg_surface_get_popup(window.xdgSurface, parent->popup ? parent->xdgSurface : nullptr, positioner);
    xdg_positioner_destroy(positioner);
    xdg_popup_add_listener(window.popup, &PopupListener, &window);
    if (parent->layer != nullptr) zwlr_layer_surface_v1_get_popup(parent->layer, window.popup);
    // A popup of a popup takes the pointer only when its parent does.
    const uint32_t serial = WaylandPressSerial();
    if (grab && serial != 0 && wayland.seat != nullptr && (parent->popup == nullptr || parent->grabbed)) {
        xdg_popup_grab(window.popup, wayland.seat, serial);
        window.grabbed = true;
    }
    wl_surface_commit(window.surface);
    FlushWayland();
}

// Where a point of the widget of `from` lies on the widget of `to`, both shown.
QPointF Across(const SurfaceWindow& from, const SurfaceWindow& to, QPointF at) {
    return at + QPointF(WidgetOrigin(from) - WidgetOrigin(to));
}

// The pen on a surface goes to the widget under it, or, once down, to the
// widget it went down on until it lifts, as Qt's own pointer grab does. As
// in Qt, an open menu takes every press and move (a press outside it closes
// it), and a modal box or dialog keeps the pen from the other windows. The
// events are posted, never sent from inside the compositor's dispatch, since
// what they do may run a modal loop of its own.
void PenOnSurface(wl_surface* surface, PenAction action, double x, double y) {
    const SurfaceWindow* window = WindowOfSurface(surface);
    if (window == nullptr || window->widget == nullptr) return;
    if (action == PenAction::Up && !Pen.down) return;
    QWidget* top = window->widget;
    QPointF at(x - window->border.left(), y - window->border.top());
    QPointer<QWidget> target;
    if (action == PenAction::Down || !Pen.down) {
        QWidget* popup = QApplication::activePopupWidget();
        const QWidget* modal = QApplication::activeModalWidget();
        if (popup != nullptr && popup != top) {
            const SurfaceWindow* shown = WindowOf(popup);
            if (shown == nullptr) return;
            at = Across(*window, *shown, at);
            top = popup;
        } else if (popup == nullptr && modal != nullptr && modal != top) {
            return;
        }
        QWidget* under = top->childAt(at.toPoint());
        target = under ? under : top;
        if (action == PenAction::Down) {
            Pen.target = target;
            Pen.down = true;
        }
    } else {
        target = Pen.target;
        if (target == nullptr) {
            if (action == PenAction::Up) Pen.down = false;
            return;
        }
        if (target->window() != top) {
            const SurfaceWindow* shown = WindowOf(target->window());
            if (shown == nullptr) return;
            at = Across(*window, *shown, at);
            top = target->window();
        }
    }
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = Pen.down ? Qt::LeftButton : Qt::NoButton;
    if (action == PenAction::Down) {
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        buttons = Qt::LeftButton;
    } else if (action == PenAction::Up) {
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        buttons = Qt::NoButton;
        Pen.down = false;
        Pen.target = nullptr;
    }
    const QPointF local = target->mapFrom(top, at);
    QCoreApplication::postEvent(target, new QMouseEvent(type, local, at, top->mapToGlobal(at), button, buttons,
                                                        Qt::NoModifier));
}

}  // namespace

bool StartWaylandPanel(std::string& error) {
    if (!ConnectWayland(error)) return false;
    const WaylandGlobals& wayland = Wayland();
    std::string missing;
    if (wayland.layerShell == nullptr) missing = "the layer-shell protocol (zwlr_layer_shell_v1) to dock the panel with";
    if (wayland.keyboardManager == nullptr) {
        missing += std::string(missing.empty() ? "" : " and ") +
                   "the virtual-keyboard protocol (zwp_virtual_keyboard_manager_v1) to type with";
    }
    if (missing.empty() && (wayland.compositor == nullptr || wayland.shm == nullptr)) {
        missing = "a compositor (wl_compositor 4) and shared memory (wl_shm) to draw the panel in";
    }
    if (!missing.empty() || wayland.outputWidth <= 0 || wayland.outputHeight <= 0) {
        error = missing.empty() ? "the Wayland compositor has no output to dock the panel on"
                                : "the Wayland compositor lacks " + missing;
        DisconnectWayland();
        return false;
    }
    Watcher = new WidgetWatcher();
    QCoreApplication::instance()->installEventFilter(Watcher);
    SetPenHandler(PenOnSurface);
    Started = true;
    return true;
}

void StopWaylandPanel() {
    if (!Started) return;
    while (!Windows.empty()) HideWindow(*Windows.back());
    Anchors.clear();
    Pen = PenGrab();
    SetPenHandler(nullptr);
    QCoreApplication::instance()->removeEventFilter(Watcher);
    delete Watcher;
    Watcher = nullptr;
    Started = false;
    DisconnectWayland();
}

void ShowOnLayer(QWidget* widget, const LayerPlace& place) {
    if (!Started || widget == nullptr) return;
    SurfaceWindow* window = WindowOf(widget);
    if (window == nullptr) window = &AddWindow(widget);
    const bool moved = window->place.width != place.width || window->place.height != place.height ||
                       window->place.bottom != place.bottom || window->place.rightEdge != place.rightEdge ||
                       window->place.exclusiveZone != place.exclusiveZone;
    window->place = place;
    if (window->surface == nullptr) {
        MakeLayerSurface(*window);
        Place(*window);
    } else if (moved) {
        Place(*window);
    }
}

void HideFromLayer(QWidget* widget) {
    if (SurfaceWindow* window = WindowOf(widget)) HideWindow(*window);
}

void AnchorPopup(QWidget* menu, int x, int y, UINT flags) {
    if (!Started || menu == nullptr) return;
    std::erase_if(Anchors, [](const auto& anchor) { return anchor.first == nullptr; });
    Anchors.emplace_back(menu, PopupAnchor{true, x, y, flags});
}
