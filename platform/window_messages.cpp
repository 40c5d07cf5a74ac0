#include "platform/window_messages.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/device_paths.h"
#include "platform/text.h"

// The struct is copied byte for byte to the socket, so its layout is the format both ends share: 4
// + 2 + 2 + 4 + 4 bytes, then three fields of 8, make 40.
static_assert(sizeof(WindowMessageRecord) == WindowMessageRecordSize, "records have no padding");

struct MessageListener {
    QLocalServer* server;  // deleted later, by the event loop, with its connections
};

namespace {

// Told of messages from other processes; set by a host, user-interface thread only.
RemoteMessageObserver Observer = nullptr;

constexpr int ConnectTimeoutMs = 1000;
constexpr int WriteTimeoutMs = 1000;
constexpr int HashDigits = 16;
// A socket's name: root hash, '-', class hash, '-', title hash.
constexpr std::size_t SocketNameLength = 3 * HashDigits + 2;
constexpr int LastShowCommand = 11;  // SW_ commands run from 0 to 11

// FNV-1a: names stay short enough for a socket path, whatever the root or title.
std::string Hash(const std::string& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001B3ull;
    }
    char digits[HashDigits + 1];
    // Zero padding keeps every hash at 16 digits, which the fixed offsets in FindWindowSockets
    // rely on.
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

// Folding first gives names that differ only in case the same socket, in line with how FindWindowW
// compares them.
std::string NameHash(const WCHAR* name) { return Hash(Utf16ToUtf8(FoldCase(name ? name : u""))); }

std::string RootHash() {
    std::error_code failed;
    // Links and dots are resolved first, so two spellings of one root give one hash; if that
    // fails, the root is hashed as given.
    const std::filesystem::path root = std::filesystem::weakly_canonical(DeviceRoot(), failed);
    return Hash(failed ? DeviceRoot() : root.string());
}

// Asks the system which user holds the other end instead of asking the peer; a failed query counts
// as another user.
bool PeerIsThisUser(qintptr descriptor) {
    ucred peer = {};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == geteuid();
}

bool Connect(QLocalSocket& socket, const std::string& socketPath) {
    socket.connectToServer(QString::fromStdString(socketPath));
    return socket.waitForConnected(ConnectTimeoutMs) && PeerIsThisUser(socket.socketDescriptor());
}

bool WriteRecord(QLocalSocket& socket, const WindowMessageRecord& record) {
    char bytes[WindowMessageRecordSize];
    EncodeWindowMessage(record, bytes);
    if (socket.write(bytes, sizeof bytes) != static_cast<qint64>(sizeof bytes)) return false;
    socket.flush();
    // The socket buffers what it cannot send at once. The buffer must be empty before this
    // returns, since DeliverWindowMessage may abort the socket next and would lose the rest.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(WriteTimeoutMs)) return false;
    }
    return true;
}

// Answers are queued on their connection and leave as the caller reads them,
// so the owner's user-interface thread never waits for a caller. Beyond what
// the system's socket buffer holds, a connection may queue this much; a caller
// that lets more pile up does not read its answers and is hung up on.
constexpr qint64 QueuedReplyLimit = 64 * static_cast<qint64>(WindowMessageRecordSize);

// False when the caller was hung up on.
bool Reply(QLocalSocket* socket, LRESULT result) {
    const WindowMessageRecord reply = {WindowMessageMagic,
                                       WindowMessageVersion,
                                       ReplyRecord,
                                       TargetWindow,
                                       0,
                                       0,
                                       0,
                                       static_cast<std::int64_t>(result)};
    char bytes[WindowMessageRecordSize];
    EncodeWindowMessage(reply, bytes);
    // The limit is 64 records of 40 bytes, 2560 in all: with 2520 bytes queued another answer
    // still fits, with 2560 it would make 2600 and the connection ends.
    if (socket->bytesToWrite() + static_cast<qint64>(sizeof bytes) > QueuedReplyLimit ||
        socket->write(bytes, sizeof bytes) != static_cast<qint64>(sizeof bytes)) {
        socket->abort();
        return false;
    }
    socket->flush();  // as much as the socket takes now, without waiting
    return true;
}

