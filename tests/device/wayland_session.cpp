#include "tests/support/child_process.h"
#include "tests/device/wayland_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/input-event-codes.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/input_methods.h"
#include "protocols/wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "settings/parameters.h"

extern char** environ;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file of `folder` whose name starts with `prefix` and ends with `suffix`
// (the compositor's socket, its command socket), once it is there.
std::string FindSocket(const std::string& folder, const std::string& prefix = "wayland-",
                       const std::string& suffix = std::string()) {
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            const bool ends = suffix.empty() ? name.find('.') == std::string::npos
                                             : name.size() > suffix.size() && name.ends_with(suffix);
            if (name.starts_with(prefix) && ends) found = folder + "/" + name;
        }
        closedir(dir);
    }
    return found;
}

uint32_t Now() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void PointerGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto** found = static_cast<void**>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && found[0] == nullptr) {
        found[0] = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        found[1] = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
    }
}
void PointerGlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener PointerRegistryListener = {PointerGlobal, PointerGlobalRemove};

// sway as `user` (null: as the test), with a headless output and no input
// devices of its own; its output goes to `log`.
pid_t StartSway(const std::string& sway, const std::string& folder, const passwd* user, const std::string& log) {
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "HOME=" + folder, "XDG_RUNTIME_DIR=" + folder, "WLR_BACKENDS=headless",
        "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string config = folder + "/config";
    std::vector<std::string> words = {sway, "-c", config};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    // The child: only calls that are safe between fork and exec.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    if (user != nullptr && (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0)) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

}  // namespace

VirtualPointer::VirtualPointer() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return;
    void* found[2] = {nullptr, nullptr};
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &PointerRegistryListener, found);
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    seat_ = static_cast<wl_seat*>(found[0]);
    manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(found[1]);
    if (manager_ && seat_) pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    wl_display_roundtrip(display_);
}

VirtualPointer::~VirtualPointer() {
    if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_) zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    if (display_) wl_display_disconnect(display_);
}

void VirtualPointer::MoveTo(int x, int y) {
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, Now(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                            OutputWidth, OutputHeight);
    Frame();
}

