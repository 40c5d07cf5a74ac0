// Writes the keyboard's 53 pictures and its two icons into one folder, the
// 16 help pictures into another, and the desktop icon at each of its sizes
// into an icon theme's folder (<size>/apps/tapora.png below it):
//     picture_generator <picture folder> <help picture folder> <icon theme folder>
// Exits 1, saying why, when a picture cannot be made or written.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

#include "resources/desktop_icon.h"
#include "resources/help_pictures.h"
#include "resources/icon_bitmaps.h"
#include "resources/indexed_bitmap.h"
#include "resources/panel_painting.h"

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "picture_generator: %s\n", qPrintable(message));
    return 1;
}

bool WriteBitmap(const QString& path, const IndexedBitmap& bitmap, QString& error) {
    std::string why;
    if (WriteIndexedBitmap(path.toStdString(), bitmap, why)) return true;
    error = QString::fromStdString(why);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: picture_generator <picture folder> <help picture folder> <icon theme folder>\n");
        return 2;
    }
    // The engine reads its geometry from the settings record, and setting that
    // writes the registry: the generator keeps a device root of its own.
    QTemporaryDir device;
    if (!device.isValid()) return Fail(QStringLiteral("cannot make a temporary device root"));
    qputenv("TAPORA_DEVICE", device.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const QDir pictureFolder(QString::fromLocal8Bit(argv[1]));
    const QDir helpFolder(QString::fromLocal8Bit(argv[2]));
    const QDir iconTheme(QString::fromLocal8Bit(argv[3]));
    for (const QDir& folder : {pictureFolder, helpFolder, iconTheme}) {
        if (!folder.mkpath(QStringLiteral(".")))
            return Fail(QStringLiteral("cannot make the folder %1").arg(folder.path()));
    }

    QString error;
    if (!LoadPictureFonts(error)) return Fail(error);
    PictureSet pictures;
    if (!PaintAllPictures(pictures, error)) return Fail(error);
    for (int id = FirstPictureId; id <= LastPictureId; ++id) {
        const QString path = pictureFolder.filePath(QString::fromUtf16(PictureName(id)) + QStringLiteral(".png"));
        if (!pictures[id].save(path, "PNG")) return Fail(QStringLiteral("cannot write %1").arg(path));
    }

    if (!WriteBitmap(pictureFolder.filePath(QStringLiteral("icon153.bmp")), NarrowIcon(), error) ||
        !WriteBitmap(pictureFolder.filePath(QStringLiteral("icon154.bmp")), WideIcon(), error))
        return Fail(error);

    for (std::size_t i = 0; i < DesktopIconSizeCount; ++i) {
        const QString apps = QString::fromLatin1(DesktopIconSizes[i].folder) + QStringLiteral("/apps");
        if (!iconTheme.mkpath(apps)) return Fail(QStringLiteral("cannot make the folder %1").arg(iconTheme.filePath(apps)));
        const QString path = iconTheme.filePath(apps + QLatin1Char('/') + QString::fromLatin1(DesktopIconFile));
        if (!PaintDesktopIcon(pictures[LetterNormal], DesktopIconSizes[i].pixels).save(path, "PNG"))
            return Fail(QStringLiteral("cannot write %1").arg(path));
    }

    std::vector<HelpPicture> help;
    if (!PaintHelpPictures(pictures, help, error)) return Fail(error);
    for (const HelpPicture& picture : help) {
        const QString path = helpFolder.filePath(QString::fromLatin1(picture.name) + QStringLiteral(".2bp"));
        if (!WriteBitmap(path, picture.bitmap, error)) return Fail(error);
    }
    return 0;
}