// Runs one checked record for `window`; false when the connection ended.
bool Dispatch(QLocalSocket* socket, HWND window, const WindowMessageRecord& record) {
    // Looked up for each record, so a caller's proxy for the first child follows whichever child
    // is first now. Without one the target is null, and sends and queries are still answered, with
    // 0.
    const HWND target = record.target == TargetFirstChild ? GetWindow(window, GW_CHILD) : window;
    switch (record.kind) {
        case PostRecord:
            if (target == nullptr) return true;
            if (Observer) Observer(target, record.message, record.wParam, record.lParam, false);
            PostMessageW(target, record.message, record.wParam, record.lParam);
            return true;
        case SendRecord: {
            LRESULT result = 0;
            if (target != nullptr) {
                if (Observer) Observer(target, record.message, record.wParam, record.lParam, true);
                // Runs the procedure at once, while the socket is being read. It may destroy the
                // window, but StopListening leaves the server and its connections to the event
                // loop, so the socket is still there for the answer.
                result = SendMessageW(target, record.message, record.wParam, record.lParam);
            }
            return Reply(socket, result);
        }
        case ShowRecord:
            if (target != nullptr) ShowWindow(target, static_cast<int>(record.wParam));
            return true;
        case ForegroundRecord:
            if (target != nullptr) SetForegroundWindow(target);
            return true;
        case ChildQueryRecord: return Reply(socket, target != nullptr && GetWindow(target, GW_CHILD) != nullptr);
        case ActiveQueryRecord: return Reply(socket, target != nullptr && GetActiveWindow() == target);
        default: return true;
    }
}

// Takes every whole record that has arrived; a record that fails the checks
// ends the connection, with whatever else it carried.
void ReadRecords(QLocalSocket* socket, HWND window) {
    // A part of a record stays in the socket until the rest arrives: of 100 bytes, two records are
    // taken and 20 bytes wait for the next readyRead.
    while (socket->bytesAvailable() >= static_cast<qint64>(WindowMessageRecordSize)) {
        char bytes[WindowMessageRecordSize];
        WindowMessageRecord record;
        const qint64 got = socket->read(bytes, sizeof bytes);
        // The window is checked again for each record, since the one before may have destroyed it.
        // A reply has no meaning on the owner's side and ends the connection like a malformed
        // record.
        if (!IsWindow(window) || !DecodeWindowMessage(bytes, static_cast<std::size_t>(got), record) ||
            record.kind == ReplyRecord) {
            socket->abort();
            return;
        }
        if (!Dispatch(socket, window, record)) return;
    }
}

void Accept(QLocalSocket* socket, HWND window) {
    // No handler is connected yet, so a refused socket must be deleted here; an accepted one is
    // deleted when it disconnects.
    if (!PeerIsThisUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QLocalSocket::readyRead, socket,
                     [socket, window] { ReadRecords(socket, window); });
    // A post may come with the hang-up: what arrived before it still counts.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, window] {
        ReadRecords(socket, window);
        socket->deleteLater();
    });
}

}  // namespace

// For key and private messages lParam passes unchecked, so both programs must keep it a plain
// number. The upper bound shuts out 0xC000 and above: 0x8001 passes, 0xC001 does not.
bool CanCrossProcesses(UINT message, LPARAM lParam) {
    if (message == WM_CLOSE) return true;
    if (message == WM_COMMAND || message == WM_SETTINGCHANGE) return lParam == 0;
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) return true;
    return message >= WM_USER && message <= 0xBFFF;
}

void EncodeWindowMessage(const WindowMessageRecord& record, char (&bytes)[WindowMessageRecordSize]) {
    std::memcpy(bytes, &record, WindowMessageRecordSize);
}

bool DecodeWindowMessage(const char* bytes, std::size_t size, WindowMessageRecord& record) {
    if (bytes == nullptr || size != WindowMessageRecordSize) return false;
    std::memcpy(&record, bytes, WindowMessageRecordSize);
    if (record.magic != WindowMessageMagic || record.version != WindowMessageVersion) return false;
    if (record.target != TargetWindow && record.target != TargetFirstChild) return false;
    switch (record.kind) {
        case PostRecord:
        case SendRecord:
            // Closing is for top-level windows: a child (the keyboard in the input
            // panel) is its parent's to end, never another process's.
            if (record.message == WM_CLOSE && record.target != TargetWindow) return false;
            return CanCrossProcesses(record.message, static_cast<LPARAM>(record.lParam));
        // wParam is unsigned, so a negative command widened by the sender is a huge number here
        // and is refused too; what passes fits the int Dispatch casts it to.
        case ShowRecord: return record.wParam <= LastShowCommand;
        case ReplyRecord:
        case ForegroundRecord:
        case ChildQueryRecord:
        case ActiveQueryRecord: return true;
        default: return false;
    }
}

std::string WindowSocketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored, because the local socket classes take a name as a
    // full path only when it starts with a slash.
    const std::string folder = runtime && runtime[0] == '/' ? std::string(runtime) + "/tapora"
                                                            : "/tmp/tapora-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "Tapora: cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
        return std::string();
    }
    struct stat status;
    // lstat does not follow links, so a symbolic link fails the folder test whatever it points to.
    // The mask 077 covers group and others: mode 0700 passes, 0750 does not.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & 077) != 0) {
        std::fprintf(stderr,
                     "Tapora: %s is not a folder of this user closed to others; windows are not "
                     "reachable from other processes\n",
                     folder.c_str());
        return std::string();
    }
    return folder;
}

