// A help page as Qt holds it: its HTML read from the file, its pictures found
// and decoded by the help viewer's own rules, its links turned into places.
// The window shows it; --print-text prints it.
#pragma once
#include <QImage>
#include <QTextDocument>
#include <QUrl>
#include <map>
#include <string>

#include "device/peghelp/help_history.h"

// The page shown when a reference cannot be shown.
extern const char* const HelpMessageTitle;

class HelpDocument : public QTextDocument {
public:
    explicit HelpDocument(QObject* parent = nullptr);

    // Replaces the document with the page at `location`, or with a message
    // page naming the problem when it was not found or cannot be read.
    // Returns false, with `problem` set, when the message page is shown.
    bool LoadPlace(const HelpLocation& location, std::string& problem);

    // The page's <title>; its file name when it has none.
    QString Title() const;

    // The file shown ("" for a message page).
    const std::string& PagePath() const { return pagePath_; }

    // A picture of this page by its name as written, loaded as showing the
    // page loads it; a null image, with `problem` ("missing" or "unreadable:
    // why"), when it cannot be.
    QImage Picture(const QString& name, std::string& problem);

protected:
    // Pictures are found as pages are (help folders, then beside the page) and
    // ".2bp" pictures decoded by the 2-bit reader; other types are not loaded.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void ShowMessage(const std::string& problem);

    std::string pagePath_;
    std::map<QUrl, std::string> pictureProblems_;  // asked for once, not again at every paint
};

// Reads a picture by the device's rules: ".2bp" files through the 2-bit BMP
// reader, PNG, BMP, GIF and JPEG through Qt. A null image, with `error`, when
// it cannot be decoded.
QImage ReadHelpPicture(const std::string& linuxPath, std::string& error);

// Where a link on the page at `fromPage` ("" for a message page) leads: a bare anchor ("#step2") stays on the
// page; a local name or path is found as LocateHelpFile finds it, beside the
// page; a link to another scheme (mailto:, http:) is not a help page.
HelpPlace PlaceOfLink(const QUrl& link, const std::string& fromPage);

// The page for scripts: "title TITLE", the plain text, then one line per
// picture ("picture NAME WIDTHxHEIGHT", or why it is missing) and per link
// ("link NAME -> PATH" or "link NAME -> missing"), each name once, in the
// order they first appear. Loads the pictures as showing the page would.
std::string PrintedHelpPage(HelpDocument& document);
