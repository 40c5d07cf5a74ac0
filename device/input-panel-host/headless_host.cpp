#include "device/input-panel-host/headless_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "device/host-script/host_script.h"
#include "device/input-panel-host/host_session.h"
#include "platform/file_system.h"
#include "platform/message_box.h"
#include "settings/parameters.h"
#include "platform/popup_menu.h"
#include "platform/process.h"
#include "platform/qt_surface.h"
#include "device/input-panel-host/text_pad_model.h"
#include "device/host-script/trace_text.h"
#include "device/input-panel-host/key_injection.h"
#include "platform/command_line.h"

namespace {


// The run, one per process, touched only on the user-interface thread.
struct HeadlessRun {
    bool advisories = false;
    bool inject = false;                  // the events go to the X display, not to the pad
    bool muted = false;                   // after the final text line
    TextPad pad;                          // the focused application's text
    std::deque<int> answers;              // queued by `answer`
    std::deque<std::string> lines;        // arrived, not yet run
    std::string partial;                  // an unfinished last line
    bool inputEnded = false;
    bool wakeQueued = false;
    bool finished = false;
    int lineNumber = 0;
    int inputFd = -1;
    QSocketNotifier* notifier = nullptr;
};
// The one script run of this process, read and driven on the user-interface thread.
HeadlessRun Run;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Every text the keyboard gives one of its advisory-line boxes, as it is set.
void TraceAdvisoryText(HWND window, const WCHAR* text) {
    if (!Run.advisories || KeyboardWindow() == nullptr || GetParent(window) != KeyboardWindow()) return;
    const int line = GetDlgCtrlID(window) - LineBoxFirstId;
    if (line != 0 && line != 1) return;
    Trace("Advisory line=%d text=%s\n", line, QuoteTraceText(text).c_str());
}

void Trace(const char* format, ...) {
    if (Run.muted) return;
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

std::string CommaList(UINT count, const UINT* values) {
    std::string out;
    for (UINT i = 0; i < count; ++i) {
        char word[16];
        std::snprintf(word, sizeof word, "%s0x%08X", i == 0 ? "" : ",", values[i]);
        out += word;
    }
    return out;
}

struct TraceFront final : HostFront {
    void PanelCreated(HWND) override {}
    void ImInfoArrived(const IMINFO& info) override {
        Trace("SetImInfo flags=0x%08X rect=%d,%d,%d,%d\n", info.fdwFlags, info.rcSipRect.left, info.rcSipRect.top,
              info.rcSipRect.right, info.rcSipRect.bottom);
    }
    void VirtualKeyArrived(BYTE vk, DWORD flags) override {
        Trace("SendVirtualKey vk=%u flags=%u\n", vk, flags);
        // The shut-down's releases still reach the desktop: nothing may stay held there.
        if (Run.inject)
            InjectVirtualKey(vk, flags);
        else if (!Run.muted)
            ApplyVirtualKey(Run.pad, vk, flags);
    }
    void CharEventsArrived(UINT vk, UINT keyFlags, UINT count, const UINT* shiftStates,
                           const UINT* characters) override {
        Trace("SendCharEvents vk=%u keyflags=0x%08X count=%u shift=%s char=%s\n", vk, keyFlags, count,
              CommaList(count, shiftStates).c_str(), CommaList(count, characters).c_str());
        for (UINT i = 0; i < count; ++i) {
            if (Run.inject)
                InjectCharEvent(vk, shiftStates[i], characters[i]);
            else if (!Run.muted)
                ApplyCharEvent(Run.pad, vk, shiftStates[i], characters[i]);
        }
    }
    void StringArrived(const WCHAR* text, DWORD count) override {
        const std::u16string sent(text, count);
        Trace("SendString text=%s\n", QuoteTraceText(sent).c_str());
        if (Run.inject) InjectString(text, count);
        if (Run.muted || Run.inject) return;
        Run.pad.text.insert(Run.pad.caret, sent);
        Run.pad.caret += sent.size();
    }
    void SipShowArrived(DWORD flags) override { Trace("SipShowIM flags=%u\n", flags); }
    void RemoteMessageArrived(UINT message, bool sent) override {
        Trace("%s msg=0x%04X\n", sent ? "Sent" : "Posted", message);
    }
    void PanelChanged() override {}
};
// The host front the session reports to while headless; user-interface thread only.
TraceFront Front;

// Nobody is there to choose: each menu, box or dialog takes the next queued
// answer or is dismissed, and the library is asked meanwhile whether it could
// be unloaded (it must refuse while its menu, box or dialog is up).
int AnswerModal(const ModalRequest& request) {
    int answer = 0;
    if (!Run.answers.empty()) {
        answer = Run.answers.front();
        Run.answers.pop_front();
    } else if (request.kind == ModalKind::MessageBox) {
        answer = DefaultMessageBoxAnswer(request.type);
    }
    switch (request.kind) {
        case ModalKind::Menu: Trace("Menu answer=%d\n", answer); break;
        case ModalKind::MessageBox:
            Trace("MessageBox caption=%s text=%s answer=%d\n",
                  QuoteTraceText(request.caption ? request.caption : u"").c_str(),
                  QuoteTraceText(request.text ? request.text : u"").c_str(), answer);
            break;
        case ModalKind::Dialog: Trace("Dialog id=%d answer=%d\n", request.resourceId, answer); break;
    }
    HRESULT canUnload = S_OK;
    if (AskCanUnloadNow(canUnload)) Trace("DllCanUnloadNow=%d\n", canUnload);
    return answer;
}

// A headless run starts nothing: it says what would have been started.
BOOL TraceStart(const WCHAR* path, const WCHAR* commandLine) {
    Trace("Start path=%s cmdline=%s\n", QuoteTraceText(path ? path : u"").c_str(),
          QuoteTraceText(commandLine ? commandLine : u"").c_str());
    return TRUE;
}

void SendPen(UINT message, int x, int y) {
    const WPARAM buttons = message == WM_LBUTTONUP ? 0 : MK_LBUTTON;
    SendMessageW(KeyboardWindow(), message, buttons,
                 MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// FILE as a command line's FILE argument: a device path only after '\'.
bool SaveScreenshot(const std::string& file) {
    std::string path;
    if (!LinuxFileArgument(file, path)) return false;
    UpdateWindow(InputPanelWindow());
    UpdateWindow(KeyboardWindow());
    return SaveWidgetPicture(WindowWidget(InputPanelWindow()), path);
}

// Runs one command; false with the reason when it cannot be carried out.
bool RunCommand(const ScriptCommand& command, std::string& error) {
    const int* a = command.arguments;
    HWND keyboard = KeyboardWindow();
    switch (command.kind) {
        case DownCommand: SendPen(WM_LBUTTONDOWN, a[0], a[1]); break;
        case MoveCommand: SendPen(WM_MOUSEMOVE, a[0], a[1]); break;
        case UpCommand: SendPen(WM_LBUTTONUP, a[0], a[1]); break;
        case TapCommand:
            SendPen(WM_LBUTTONDOWN, a[0], a[1]);
            SendPen(WM_LBUTTONUP, a[0], a[1]);
            break;
        case SlideCommand:
            SendPen(WM_LBUTTONDOWN, a[0], a[1]);
            SendPen(WM_MOUSEMOVE, (a[0] + a[2]) / 2, (a[1] + a[3]) / 2);
            SendPen(WM_MOUSEMOVE, a[2], a[3]);
            SendPen(WM_LBUTTONUP, a[2], a[3]);
            break;
        case AcceptCommand:
            // What a tap on advisory box 10 or 11 sends.
            SendMessageW(keyboard, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(LineBoxFirstId + a[0]), STN_CLICKED),
                         0);
            break;
        case ResetCommand: SendMessageW(keyboard, WordResetMessage, 0, 0); break;
        case WindowCommand: SendMessageW(keyboard, WM_COMMAND, command.number, 0); break;
        case PostCommand:
            // It runs from the event loop, before the next line.
            if (!PostMessageW(keyboard, command.number, 0, 0)) {
                error = "the keyboard window takes no message";
                return false;
            }
            break;
        case AnswerCommand: Run.answers.push_back(static_cast<int>(command.number)); break;
        case PaintCommand:
            InvalidateRect(keyboard, nullptr, TRUE);
            UpdateWindow(keyboard);
            break;
        case ScreenshotCommand:
            if (!SaveScreenshot(command.path)) {
                error = "cannot write the screenshot \"" + command.path + "\": " + FileErrorText(errno);
                return false;
            }
            break;
    }
    return true;
}

void Finish(int status) {
    if (Run.finished) return;
    Run.finished = true;
    // Injected text went to another application: the pad has none to show.
    if (status == 0 && !Run.inject) {
        Trace("text=%s caret=%zu\n", QuoteTraceText(Run.pad.text).c_str(), Run.pad.caret);
    }
    // The shut-down's own events (the window's modifiers let go) are not the
    // application's any more.
    Run.muted = true;
    std::fflush(stdout);
    if (Run.notifier) Run.notifier->setEnabled(false);
    QCoreApplication::exit(status);
}

void QueueWake();

// One line per turn of the event loop, so that what the line started (posted
// messages, repaints, messages from other processes) runs before the next.
void RunNextLine() {
    Run.wakeQueued = false;
    if (Run.finished) return;
    if (Run.lines.empty()) {
        if (Run.inputEnded) Finish(0);
        return;
    }
    const std::string line = Run.lines.front();
    Run.lines.pop_front();
    ++Run.lineNumber;
    ScriptCommand command;
    std::string error;
    switch (ParseScriptLine(line, command, error)) {
        case ScriptLineEmpty: break;
        case ScriptLineBad:
            std::fprintf(stderr, "input-panel-host: line %d: %s\n", Run.lineNumber, error.c_str());
            Finish(2);
            return;
        case ScriptLineCommand:
            Trace("> %s\n", command.line.c_str());
            if (!RunCommand(command, error)) {
                std::fprintf(stderr, "input-panel-host: line %d: %s\n", Run.lineNumber, error.c_str());
                Finish(2);
                return;
            }
            break;
    }
    QueueWake();
}

void QueueWake() {
    if (Run.wakeQueued || Run.finished) return;
    Run.wakeQueued = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), RunNextLine, Qt::QueuedConnection);
}

// Splits what arrived into whole lines; at the end a last line without its
// line feed counts too.
void TakeInput(const char* bytes, size_t size, bool ended) {
    Run.partial.append(bytes, size);
    for (size_t end; (end = Run.partial.find('\n')) != std::string::npos;) {
        Run.lines.push_back(Run.partial.substr(0, end));
        Run.partial.erase(0, end + 1);
    }
    if (ended) {
        if (!Run.partial.empty()) Run.lines.push_back(Run.partial);
        Run.partial.clear();
        Run.inputEnded = true;
    }
    QueueWake();
}

void ReadAvailableInput() {
    char buffer[4096];
    const ssize_t got = read(Run.inputFd, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
        Run.notifier->setEnabled(false);
        TakeInput(buffer, 0, true);
        return;
    }
    TakeInput(buffer, static_cast<size_t>(got), false);
}

// A file has all its lines already; a pipe or terminal is watched, so that
// each line runs as soon as it arrives.
void StartReading(int fd) {
    Run.inputFd = fd;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        std::string content;
        char buffer[65536];
        for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) content.append(buffer, got);
        TakeInput(content.data(), content.size(), true);
        return;
    }
    Run.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(Run.notifier, &QSocketNotifier::activated, ReadAvailableInput);
}

}  // namespace

int RunHeadlessHost(const HostOptions& options, const DesktopBackEnd& desktop) {
    // Another program reads the trace as it comes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Run.advisories = options.advisories;
    Run.inject = options.inject;
    SetWindowTextObserver(TraceAdvisoryText);
    int fd = STDIN_FILENO;
    if (!options.script.empty() && options.script != "-") {
        fd = open(options.script.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "input-panel-host: cannot read script \"%s\": %s\n", options.script.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    SetModalAnswerSource(AnswerModal);
    SetProcessStartObserver(TraceStart);
    std::string error;
    int status = 1;
    if (options.inject && !StartInjection(desktop.startKeys, error)) {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
    } else if (StartHost(options, Front, CLSID_TaporaKeyboard, error)) {
        StartReading(fd);
        status = QCoreApplication::exec();
        StopHost();
    } else {
        std::fprintf(stderr, "input-panel-host: %s\n", error.c_str());
    }
    StopInjection();
    SetProcessStartObserver(nullptr);
    SetModalAnswerSource(nullptr);
    delete Run.notifier;
    Run.notifier = nullptr;
    if (fd != STDIN_FILENO) close(fd);
    return status;
}
