#include "device/input-panel-host/wayland_panel.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "device/input-panel-host/wayland_connection.h"
#include "protocols/wlr-layer-shell-unstable-v1-client-protocol.h"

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

// One widget on its layer surface.
struct LayerWindow {
    QPointer<QWidget> widget;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    LayerPlace place;
    bool configured = false;
    int width = 0, height = 0;  // as the compositor configured it
    Buffer buffers[2];
    wl_callback* frame = nullptr;  // the compositor has not shown the last picture yet
    bool dirty = false;            // a picture is owed
    bool drawQueued = false;
    QPointer<QWidget> penTarget;   // the widget the pen went down on, until it lifts
    bool penDown = false;
};

// The windows shown, user-interface thread only.
std::vector<std::unique_ptr<LayerWindow>> Windows;
bool Started = false;

void Draw(LayerWindow& window);

LayerWindow* WindowOf(const QWidget* widget) {
    for (const auto& window : Windows) {
        if (window->widget == widget) return window.get();
    }
    return nullptr;
}

// Draws again once the event that changed the widget is done with, so that
// one picture covers every change of a turn of the loop.
void QueueDraw(LayerWindow& window) {
    if (window.drawQueued) return;
    window.drawQueued = true;
    QWidget* widget = window.widget;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [widget] {
            if (LayerWindow* found = WindowOf(widget)) {
                found->drawQueued = false;
                Draw(*found);
            }
        },
        Qt::QueuedConnection);
}

// Sees every repaint Qt asks for a shown widget (children's included, which
// ask their window).
class RepaintWatcher final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::UpdateRequest || type == QEvent::Resize || type == QEvent::LayoutRequest) {
            if (LayerWindow* window = WindowOf(static_cast<QWidget*>(object))) QueueDraw(*window);
        }
        return false;
    }
};
RepaintWatcher* Watcher = nullptr;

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
    auto* window = static_cast<LayerWindow*>(data);
    window->frame = nullptr;
    if (window->dirty) QueueDraw(*window);
}
const wl_callback_listener FrameListener = {FrameDone};

// The widget's picture into a free buffer of the configured size, shown at
// the compositor's next frame; owed until a buffer and a frame are free.
void Draw(LayerWindow& window) {
    window.dirty = true;
    if (!window.configured || window.frame != nullptr || window.widget == nullptr) return;
    const int width = window.width > 0 ? window.width : window.place.width;
    const int height = window.height > 0 ? window.height : window.place.height;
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
    window.widget->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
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

void Place(LayerWindow& window) {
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

void DestroySurface(LayerWindow& window) {
    if (window.frame) wl_callback_destroy(window.frame);
    window.frame = nullptr;
    for (Buffer& buffer : window.buffers) DestroyBuffer(buffer);
    if (window.layer) zwlr_layer_surface_v1_destroy(window.layer);
    if (window.surface) wl_surface_destroy(window.surface);
    window.layer = nullptr;
    window.surface = nullptr;
    window.configured = false;
}

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    auto* window = static_cast<LayerWindow*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    window->configured = true;
    window->width = static_cast<int>(width);
    window->height = static_cast<int>(height);
    Draw(*window);
}
// The compositor took the surface away (its output went): a new one is made
// when the window is placed again.
void LayerClosed(void* data, zwlr_layer_surface_v1*) { DestroySurface(*static_cast<LayerWindow*>(data)); }
const zwlr_layer_surface_v1_listener LayerListener = {LayerConfigure, LayerClosed};

void MakeSurface(LayerWindow& window) {
    const WaylandGlobals& wayland = Wayland();
    window.surface = wl_compositor_create_surface(wayland.compositor);
    window.layer = zwlr_layer_shell_v1_get_layer_surface(wayland.layerShell, window.surface, wayland.output,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_TOP, LayerNamespace);
    zwlr_layer_surface_v1_add_listener(window.layer, &LayerListener, &window);
}

// The pen on a surface goes to the widget under it, or, once down, to the
// widget it went down on until it lifts, as Qt's own pointer grab does.
void PenOnSurface(wl_surface* surface, PenAction action, double x, double y) {
    LayerWindow* window = nullptr;
    for (const auto& shown : Windows) {
        if (shown->surface == surface) window = shown.get();
    }
    if (window == nullptr || window->widget == nullptr) return;
    QWidget* top = window->widget;
    const QPoint point(static_cast<int>(x), static_cast<int>(y));
    if (action == PenAction::Up && !window->penDown) return;
    if (action == PenAction::Down || !window->penDown || window->penTarget == nullptr) {
        QWidget* under = top->childAt(point);
        window->penTarget = under ? under : top;
    }
    // What the event does may take the window away (a tap on the button
    // hides it): the window is done with before the event goes.
    const QPointer<QWidget> target = window->penTarget;
    if (action == PenAction::Up) window->penTarget = nullptr;
    const QPointF local = target->mapFrom(top, QPointF(x, y));
    const QPointF global = top->mapToGlobal(QPointF(x, y));
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = window->penDown ? Qt::LeftButton : Qt::NoButton;
    if (action == PenAction::Down) {
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        buttons = Qt::LeftButton;
        window->penDown = true;
    } else if (action == PenAction::Up) {
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
        buttons = Qt::NoButton;
        window->penDown = false;
    }
    QMouseEvent event(type, local, QPointF(x, y), global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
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
    Watcher = new RepaintWatcher();
    SetPenHandler(PenOnSurface);
    Started = true;
    return true;
}

void StopWaylandPanel() {
    if (!Started) return;
    for (const auto& window : Windows) {
        if (window->widget) window->widget->removeEventFilter(Watcher);
        DestroySurface(*window);
    }
    Windows.clear();
    SetPenHandler(nullptr);
    delete Watcher;
    Watcher = nullptr;
    Started = false;
    DisconnectWayland();
}

void ShowOnLayer(QWidget* widget, const LayerPlace& place) {
    if (!Started || widget == nullptr) return;
    LayerWindow* window = WindowOf(widget);
    if (window == nullptr) {
        Windows.push_back(std::make_unique<LayerWindow>());
        window = Windows.back().get();
        window->widget = widget;
        widget->installEventFilter(Watcher);
    }
    const bool moved = window->place.width != place.width || window->place.height != place.height ||
                       window->place.bottom != place.bottom || window->place.rightEdge != place.rightEdge ||
                       window->place.exclusiveZone != place.exclusiveZone;
    window->place = place;
    if (window->surface == nullptr) {
        MakeSurface(*window);
        Place(*window);
    } else if (moved) {
        Place(*window);
    }
}

void HideFromLayer(QWidget* widget) {
    const auto found = std::find_if(Windows.begin(), Windows.end(),
                                    [widget](const std::unique_ptr<LayerWindow>& window) { return window->widget == widget; });
    if (found == Windows.end()) return;
    if (widget) widget->removeEventFilter(Watcher);
    DestroySurface(**found);
    Windows.erase(found);
    FlushWayland();
}