void VirtualPointer::Press(bool down) {
    zwlr_virtual_pointer_v1_button(pointer_, Now(), BTN_LEFT,
                                   down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    Frame();
}

void VirtualPointer::TapAt(int x, int y) {
    MoveTo(x, y);
    Press(true);
    Press(false);
}

void VirtualPointer::Frame() {
    zwlr_virtual_pointer_v1_frame(pointer_);
    wl_display_roundtrip(display_);
}

pid_t SpawnWith(const std::vector<std::string>& words, const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    for (const std::string& added : extra) {
        const std::string name = added.substr(0, added.find('=') + 1);
        std::erase_if(environment, [&name](const std::string& entry) { return entry.rfind(name, 0) == 0; });
        environment.push_back(added);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) child = -1;
    return child;
}

void WaylandSessionTest::SetUp() {
    DeviceTest::SetUp();
    const std::string sway = FindProgram("sway");
    if (sway.empty()) GTEST_SKIP() << "sway is not installed";
    const passwd* user = nullptr;
    if (geteuid() == 0) {
        user = getpwnam("nobody");
        if (user == nullptr) GTEST_SKIP() << "sway refuses root, and there is no user nobody to run it as";
    }
    // sway's runtime folder: its own user's, reachable by the test (root passes).
    char folder[] = "/tmp/tapora-sway-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    swayFolder_ = folder;
    std::ofstream(swayFolder_ + "/config") << "output HEADLESS-1 resolution " << OutputWidth << "x" << OutputHeight
                                           << "\nxwayland disable\n";
    if (user != nullptr) {
        ASSERT_EQ(chown(folder, user->pw_uid, user->pw_gid), 0);
        chmod((swayFolder_ + "/config").c_str(), 0644);
    }
    const std::string log = root_ + "/sway.log";
    sway_ = StartSway(sway, swayFolder_, user, log);
    ASSERT_GT(sway_, 0);
    std::string socket;
    for (int tries = 0; tries < 500 && socket.empty(); ++tries) {
        if (waitpid(sway_, nullptr, WNOHANG) == sway_) {
            sway_ = -1;
            GTEST_SKIP() << "sway cannot start here:\n" << ReadAll(log);
        }
        usleep(20000);
        socket = FindSocket(swayFolder_);
    }
    if (socket.empty()) GTEST_SKIP() << "sway made no Wayland socket:\n" << ReadAll(log);
    // The session as its programs see it: this display, no X display, and a
    // runtime folder of the test's own.
    const char* display = std::getenv("DISPLAY");
    hadDisplay_ = display != nullptr;
    savedDisplay_ = display ? display : "";
    unsetenv("DISPLAY");
    const std::string runtime = root_ + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
    setenv("LSAN_OPTIONS", "suppressions=" DISPLAY_LEAKS_SUPPRESSIONS, 1);
    record_ = root_ + "/received.txt";
    recorder_ = SpawnWith({TEXT_RECORDER_PATH, record_}, {"QT_QPA_PLATFORM=wayland"});
    ASSERT_GT(recorder_, 0);
    ASSERT_TRUE(WaitForLine("ready")) << Recorded();
}

void WaylandSessionTest::TearDown() {
    StopChild(recorder_);
    StopChild(sway_);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    if (hadDisplay_) setenv("DISPLAY", savedDisplay_.c_str(), 1);
    if (!swayFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(swayFolder_, ignored);
    }
    DeviceTest::TearDown();
}

std::string WaylandSessionTest::Recorded() const { return ReadAll(record_); }

bool WaylandSessionTest::WaitForLine(const std::string& line) const {
    for (int tries = 0; tries < 500; ++tries) {
        if (("\n" + Recorded()).find("\n" + line + "\n") != std::string::npos) return true;
        usleep(20000);
    }
    return false;
}

QSize WaylandSessionTest::RecordedSize() const {
    const std::string record = "\n" + Recorded();
    const size_t at = record.rfind("\nsize ");
    int width = 0, height = 0;
    if (at == std::string::npos || std::sscanf(record.c_str() + at, "\nsize %d %d", &width, &height) != 2) return QSize();
    return QSize(width, height);
}

void WaylandSessionTest::InstallKeyboard() {
    ASSERT_TRUE(RegisterInputMethod(CLSID_TaporaKeyboard, u"Tapora", INPUT_LIBRARY_PATH));
    ASSERT_TRUE(SetCurrentInputMethod(CLSID_TaporaKeyboard));
    SetAdvisoryLines(0);
    const std::filesystem::path images = std::filesystem::path(root_) / "fs/windows/Tapora/Image";
    std::filesystem::create_directories(images);
    for (const auto& picture : std::filesystem::directory_iterator(PICTURE_DIR)) {
        if (picture.path().extension() == ".png") std::filesystem::copy_file(picture.path(), images / picture.path().filename());
    }
}

std::string WaylandSessionTest::Sway(const std::string& words) const {
    std::string out, err;
    RunCommand("SWAYSOCK=" + ShellQuoted(FindSocket(swayFolder_, "sway-ipc.", ".sock")) + " swaymsg " + words, "", out,
               err);
    return out;
}

QImage WaylandSessionTest::Screenshot(const std::string& output) const {
    const std::string shot = root_ + "/screenshot.png";
    std::remove(shot.c_str());
    std::string out, err;
    if (RunCommand("grim " + (output.empty() ? std::string() : "-o " + ShellQuoted(output) + " ") + ShellQuoted(shot), "",
                   out, err) != 0) {
        return QImage();
    }
    return QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
}

bool WaylandSessionTest::WaitForScreen(const std::function<bool(const QImage&)>& shows, QImage& shot,
                                       const std::string& output) const {
    for (int tries = 0; tries < 100; ++tries) {
        shot = Screenshot(output);
        if (!shot.isNull() && shows(shot)) return true;
        usleep(50000);
    }
    return false;
}

std::string WaylandSessionTest::LastText() const {
    const std::string record = "\n" + Recorded();
    const size_t at = record.rfind("\ntext ");
    if (at == std::string::npos) return std::string();
    const size_t start = at + 6;
    return record.substr(start, record.find('\n', start) - start);
}
