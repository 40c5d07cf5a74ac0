#include "device/peghelp/help_window.h"

#include <QAction>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QToolBar>

#include "device/peghelp/help_document.h"
#include "platform/qt_surface.h"
#include "platform/shell.h"

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent) {
    document_ = new HelpDocument(this);
    browser_ = new QTextBrowser(this);
    browser_->setDocument(document_);
    // Links are followed here, by the viewer's own rules, not by QTextBrowser's.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
    setCentralWidget(browser_);

    QToolBar* bar = addToolBar(QStringLiteral("Navigation"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    back_->setObjectName(QStringLiteral("back"));
    back_->setShortcut(QKeySequence::Back);
    forward_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    forward_->setObjectName(QStringLiteral("forward"));
    forward_->setShortcut(QKeySequence::Forward);
    QAction* contents = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Contents"));
    contents->setObjectName(QStringLiteral("contents"));

    connect(back_, &QAction::triggered, this, [this] {
        if (const HelpPlace* place = GoBack(history_)) Show(*place);
    });
    connect(forward_, &QAction::triggered, this, [this] {
        if (const HelpPlace* place = GoForward(history_)) Show(*place);
    });
    connect(contents, &QAction::triggered, this, [this] { Visit(HelpPlace{LocateHelpFile(HelpContentsPage, ""), u""}); });

    // On the desktop it opens within the part the input panel leaves free, and stays there.
    const QSize size(480, 600);
    if (OnHandheldScreen())
        resize(size);
    else
        OpenOnDesktop(this, size);
    UpdateActions();
}

void HelpWindow::Visit(const HelpPlace& place) {
    VisitHelpPlace(history_, place);
    Show(history_.places[history_.current]);
}

void HelpWindow::Show(const HelpPlace& place) {
    std::string problem;  // the message page shows it
    document_->LoadPlace(place.location, problem);
    setWindowTitle(document_->Title());
    // The cursor stays where it was in the page before, and the view would follow it.
    browser_->moveCursor(QTextCursor::Start);
    if (place.fragment.empty()) {
        browser_->verticalScrollBar()->setValue(0);
    } else {
        browser_->scrollToAnchor(QString::fromStdU16String(place.fragment));
    }
    UpdateActions();
}

void HelpWindow::FollowLink(const QUrl& link) { Visit(PlaceOfLink(link, document_->PagePath())); }

void HelpWindow::UpdateActions() {
    back_->setEnabled(CanGoBack(history_));
    forward_->setEnabled(CanGoForward(history_));
}
