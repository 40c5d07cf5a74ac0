#include "resources/desktop_icon.h"

#include <QPainter>
#include <algorithm>
#include <iterator>

// The build's list of icon files reads the folder names from this table.
const DesktopIconSize DesktopIconSizes[] = {
    {32, "32x32"}, {48, "48x48"}, {64, "64x64"}, {128, "128x128"}, {256, "256x256"},
};
const std::size_t DesktopIconSizeCount = std::size(DesktopIconSizes);

const char* const DesktopIconFile = "tapora.png";

namespace {
constexpr QRgb FrameColour = 0xFF3B4252;
}  // namespace

QImage PaintDesktopIcon(const QImage& letterPanel, int pixels) {
    QImage icon(pixels, pixels, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    if (letterPanel.isNull() || pixels < 16) return icon;
    // Whole pixels throughout, so that the keys' edges stay sharp.
    const int margin = pixels / 16;
    const int rim = std::max(1, pixels / 32);
    const int pictureWidth = pixels - 2 * margin - 2 * rim;
    const int pictureHeight = pictureWidth * letterPanel.height() / letterPanel.width();
    const QRect picture(margin + rim, (pixels - pictureHeight) / 2, pictureWidth, pictureHeight);
    const QRect frame = picture.adjusted(-rim, -rim, rim, rim);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(FrameColour));
    const double corner = rim * 2.0;
    painter.drawRoundedRect(QRectF(frame), corner, corner);
    painter.drawImage(picture.topLeft(), letterPanel.scaled(picture.size(), Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation));
    return icon;
}
