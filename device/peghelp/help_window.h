// The help viewer's window: the page, Back, Forward and Contents.
#pragma once
#include <QMainWindow>

#include "device/peghelp/help_history.h"

class QAction;
class QTextBrowser;
class HelpDocument;

class HelpWindow : public QMainWindow {
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows `place` and makes it the current place of the history.
    void Visit(const HelpPlace& place);

private:
    void Show(const HelpPlace& place);
    void FollowLink(const QUrl& link);
    void UpdateActions();

    HelpDocument* document_;
    QTextBrowser* browser_;
    QAction* back_;
    QAction* forward_;
    HelpHistory history_;
};
