#include "platform/qt_surface.h"

#include <QBuffer>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cerrno>
#include <string>

#include "platform/device_paths.h"
#include "platform/file_system.h"
#include "platform/text.h"

bool QtSurface::DrawPicture(const WCHAR* basePath, int x, int y, int width, int height, int srcX, int srcY) {
    if (basePath == nullptr || width <= 0 || height <= 0) return false;
    for (const WCHAR* extension : PictureExtensions) {
        std::string path;
        const std::u16string devicePath = std::u16string(basePath) + extension;
        if (!ResolveDevicePath(devicePath.c_str(), path)) continue;
        QImageReader reader(QString::fromStdString(path));
        const QImage picture = reader.read();
        if (picture.isNull()) continue;
        if (image_.isNull()) return true;  // a window of no size shows nothing
        QPainter painter(&image_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Unscaled: the part of the source outside the picture is not drawn,
        // so the surface keeps what it had there.
        painter.drawImage(QPoint(x, y), picture, QRect(srcX, srcY, width, height));
        painter.end();
        Changed(QRect(x, y, width, height));
        return true;
    }
    return false;
}

void QtSurface::InvertRect(int x, int y, int width, int height) {
    const QRect rect = QRect(x, y, width, height).intersected(image_.rect());
    if (rect.isEmpty()) return;
    // DSTINVERT: each colour byte becomes its complement, the opaque alpha
    // stays. A plain loop the compiler vectorises: for a key-sized rectangle it
    // is quicker than setting up a QPainter for the raster engine's inverting fill.
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(bits + row * stride);
        for (int column = rect.left(); column <= rect.right(); ++column) line[column] ^= 0x00FFFFFF;
    }
    Changed(rect);
}

void QtSurface::SetLineBoxText(int line, const WCHAR* text) {
    HWND box = GetDlgItem(owner_, LineBoxFirstId + line);
    if (box != nullptr) SetWindowTextW(box, text);
}

void QtSurface::Resize(QSize size, const QColor& background) {
    if (size == image_.size()) return;
    QImage resized(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    if (resized.isNull()) {
        image_ = QImage();
        return;
    }
    resized.fill(background);
    if (!image_.isNull()) {
        QPainter painter(&resized);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), image_);
    }
    image_ = resized;
}

void QtSurface::Fill(const QRect& rect, const QColor& colour) {
    const QRect clipped = rect.intersected(image_.rect());
    if (clipped.isEmpty()) return;
    QPainter painter(&image_);
    painter.fillRect(clipped, colour);
    painter.end();
    Changed(clipped);
}

void QtSurface::Changed(const QRect& rect) { UpdateClientArea(owner_, rect); }

QComboBox* AddFileDialogChoice(QFileDialog& dialog, const QString& label, const QStringList& items) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (grid == nullptr) return nullptr;
    auto* box = new QComboBox(&dialog);
    box->addItems(items);
    auto* caption = new QLabel(label, &dialog);
    caption->setBuddy(box);
    const int row = grid->rowCount();
    grid->addWidget(caption, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

bool SaveWidgetPicture(QWidget* widget, const std::string& path) {
    QByteArray png;
    QBuffer buffer(&png);
    if (widget == nullptr || !buffer.open(QIODevice::WriteOnly) || !widget->grab().save(&buffer, "PNG")) {
        errno = EINVAL;
        return false;
    }
    return ReplaceFileContents(Utf8ToUtf16(path).c_str(), png.constData(), static_cast<std::size_t>(png.size()));
}
