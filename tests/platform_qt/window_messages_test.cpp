// Messages between processes: a real second process finds windows, posts and
// sends to them; ill-formed records are dropped; the socket folder is private.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/platform_qt/window_fixture.h"
#include "platform/window_messages.h"

namespace {

std::vector<std::string> Traced;

void TraceRemote(HWND, UINT message, WPARAM, LPARAM, bool sent) {
    char line[32];
    std::snprintf(line, sizeof line, "%s msg=0x%04X", sent ? "Sent" : "Posted", message);
    Traced.push_back(line);
}

struct PeerResult {
    int exitCode;
    std::string output;
};

// Runs the peer while this process's event loop keeps answering it.
PeerResult RunPeer(const QStringList& arguments) {
    QProcess peer;
    peer.start(PEER_PATH, arguments);
    EXPECT_TRUE(peer.waitForStarted(5000));
    EXPECT_TRUE(QTest::qWaitFor([&peer] { return peer.state() == QProcess::NotRunning; }, 20000));
    return {peer.exitCode(), peer.readAllStandardOutput().trimmed().toStdString()};
}

class CrossProcessTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Traced.clear();
        SetRemoteMessageObserver(TraceRemote);
        owner_ = Make(u"Owner", 0, 0, 0, 50, 50);
        panel_ = Make(nullptr, WS_CHILD, 0, 0, 10, 10, owner_);
    }
    bool Arrived(HWND window, UINT message) {
        return QTest::qWaitFor([&] { return !MessagesOf(window, message).empty(); }, 5000);
    }
    HWND owner_ = nullptr;
    HWND panel_ = nullptr;
};

WindowMessageRecord Post(UINT message) {
    return {WindowMessageMagic, WindowMessageVersion, PostRecord, TargetWindow, message, 0, 0, 0};
}

}  // namespace

TEST_F(CrossProcessTest, APostFromAnotherProcessReachesTheProcedureOnItsThread) {
    const PeerResult result = RunPeer({"post", "recorder", "OWNER", "0x8001", "7", "-3"});
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(Arrived(owner_, WM_APP + 1));
    const Received received = MessagesOf(owner_, WM_APP + 1).front();
    EXPECT_EQ(received.wParam, 7u);
    EXPECT_EQ(received.lParam, -3);
    EXPECT_EQ(received.thread, std::this_thread::get_id());
    EXPECT_EQ(Traced, (std::vector<std::string>{"Posted msg=0x8001"}));
}

TEST_F(CrossProcessTest, ABroadcastReachesEveryTopLevelWindowOnce) {
    const PeerResult result = RunPeer({"broadcast", "-", "-", "0x001A", "224"});
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_TRUE(Arrived(owner_, WM_SETTINGCHANGE));
    RunEvents();
    const std::vector<Received> got = MessagesOf(owner_, WM_SETTINGCHANGE);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.front().wParam, 224u);
}

// Fills the queue of connections of the socket at `socketPath`, which its
// owner does not accept: a connection more is then refused at once. The
// connections made are added to `held`.
void FillConnectionQueue(const std::string& socketPath, std::vector<int>& held) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    for (int i = 0; i < 10000; ++i) {
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(client, 0);
        if (connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            EXPECT_EQ(errno, EAGAIN) << socketPath;
            close(client);
            return;
        }
        held.push_back(client);
    }
    ADD_FAILURE() << "the queue of " << socketPath << " never filled";
}

