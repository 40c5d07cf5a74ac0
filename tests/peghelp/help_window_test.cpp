#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include "device/peghelp/help_document.h"
#include "tests/peghelp/help_fixture.h"
#include "device/peghelp/help_window.h"

namespace {

class HelpWindowTest : public HelpTest {
protected:
    // Clicks the first link to `href` on the page shown, as the user would.
    void ClickLink(HelpWindow& window, const QString& href) {
        QTextBrowser* browser = window.findChild<QTextBrowser*>();
        QTextDocument* document = browser->document();
        for (QTextBlock block = document->begin(); block != document->end(); block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                if (it.fragment().charFormat().anchorHref() != href) continue;
                QTextCursor cursor(document);
                cursor.setPosition(it.fragment().position() + 1);
                browser->setTextCursor(cursor);
                browser->ensureCursorVisible();
                QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(cursor).center());
                return;
            }
        }
        ADD_FAILURE() << "no link to " << href.toStdString();
    }

    // Runs what the view has left to do (laying the page out, following its
    // cursor) until nothing of it is left.
    void Settle(HelpWindow& window) {
        const QTextDocument* document = window.findChild<QTextBrowser*>()->document();
        document->documentLayout()->blockBoundingRect(document->lastBlock());  // lays the whole page out
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void Trigger(HelpWindow& window, const char* action) {
        QAction* found = window.findChild<QAction*>(action);
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(found->isEnabled()) << action;
        found->trigger();
    }
};

TEST_F(HelpWindowTest, LinksBackForwardAndContents) {
    InstallHelp();
    HelpWindow window;
    window.Visit(HelpPlace{LocateHelpFile(u"TaporaHelpContents.htm", ""), u""});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), "Tapora Help Contents");
    EXPECT_FALSE(window.findChild<QAction*>("back")->isEnabled());
    QScrollBar* scroll = window.findChild<QTextBrowser*>()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([scroll] { return scroll->maximum() > 0; }));
    Settle(window);
    EXPECT_EQ(scroll->value(), 0) << "a page opens at its top";

    ClickLink(window, "TaporaHelp.htm");
    EXPECT_EQ(window.windowTitle(), "Tapora Help");
    ClickLink(window, "learn.htm");  // from \windows into \windows\Tapora\help
    EXPECT_EQ(window.windowTitle(), "Tapora: Your first ten minutes");
    Settle(window);
    EXPECT_EQ(scroll->value(), 0) << "a new page opens at its top";

    Trigger(window, "back");
    EXPECT_EQ(window.windowTitle(), "Tapora Help");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.findChild<QTextBrowser*>(), Qt::Key_Left, Qt::AltModifier);  // Back by keyboard
    EXPECT_EQ(window.windowTitle(), "Tapora Help Contents");
    EXPECT_FALSE(window.findChild<QAction*>("back")->isEnabled());
    Trigger(window, "forward");
    EXPECT_EQ(window.windowTitle(), "Tapora Help");

    emit window.findChild<QTextBrowser*>()->anchorClicked(QUrl("nowhere.htm"));
    EXPECT_EQ(window.windowTitle(), HelpMessageTitle);
    EXPECT_TRUE(window.findChild<QTextBrowser*>()->toPlainText().contains("\"nowhere.htm\""));
    EXPECT_FALSE(window.findChild<QAction*>("forward")->isEnabled());

    // A link to an anchor on a long page opens the page there.
    std::string longPage = "<title>Long</title>";
    for (int i = 0; i < 100; ++i) longPage += "<p>line</p>";
    WriteDeviceFile("windows/Long.htm", longPage + "<p><a name=\"end\">End</a></p>");
    emit window.findChild<QTextBrowser*>()->anchorClicked(QUrl("long.htm#end"));
    EXPECT_EQ(window.windowTitle(), "Long");
    EXPECT_TRUE(QTest::qWaitFor([scroll] { return scroll->value() > 0; })) << "opens at the anchor";
    Trigger(window, "back");

    Trigger(window, "contents");
    EXPECT_EQ(window.windowTitle(), "Tapora Help Contents");
    Trigger(window, "back");
    EXPECT_EQ(window.windowTitle(), HelpMessageTitle);
}

}  // namespace
