// The Qt side of the window layer: the surface that is each window's device
// context, and what Qt front ends and the layer's own parts need of a window.
// Only platform/ and Qt front ends include this header.
#pragma once
#include <QColor>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <string>

#include "platform/device_constants.h"
#include "platform/window.h"

// An image the size of the window's client area. Every change shows at once
// in the window's widget; pictures are decoded at every call, never kept.
class QtSurface final : public DrawingSurface {
public:
    explicit QtSurface(HWND owner) : owner_(owner) {}

    bool DrawPicture(const WCHAR* basePath, int x, int y, int width, int height, int srcX, int srcY) override;
    void InvertRect(int x, int y, int width, int height) override;
    // Sets the text of the owner's child box with id LineBoxFirstId + line:
    // the surface draws no text itself, and the boxes are the window's own.
    void SetLineBoxText(int line, const WCHAR* text) override;

    // Takes the new client size, keeping what lies inside both sizes and
    // filling the rest with `background`.
    void Resize(QSize size, const QColor& background);
    void Fill(const QRect& rect, const QColor& colour);
    const QImage& Image() const { return image_; }

private:
    void Changed(const QRect& rect);

    HWND owner_;
    QImage image_;  // Format_RGB32
};

// The widget of a window of this process (null for a proxy or a dead handle):
// a Qt front end puts its own widgets into it.
QWidget* WindowWidget(HWND window);

// Saves a picture of `widget` as a PNG file at the Linux path `path`, replacing
// the file as BeginReplacingFile does (file_system.h); false, with errno
// telling why, when it cannot be written.
bool SaveWidgetPicture(QWidget* widget, const std::string& path);

// Repaints the part of a window's widget that shows `rect` of its client area.
void UpdateClientArea(HWND window, const QRect& rect);
// Where `rect` of a window's client area lies in its widget (SetWindowScale).
QRect WidgetRectOfClient(HWND window, const QRect& rect);

// The part of the desktop a window may take: the screen's work area, less
// the band of an input panel docked on the desktop (--inject) above which it
// ends, which the window manager may not have taken into its work area yet
// (or never does, on Wayland).
QRect DesktopWorkArea();
// The size a top-level window takes when it opens on the desktop: `preferred`
// (the handheld's 480 x 640 pixels), less what the work area lacks for it and
// its frame.
QSize DesktopWindowSize(QSize preferred = QSize(HandheldScreenWidth, HandheldScreenHeight));
// Opens a top-level window on the desktop inside the work area: at
// DesktopWindowSize(preferred), centred, and kept there (FitToDesktopWorkArea).
// Every companion's window opens so, whichever toolkit class it is.
void OpenOnDesktop(QWidget* window, QSize preferred = QSize(HandheldScreenWidth, HandheldScreenHeight));
// Moves a window that OpenOnDesktop opened back inside the work area, its
// frame included, and shrinks it when it is taller or wider; nothing for any
// other window, or on the handheld screen. Run whenever the work area
// shrinks or the input panel moves.
void FitToDesktopWorkArea(QWidget* window);

// A key message (window.h) for the top-level window shown by `window`: sent as
// Qt key events to the widget that has the keyboard focus in it, or in the
// active dialog or message box it owns.
void DeliverKeyMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam);

// A host whose windows Qt draws offscreen and which shows their pictures on
// surfaces of its own (the Wayland desktop) shows the modal things too: while
// it is set, menus, message boxes and dialogs run as Qt widgets
// (HasInteractiveDisplay is true) for the host to show as Qt shows them, and
// each menu is first handed to `placeMenu` with the screen point and TPM_
// alignment flags TrackPopupMenuEx was given. Null: there is no such host.
using MenuPlacer = void (*)(QWidget* menu, int x, int y, UINT flags);
void SetPopupHost(MenuPlacer placeMenu);
MenuPlacer PopupHost();

// The font of a font handle, the colour of a brush handle; null when the
// handle is not one.
const QFont* FontOfObject(HGDIOBJ object);
const QColor* ColourOfBrush(HGDIOBJ object);

// Adds a row below the file name and type of a file dialog: `label` and a box
// of `items`, the first chosen. The dialog is then Qt's own, not the
// desktop's, which could hold no such row. Null when the dialog has no room.
QComboBox* AddFileDialogChoice(QFileDialog& dialog, const QString& label, const QStringList& items);