std::string WindowSocketPath(const WCHAR* className, const WCHAR* title) {
    const std::string folder = WindowSocketFolder();
    if (folder.empty()) return std::string();
    const std::string path = folder + "/" + RootHash() + "-" + NameHash(className) + "-" + NameHash(title);
    // The array must also hold the closing zero, so a path of exactly its size is refused. The
    // name takes 51 characters with its slash; after /tmp/tapora-1000 that makes 67.
    if (path.size() >= sizeof(sockaddr_un::sun_path)) {
        std::fprintf(stderr, "Tapora: socket path %s is too long\n", path.c_str());
        return std::string();
    }
    return path;
}

std::vector<std::string> FindWindowSockets(const WCHAR* className, const WCHAR* title) {
    std::vector<std::string> found;
    const std::string folder = WindowSocketFolder();
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (dir == nullptr) return found;
    const std::string root = RootHash();
    const std::string classPart = className ? NameHash(className) : std::string();
    const std::string titlePart = title ? NameHash(title) : std::string();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The length test keeps the offsets below in range, as compare throws when its start lies
        // past the end. Counted from 0, the root hash fills 0 to 15, the class hash 17 to 32 and
        // the title hash 34 to 49.
        if (name.size() != SocketNameLength || name.compare(0, HashDigits, root) != 0) continue;
        if (className && name.compare(HashDigits + 1, HashDigits, classPart) != 0) continue;
        if (title && name.compare(2 * HashDigits + 2, HashDigits, titlePart) != 0) continue;
        found.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

bool ReachWindowSocket(const std::string& socketPath) {
    QLocalSocket socket;
    // The system completes a connection to a listening socket without the owner's event loop, so a
    // program that is merely busy still counts as live.
    const bool reached = Connect(socket, socketPath);
    socket.abort();
    return reached;
}

bool DeliverWindowMessage(const std::string& socketPath, const WindowMessageRecord& request,
                          WindowMessageRecord* reply, int timeoutMs) {
    QLocalSocket socket;
    if (!Connect(socket, socketPath) || !WriteRecord(socket, request)) return false;
    if (reply == nullptr) {
        socket.abort();  // the record is with the peer already
        return true;
    }
    char bytes[WindowMessageRecordSize];
    qint64 got = 0;
    QElapsedTimer waited;
    waited.start();
    while (got < static_cast<qint64>(sizeof bytes)) {
        // The time left shrinks with each pass, so an answer that comes in pieces gets no more
        // than timeoutMs in all. Bytes already here are read even when the time is up.
        const int left = timeoutMs - static_cast<int>(waited.elapsed());
        if (socket.bytesAvailable() == 0 && (left <= 0 || !socket.waitForReadyRead(left))) return false;
        const qint64 read = socket.read(bytes + got, static_cast<qint64>(sizeof bytes) - got);
        if (read < 0) return false;
        got += read;
    }
    socket.abort();
    return DecodeWindowMessage(bytes, sizeof bytes, *reply) && reply->kind == ReplyRecord;
}

void PostToWindowSockets(const std::vector<std::string>& socketPaths, const WindowMessageRecord& record) {
    char bytes[WindowMessageRecordSize];
    EncodeWindowMessage(record, bytes);
    for (const std::string& socketPath : socketPaths) {
        sockaddr_un address{};
        if (socketPath.size() >= sizeof address.sun_path) continue;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        // A local connection is made at once or refused at once (EAGAIN when
        // the owner's queue is full); it is never in progress.
        const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor < 0) continue;
        if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            PeerIsThisUser(descriptor)) {
            send(descriptor, bytes, sizeof bytes, MSG_NOSIGNAL);
        }
        close(descriptor);  // what was sent is with the owner already
    }
}

MessageListener* ListenForMessages(HWND window, const WCHAR* className, const WCHAR* title) {
    const std::string socketPath = WindowSocketPath(className, title);
    if (socketPath.empty()) return nullptr;
    const QString name = QString::fromStdString(socketPath);
    // The live owner can be a window of this same process too: a second one with equal class and
    // title gets no listener.
    if (access(socketPath.c_str(), F_OK) == 0) {
        // A window of the same class and title in a live process keeps its
        // name; a socket left by an ended one is taken over.
        if (ReachWindowSocket(socketPath)) return nullptr;
        QLocalServer::removeServer(name);
    }
    auto* server = new QLocalServer();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        std::fprintf(stderr, "Tapora: cannot listen on %s: %s\n", socketPath.c_str(),
                     server->errorString().toStdString().c_str());
        delete server;
        return nullptr;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, window] {
        while (QLocalSocket* socket = server->nextPendingConnection()) Accept(socket, window);
    });
    return new MessageListener{server};
}

void StopListening(MessageListener* listener) {
    if (listener == nullptr) return;
    // Closing at once frees the name for a new listener. The server itself waits for the event
    // loop, because this may run inside a message that one of its own connections is delivering,
    // such as WM_CLOSE.
    listener->server->close();  // removes the socket file
    listener->server->deleteLater();
    delete listener;
}

void SetRemoteMessageObserver(RemoteMessageObserver observer) { Observer = observer; }
