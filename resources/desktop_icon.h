// The keyboard's icon on the desktop, for its menu entries and launchers: the
// letter panel as the keyboard shows it, in a dark frame, painted at each
// size the icon theme's folders hold (share/icons/hicolor/<folder>/apps).
#pragma once
#include <QImage>
#include <cstddef>

struct DesktopIconSize {
    int pixels;          // the icon is this many pixels square
    const char* folder;  // "48x48": its folder in the icon theme
};
extern const DesktopIconSize DesktopIconSizes[];
extern const std::size_t DesktopIconSizeCount;

// The icon's file name in each folder.
extern const char* const DesktopIconFile;  // "tapora.png"

// The icon, `pixels` square, from the letter panel's picture; transparent
// around the frame.
QImage PaintDesktopIcon(const QImage& letterPanel, int pixels);