// Owners that take no connection (a process stopped with SIGSTOP, sockets
// that listen and never accept) are passed over without a wait, and a live
// owner gets every post in the order they were made. Waiting to connect to
// each (a second apiece) would take the three broadcasts past a second many
// times over.
TEST_F(CrossProcessTest, ABroadcastWaitsForNoOwnerThatDoesNotAccept) {
    QProcess stopped;
    stopped.start(PEER_PATH, {"serve", "Recorder", "Stopped"});
    ASSERT_TRUE(stopped.waitForStarted(5000));
    std::vector<std::string> sockets;
    ASSERT_TRUE(QTest::qWaitFor(
        [&sockets] {
            sockets = FindWindowSockets(u"Recorder", u"Stopped");
            return !sockets.empty() && ReachWindowSocket(sockets.front());
        },
        5000));
    ASSERT_EQ(kill(static_cast<pid_t>(stopped.processId()), SIGSTOP), 0);
    std::vector<int> held;
    FillConnectionQueue(sockets.front(), held);

    std::vector<int> silent;
    for (const char16_t* title : {u"Silent 1", u"Silent 2", u"Silent 3"}) {
        const std::string path = WindowSocketPath(u"Recorder", title);
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
        ASSERT_EQ(listen(listener, 0), 0);
        silent.push_back(listener);
        FillConnectionQueue(path, held);
    }

    const PeerResult result = RunPeer({"broadcast", "-", "-", "0x001A", "300", "3"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LT(std::stoll(result.output), 1000) << "milliseconds the broadcasts took";
    ASSERT_TRUE(QTest::qWaitFor([this] { return MessagesOf(owner_, WM_SETTINGCHANGE).size() == 3; }, 5000));
    std::vector<WPARAM> order;
    for (const Received& received : MessagesOf(owner_, WM_SETTINGCHANGE)) order.push_back(received.wParam);
    EXPECT_EQ(order, (std::vector<WPARAM>{300, 301, 302}));

    for (const int descriptor : held) close(descriptor);
    for (const int descriptor : silent) close(descriptor);
    kill(static_cast<pid_t>(stopped.processId()), SIGCONT);
    stopped.kill();
    stopped.waitForFinished(5000);
}

TEST_F(CrossProcessTest, TheFirstChildIsReachedAndASendWaitsForItsResult) {
    reaction_ = [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (window == owner_ && message == WM_APP + 5) return static_cast<LRESULT>(wParam * 1000 + lParam);
        return std::nullopt;
    };
    EXPECT_EQ(RunPeer({"post-child", "Recorder", "Owner", "0x8002"}).exitCode, 0);
    ASSERT_TRUE(Arrived(panel_, WM_APP + 2));
    EXPECT_TRUE(MessagesOf(owner_, WM_APP + 2).empty());

    // Another process may close a top-level window, never a child: the keyboard lives in one.
    RunPeer({"post-child", "Recorder", "Owner", "0x0010"});
    RunPeer({"post-child", "Recorder", "Owner", "0x8004"});
    ASSERT_TRUE(Arrived(panel_, WM_APP + 4));
    EXPECT_TRUE(IsWindow(panel_));
    EXPECT_TRUE(MessagesOf(panel_, WM_CLOSE).empty());

    EXPECT_EQ(RunPeer({"send", "Recorder", "Owner", "0x8005", "1", "234"}).output, "1234");
    EXPECT_EQ(RunPeer({"find", "Recorder", "Nobody"}).output, "none");

    // Closing from outside, as the installer does: the window goes, and its socket with it.
    EXPECT_EQ(RunPeer({"send", "Recorder", "Owner", "0x0010"}).output, "0");
    EXPECT_FALSE(IsWindow(owner_));
    EXPECT_FALSE(IsWindow(panel_));
    EXPECT_TRUE(FindWindowSockets(u"Recorder", u"Owner").empty());
    EXPECT_EQ(RunPeer({"find", "Recorder", "Owner"}).output, "none");
}

TEST_F(CrossProcessTest, IllFormedRecordsAreDropped) {
    EXPECT_EQ(RunPeer({"malformed", "Recorder", "Owner"}).exitCode, 0);
    // The peer sent the good post once this process had hung up on every ill-formed record.
    ASSERT_TRUE(Arrived(owner_, WM_APP + 3));
    RunEvents();
    EXPECT_TRUE(MessagesOf(owner_, WM_APP + 1).empty());
    EXPECT_TRUE(MessagesOf(owner_, WM_SETTEXT).empty());
    EXPECT_EQ(Traced, (std::vector<std::string>{"Posted msg=0x8003"}));
}

TEST_F(WindowTest, AClientThatNeverReadsItsAnswersIsHungUpOnAndStallsNobody) {
    QProcess owner;
    owner.start(PEER_PATH, {"serve", "Recorder", "Flooded"});
    ASSERT_TRUE(owner.waitForStarted(5000));
    std::vector<std::string> sockets;
    ASSERT_TRUE(QTest::qWaitFor(
        [&sockets] {
            sockets = FindWindowSockets(u"Recorder", u"Flooded");
            return !sockets.empty() && ReachWindowSocket(sockets.front());
        },
        5000));

    // A raw client that asks again and again and never reads an answer.
    const int flood = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(flood, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, sockets.front().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(flood, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const WindowMessageRecord ask = {
        WindowMessageMagic, WindowMessageVersion, SendRecord, TargetWindow, WM_APP + 5, 1, 2, 0};
    char bytes[WindowMessageRecordSize];
    EncodeWindowMessage(ask, bytes);
    bool hungUp = false;
    std::size_t offset = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!hungUp && std::chrono::steady_clock::now() < deadline) {
        const ssize_t wrote = send(flood, bytes + offset, sizeof bytes - offset, MSG_NOSIGNAL);
        if (wrote >= 0) {
            offset = (offset + static_cast<std::size_t>(wrote)) % sizeof bytes;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd writable = {flood, POLLOUT, 0};
            poll(&writable, 1, 50);
        } else {
            hungUp = true;  // EPIPE or ECONNRESET: the owner closed the connection
        }
    }
    EXPECT_TRUE(hungUp) << "answers pile up for a client that never reads them";

    // The owner's user-interface thread answers others all the while.
    EXPECT_EQ(SendMessageW(FindWindowW(u"Recorder", u"Flooded"), WM_APP + 5, 1, 234), 1234);
    close(flood);
    owner.kill();
    owner.waitForFinished(5000);
}

TEST(WindowMessageRecords, OnlyWellFormedRecordsDecode) {
    struct Case {
        const char* what;
        WindowMessageRecord record;
        std::size_t size;
        bool decodes;
    };
    auto with = [](auto change) {
        WindowMessageRecord record = Post(WM_APP + 1);
        change(record);
        return record;
    };
    const Case cases[] = {
        {"a private post", Post(WM_APP + 1), WindowMessageRecordSize, true},
        {"a close", Post(WM_CLOSE), WindowMessageRecordSize, true},
        {"a typed character", Post(WM_CHAR), WindowMessageRecordSize, true},
        {"the question which window is active", with([](auto& r) { r.kind = ActiveQueryRecord; }),
         WindowMessageRecordSize, true},
        {"one byte short", Post(WM_APP + 1), WindowMessageRecordSize - 1, false},
        {"wrong magic", with([](auto& r) { r.magic = 0; }), WindowMessageRecordSize, false},
        {"newer version", with([](auto& r) { r.version = 2; }), WindowMessageRecordSize, false},
        {"unknown kind", with([](auto& r) { r.kind = 0; }), WindowMessageRecordSize, false},
        {"unknown target", with([](auto& r) { r.target = 2; }), WindowMessageRecordSize, false},
        {"text by pointer", Post(WM_SETTEXT), WindowMessageRecordSize, false},
        {"a command naming a window", with([](auto& r) {
             r.message = WM_COMMAND;
             r.lParam = 0x1234;
         }),
         WindowMessageRecordSize, false},
        {"a close to the first child", with([](auto& r) {
             r.message = WM_CLOSE;
             r.target = TargetFirstChild;
         }),
         WindowMessageRecordSize, false},
        {"a private post to the first child", with([](auto& r) { r.target = TargetFirstChild; }),
         WindowMessageRecordSize, true},
        {"a show command out of range", with([](auto& r) {
             r.kind = ShowRecord;
             r.wParam = 12;
         }),
         WindowMessageRecordSize, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char bytes[WindowMessageRecordSize];
        EncodeWindowMessage(c.record, bytes);
        WindowMessageRecord decoded;
        EXPECT_EQ(DecodeWindowMessage(bytes, c.size, decoded), c.decodes);
    }
}

TEST_F(WindowTest, TheSocketFolderMustBeThisUsersAndClosedToOthers) {
    const std::string folder = runtime_ + "/tapora";
    EXPECT_EQ(WindowSocketFolder(), folder);
    struct stat status;
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    chmod(folder.c_str(), 0750);
    EXPECT_EQ(WindowSocketFolder(), "");
    EXPECT_EQ(WindowSocketPath(u"Recorder", u"Open"), "");
    chmod(folder.c_str(), 0700);

    const std::string elsewhere = runtime_ + "/elsewhere";
    mkdir(elsewhere.c_str(), 0700);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_EQ(WindowSocketFolder(), "");
}
