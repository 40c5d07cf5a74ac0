// Messages between processes. Every top-level window listens on a local
// socket named after the device root, its class and its title, in a folder
// that only its user can enter; FindWindowW in another process of the same
// user and device root reaches that socket and gives a proxy (window.h). Each
// connection carries fixed-size records; the owner checks every record and the
// peer's user, and runs what it asks on its user-interface thread. Answers are
// queued per connection, never waited for there; a connection whose answers
// pile up unread is closed.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/window.h"

// One record, in the machine's byte order (both ends are on one machine).
struct WindowMessageRecord {
    DWORD magic;           // WindowMessageMagic
    WORD version;          // WindowMessageVersion
    WORD kind;             // WindowMessageKind
    DWORD target;          // WindowMessageTarget
    UINT message;          // post and send: the message; show: unused
    std::uint64_t wParam;  // show: the SW_ command
    std::int64_t lParam;
    std::int64_t result;  // reply: the answer
};
constexpr std::size_t WindowMessageRecordSize = 40;
constexpr DWORD WindowMessageMagic = 0x54504D57;
constexpr WORD WindowMessageVersion = 1;

enum WindowMessageKind : WORD {
    PostRecord = 1,        // queue the message; no answer
    SendRecord = 2,        // run the message; answered with a reply
    ReplyRecord = 3,       // owner to caller: the result of a send or a child query
    ShowRecord = 4,        // ShowWindow with wParam as the command
    ForegroundRecord = 5,  // SetForegroundWindow
    ChildQueryRecord = 6,  // does the window have a child? answered with 1 or 0
    ActiveQueryRecord = 7, // is the window this process's active one (GetActiveWindow)? 1 or 0
};
enum WindowMessageTarget : DWORD {
    TargetWindow = 0,      // the listening window itself
    TargetFirstChild = 1,  // its first child at the time the record arrives
};

// Only messages whose parameters are plain numbers can cross: WM_CLOSE,
// WM_COMMAND with lParam 0 (no sender window), WM_SETTINGCHANGE with lParam 0
// (the host telling companions that the panel moved), the key messages (an
// input panel typing into another program), and the private ranges from
// WM_USER to 0xBFFF. Anything whose parameters point into the sender is refused.
bool CanCrossProcesses(UINT message, LPARAM lParam);

void EncodeWindowMessage(const WindowMessageRecord& record, char (&bytes)[WindowMessageRecordSize]);
// False (`record` then holds nothing of use) unless `bytes` is exactly one record
// with the magic, the version, a known kind and target, and (for posts and
// sends) a message that can cross; WM_CLOSE only to the listening window itself.
[[nodiscard]] bool DecodeWindowMessage(const char* bytes, std::size_t size, WindowMessageRecord& record);

// The folder of the sockets: $XDG_RUNTIME_DIR/tapora, else /tmp/tapora-<uid>,
// made with mode 0700 when missing. Empty, with a note on standard error, when
// it is not a real folder owned by this user and closed to everybody else.
std::string WindowSocketFolder();
// Where a window of this class and title listens ("" without a folder).
std::string WindowSocketPath(const WCHAR* className, const WCHAR* title);
// The sockets in the folder for this device root whose class and title match
// (null: any), in name order. Some may be left over from ended processes.
std::vector<std::string> FindWindowSockets(const WCHAR* className, const WCHAR* title);

// Whether a live owner of this user listens at the socket: connects and hangs up.
[[nodiscard]] bool ReachWindowSocket(const std::string& socketPath);

// Caller's side: connects to the socket (checking that its owner is this
// user), writes `request` and, when `reply` is not null, waits up to
// `timeoutMs` for the answer. False when any step fails.
[[nodiscard]] bool DeliverWindowMessage(const std::string& socketPath, const WindowMessageRecord& request,
                          WindowMessageRecord* reply, int timeoutMs);

// Posts `record` to the owner of each socket without waiting for any: each
// connection is made and the record handed over at once, or the owner is
// passed over (a stopped process or one that never accepts whose queue of
// connections is full, a socket left by an ended one). So a broadcast costs
// no more for owners that do not answer, and each owner gets posts in the
// order they were made.
void PostToWindowSockets(const std::vector<std::string>& socketPaths, const WindowMessageRecord& record);

// Owner's side: listens for `window` (null when the socket cannot be made or a
// live window of another process already holds the name).
struct MessageListener;
MessageListener* ListenForMessages(HWND window, const WCHAR* className, const WCHAR* title);
void StopListening(MessageListener* listener);

// Told of every post and send that arrives from another process, before the
// window gets it (a host traces them); `sent` is true for a send.
using RemoteMessageObserver = void (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool sent);
void SetRemoteMessageObserver(RemoteMessageObserver observer);
