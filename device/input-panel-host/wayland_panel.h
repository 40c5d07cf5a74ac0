// The host's windows on a Wayland desktop. Qt draws them offscreen; each one
// shown here is a layer surface (zwlr_layer_surface_v1) of its own that shows
// the widget's picture in shared-memory buffers, never takes the keyboard
// focus, and hands the pointer's and the touch screen's pen to the widget.
// The menus, message boxes and dialogs Qt shows meanwhile (its popup and
// dialog windows) become xdg popups of the surface they open from, taking
// the pen, and a tap outside dismisses them. Process-wide, user-interface
// thread only.
#pragma once
#include <string>

#include "platform/win_types.h"

class QWidget;

// Where a layer surface sits on the output: anchored to its bottom edge,
// centred (or at the right edge), `bottom` pixels above the edge, keeping
// `exclusiveZone` pixels (0: none) of the edge's band free of other windows.
struct LayerPlace {
    int width = 0;
    int height = 0;
    int bottom = 0;
    bool rightEdge = false;
    int exclusiveZone = 0;
};

// Connects to the compositor and checks it can dock the panel and type:
// false with one line in `error` naming the protocol it lacks.
[[nodiscard]] bool StartWaylandPanel(std::string& error);
// Takes every surface away and disconnects.
void StopWaylandPanel();

// Shows `widget`, a top-level widget of the host, on a layer surface placed
// as `place`; called again, it moves or resizes the surface.
void ShowOnLayer(QWidget* widget, const LayerPlace& place);
void HideFromLayer(QWidget* widget);

// The menu `menu`, about to be shown, goes where TrackPopupMenuEx puts it:
// aligned on the output's point (x, y) as its TPM_ flags say. A box or a
// dialog opens just above the surface of the window it belongs to, centred.
void AnchorPopup(QWidget* menu, int x, int y, UINT flags);
