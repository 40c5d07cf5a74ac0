// Keys typed into a window: the key messages reach the control that has the
// focus, in the window or in its active dialog, also from another process;
// the active window of the device is found from another process.
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "platform/input_panel.h"
#include "platform/virtual_keys.h"
#include "tests/platform_qt/window_fixture.h"

namespace {

class KeyMessagesTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        owner_ = Make(u"Owner", 0, 0, 0, 200, 100);
        field_ = new QLineEdit(WindowWidget(owner_));
        ShowWindow(owner_, SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowActive(WindowWidget(owner_)));
        field_->setFocus();
    }
    void Type(UINT message, WPARAM wParam, LPARAM flags = 0) { SendMessageW(owner_, message, wParam, flags); }
    // Runs the peer while this process's event loop answers it; its output.
    static std::string Peer(const QStringList& arguments) {
        QProcess peer;
        peer.start(PEER_PATH, arguments);
        EXPECT_TRUE(peer.waitForStarted(5000));
        EXPECT_TRUE(QTest::qWaitFor([&peer] { return peer.state() == QProcess::NotRunning; }, 20000));
        return peer.readAllStandardOutput().trimmed().toStdString();
    }

    HWND owner_ = nullptr;
    QLineEdit* field_ = nullptr;
};

}  // namespace

TEST_F(KeyMessagesTest, KeysReachTheFocusedControlInTheirOrder) {
    Type(WM_CHAR, u'a');
    Type(WM_CHAR, u'b');
    Type(WM_CHAR, 0xD83D);  // U+1F600 as its two halves
    Type(WM_CHAR, 0xDE00);
    Type(WM_CHAR, 0xDE00);  // a lone second half types nothing
    EXPECT_EQ(field_->text(), "") << "queued: the sender waits for no key";
    RunEvents();
    EXPECT_EQ(field_->text(), QString::fromUtf8("ab\xF0\x9F\x98\x80"));

    Type(WM_KEYDOWN, VK_BACK);
    Type(WM_KEYUP, VK_BACK);
    Type(WM_KEYDOWN, VK_LEFT);
    Type(WM_KEYUP, VK_LEFT);
    Type(WM_CHAR, u'x');
    RunEvents();
    EXPECT_EQ(field_->text(), "axb");
    // Ctrl+A selects everything as the control's own shortcut; the next character replaces it.
    Type(WM_KEYDOWN, 'A', KeyShiftAnyCtrlFlag);
    Type(WM_KEYUP, 'A', KeyShiftAnyCtrlFlag);
    Type(WM_CHAR, u'z');
    RunEvents();
    EXPECT_EQ(field_->text(), "z");
}

TEST_F(KeyMessagesTest, TheActiveDialogOfTheWindowTakesTheKeys) {
    QDialog dialog(WindowWidget(owner_));
    auto* dialogField = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    RunEvents();  // the widgets hear of the activation
    dialogField->setFocus();
    EXPECT_EQ(GetActiveWindow(), owner_) << "the dialog's owner counts as active";
    Type(WM_CHAR, u'q');
    RunEvents();
    EXPECT_EQ(dialogField->text(), "q");
    EXPECT_EQ(field_->text(), "");
    // Escape, which the field does not take, reaches the dialog.
    Type(WM_KEYDOWN, VK_ESCAPE);
    RunEvents();
    EXPECT_FALSE(dialog.isVisible());
}

// Keys the focused control leaves give the window the commands of its table,
// from the keyboard or from an input panel's key messages alike; the keys a
// control takes and those typed in a dialog stay theirs.
TEST_F(KeyMessagesTest, KeysNoControlTakesGiveTheWindowItsAccelerators) {
    static const ACCEL keys[] = {{FVIRTKEY, VK_ESCAPE, 77}, {FVIRTKEY | FCONTROL, 'Q', 78}, {FVIRTKEY, VK_HOME, 79}};
    ASSERT_TRUE(SetWindowAccelerators(owner_, keys, 3));
    auto commands = [this] {
        std::vector<WPARAM> given;
        for (const Received& received : MessagesOf(owner_, WM_COMMAND)) given.push_back(received.wParam);
        return given;
    };
    QTest::keyClick(field_, Qt::Key_Escape);
    QTest::keyClick(field_, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(field_, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);  // no row has Shift
    QTest::keyClick(field_, Qt::Key_Home);  // the field's own: the caret goes home
    Type(WM_KEYDOWN, VK_ESCAPE);
    RunEvents();
    EXPECT_EQ(commands(), (std::vector<WPARAM>{MAKEWPARAM(77, 1), MAKEWPARAM(78, 1), MAKEWPARAM(77, 1)}));

    QDialog dialog(WindowWidget(owner_));
    auto* dialogField = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(dialogField, Qt::Key_Q, Qt::ControlModifier);
    RunEvents();
    EXPECT_EQ(commands().size(), 3u) << "the dialog's keys are its own";
    EXPECT_FALSE(SetWindowAccelerators(nullptr, keys, 3));
}

TEST_F(KeyMessagesTest, AnotherProcessTypesIntoTheActiveWindowItFinds) {
    EXPECT_EQ(Peer({"foreground", "Recorder", "Owner"}), "that one");
    EXPECT_EQ(Peer({"post", "Recorder", "Owner", "0x0102", "107"}), "");
    ASSERT_TRUE(QTest::qWaitFor([this] { return field_->text() == "k"; }, 5000));

    HWND other = Make(u"Other", 0, 0, 0, 50, 50);
    ShowWindow(other, SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowActive(WindowWidget(other)));
    EXPECT_EQ(Peer({"foreground", "Recorder", "Owner"}), "another");
}
