/*
 * Turns a located help file into a Qt document and reads back its title, text, pictures and links.
 * LoadPlace decodes the bytes and hands them to setHtml. Pictures reach loadResource, through Qt's
 * own requests or through Picture, and are resolved against pagePath_; each ends either as an
 * image kept in the document or as a reason in pictureProblems_. Both belong to the current page,
 * so they are reset whenever the page changes. PrintedHelpPage walks a document that has already
 * been filled.
 */
#include "device/peghelp/help_document.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextBlock>
#include <algorithm>
#include <cstring>
#include <vector>

#include "resources/indexed_bitmap.h"
#include "platform/text.h"

const char* const HelpMessageTitle = "Help page not found";

namespace {

// Pages written on the device are in its ANSI code page; a byte-order mark or
// text that is valid UTF-8 says otherwise.
QString DecodeHelpText(const QByteArray& bytes) {
    // Without a byte-order mark there is no encoding here, and the bytes go on to the UTF-8 trial
    // below.
    if (std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        return decoder(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // One invalid sequence anywhere sends the whole page to the ANSI decoder: a lone byte E9
    // followed by a space is not UTF-8. Plain ASCII passes here.
    if (!utf8.hasError()) return text;
    return QString::fromStdU16String(AnsiToWide(bytes.toStdString()));
}

// The file name or path a link or picture URL stands for; false for another
// scheme (mailto:, http:), which names no local file.
bool LocalReference(const QUrl& url, std::u16string& reference) {
    if (url.scheme().isEmpty()) {
        // The path leaves out the fragment: "page.htm#step2" gives "page.htm", and "#step2" gives
        // an empty reference, which PlaceOfLink takes as the page itself.
        reference = url.path(QUrl::FullyDecoded).toStdU16String();
        return true;
    }
    if (url.isLocalFile()) {
        reference = url.toLocalFile().toStdU16String();
        return true;
    }
    return false;
}

void AddOnce(std::vector<QString>& names, const QString& name) {
    // The linear search keeps the names in the order they first appear, which a sorted set would
    // lose.
    if (!name.isEmpty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

HelpDocument::HelpDocument(QObject* parent) : QTextDocument(parent) { setUndoRedoEnabled(false); }

bool HelpDocument::LoadPlace(const HelpLocation& location, std::string& problem) {
    if (!location.found) {
        problem = location.problem;
        ShowMessage(problem);
        return false;
    }
    QFile file(QString::fromStdString(location.linuxPath));
    QByteArray bytes;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        bytes = file.readAll();
        // readAll returns whatever it got before an error, so the error state is checked to keep
        // half a page from being shown.
        read = file.error() == QFileDevice::NoError;
    }
    if (!read) {
        problem = "The help page \"" + location.linuxPath + "\" cannot be read: " +
                  file.errorString().toStdString() + ".";
        ShowMessage(problem);
        return false;
    }
    // clear() also drops the pictures of the page before, which may have been
    // found beside it.
    clear();
    // loadResource refuses a name listed here, so an entry left from the page before would hide a
    // picture of the same name on this one.
    pictureProblems_.clear();
    // Set before setHtml, so that a picture asked for from then on is looked for beside this page
    // and not the last one.
    pagePath_ = location.linuxPath;
    setHtml(DecodeHelpText(bytes));
    return true;
}

void HelpDocument::ShowMessage(const std::string& problem) {
    clear();
    pictureProblems_.clear();
    pagePath_.clear();
    const QString title = QString::fromUtf8(HelpMessageTitle);
    // The two-argument arg() fills both places in one pass, so a "%1" inside a file name in the
    // problem stays as it is. Escaping keeps "<" and "&" in it from being read as HTML.
    setHtml(QStringLiteral("<html><head><title>%1</title></head><body><h2>%1</h2><p>%2</p></body></html>")
                .arg(title.toHtmlEscaped(), QString::fromStdString(problem).toHtmlEscaped()));
}

QString HelpDocument::Title() const {
    // simplified() turns line breaks and runs of blanks into single spaces, so the title fits the
    // one line PrintedHelpPage gives it; a title of blanks alone falls back to the file name.
    QString title = metaInformation(QTextDocument::DocumentTitle).simplified();
    if (!title.isEmpty()) return title;
    return QFileInfo(QString::fromStdString(pagePath_)).fileName();
}

QImage HelpDocument::Picture(const QString& name, std::string& problem) {
    const QUrl url(name);
    // resource() returns the kept image or calls loadResource, which leaves its reason in
    // pictureProblems_ on failure; that is why the map is read only afterwards.
    QImage image = resource(QTextDocument::ImageResource, url).value<QImage>();
    if (image.isNull()) {
        auto known = pictureProblems_.find(url);
        problem = known != pictureProblems_.end() ? known->second : std::string("missing");
    }
    return image;
}

QVariant HelpDocument::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource || pictureProblems_.count(name)) return QVariant();
    std::u16string reference;
    std::string linuxPath;
    // A picture with a scheme such as http: fails in LocalReference and counts as missing, without
    // a file search.
    if (!LocalReference(name, reference) || !FindHelpFile(reference, FolderOf(pagePath_), linuxPath)) {
        pictureProblems_[name] = "missing";
        return QVariant();
    }
    std::string error;
    QImage image = ReadHelpPicture(linuxPath, error);
    if (image.isNull()) {
        pictureProblems_[name] = "unreadable: " + error;
        return QVariant();
    }
    // Kept with the document, so that painting does not read the file again.
    addResource(QTextDocument::ImageResource, name, image);
    return image;
}

QImage ReadHelpPicture(const std::string& linuxPath, std::string& error) {
    const QString path = QString::fromStdString(linuxPath);
    if (QFileInfo(path).suffix().compare(QLatin1String("2bp"), Qt::CaseInsensitive) == 0) {
        IndexedBitmap bitmap;
        if (!ReadIndexedBitmap(linuxPath, bitmap, error)) return QImage();
        QImage image(bitmap.width, bitmap.height, QImage::Format_Indexed8);
        if (image.isNull()) {
            error = "no memory for a picture of that size";
            return QImage();
        }
        QList<QRgb> colours;
        // The high byte is alpha in a QRgb; setting it makes each colour opaque, so 0x112233
        // becomes 0xFF112233.
        for (uint32_t colour : bitmap.palette) colours.push_back(0xFF000000u | colour);
        image.setColorTable(colours);
        for (int y = 0; y < bitmap.height; ++y) {
            // Copied row by row because QImage pads each line to a multiple of four bytes, while
            // the source rows follow each other directly: at width 10 a line takes 12 bytes, but
            // row 2 starts at pixel 20.
            std::memcpy(image.scanLine(y), bitmap.pixels.data() + size_t(y) * size_t(bitmap.width), size_t(bitmap.width));
        }
        return image;
    }
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) error = reader.errorString().toStdString();
    return image;
}

HelpPlace PlaceOfLink(const QUrl& link, const std::string& fromPage) {
    HelpPlace place;
    // Taken before the link is sorted out, so it is kept in each case: "b.htm#step2" becomes the
    // reference "b.htm" with the fragment "step2".
    place.fragment = link.fragment(QUrl::FullyDecoded).toStdU16String();
    std::u16string reference;
    if (!LocalReference(link, reference)) {
        place.location.problem = "\"" + link.toString().toStdString() + "\" is not a help page.";
    } else if (reference.empty()) {
        // An anchor on the page itself.
        place.location.found = !fromPage.empty();
        // The path is reused without a new search, so an anchor cannot lead to a file of the same
        // name in another help folder.
        place.location.linuxPath = fromPage;
        if (fromPage.empty()) place.location.problem = "There is no page to go to.";
    } else {
        place.location = LocateHelpFile(reference, FolderOf(fromPage));
    }
    return place;
}

std::string PrintedHelpPage(HelpDocument& document) {
    std::string out = "title " + document.Title().toStdString() + "\n";
    // Pictures stand in the text as object replacement characters; what is
    // left of a line of pictures is blank.
    QString text = document.toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Only the end of a line is trimmed; indentation stays, and a line left empty is still
        // printed.
        QString kept = line;
        while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
        out += kept.toStdString() + "\n";
    }

    std::vector<QString> pictures, links;
    for (QTextBlock block = document.begin(); block != document.end(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            QTextCharFormat format = it.fragment().charFormat();
            // Two separate tests, since a picture inside a link belongs in both lists. A link with
            // a bold word in it spans several fragments, which AddOnce reduces to one entry; it
            // also drops the empty address of an anchor that is only a target.
            if (format.isImageFormat()) AddOnce(pictures, format.toImageFormat().name());
            if (format.isAnchor()) AddOnce(links, format.anchorHref());
        }
    }
    for (const QString& name : pictures) {
        std::string problem;
        QImage image = document.Picture(name, problem);
        out += "picture " + name.toStdString() + " " +
               (image.isNull() ? problem : std::to_string(image.width()) + "x" + std::to_string(image.height())) + "\n";
    }
    for (const QString& name : links) {
        HelpPlace place = PlaceOfLink(QUrl(name), document.PagePath());
        // The fragment is not printed, so "a.htm#x" and "a.htm#y" give two lines with the same
        // path.
        out += "link " + name.toStdString() + " -> " + (place.location.found ? place.location.linuxPath : "missing") + "\n";
    }
    return out;
}
