// Writes the keyboard's 53 pictures and its two icons into one folder and the
// 16 help pictures into another:
//     picture_generator <picture folder> <help picture folder>
// Exits 1, saying why, when a picture cannot be made or written.
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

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
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_generator <picture folder> <help picture folder>\n");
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
    for (const QDir& folder : {pictureFolder, helpFolder}) {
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

    std::vector<HelpPicture> help;
    if (!PaintHelpPictures(pictures, help, error)) return Fail(error);
    for (const HelpPicture& picture : help) {
        const QString path = helpFolder.filePath(QString::fromLatin1(picture.name) + QStringLiteral(".2bp"));
        if (!WriteBitmap(path, picture.bitmap, error)) return Fail(error);
    }
    return 0;
}
