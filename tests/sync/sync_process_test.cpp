// Sync through the real programs: two Syncthing instances on loopback carrying
// the folder between two device roots, and the keyboard host's watcher.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sync/sync_journal.h"
#include "tests/support/child_process.h"
#include "tests/support/device_fixture.h"

namespace fs = std::filesystem;

namespace {

// A missing file reads as empty, so a test can poll for a journal that has yet to be created.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `tapora ARGUMENTS` on device root `root`; its standard output.
std::string Tapora(const std::string& root, const std::string& arguments, int* status = nullptr) {
    std::string out, err;
    // The variable is set for this one command, which lets tests switch between device roots call
    // by call. The arguments reach the shell as they are, so callers quote their own paths and
    // texts.
    const int exit = RunCommand("TAPORA_DEVICE=" + ShellQuoted(root) + " " + ShellQuoted(TaporaCommand()) + " " + arguments,
                                "", out, err);
    // A caller that passes status judges the exit code itself; for the others a code other than 0
    // is a test failure that shows the error output.
    if (status) *status = exit;
    else EXPECT_EQ(exit, 0) << arguments << ": " << err;
    return out;
}

// Waits up to `seconds` for `done`.
template <typename Done>
bool WaitFor(int seconds, Done done) {
    // The steady clock keeps the limit right when the system time is changed.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // One last try after the deadline, since done may run whole programs and the change can arrive
    // during the last sleep. The total wait can exceed the limit by the time done takes.
    return done();
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // Zeroed, so the port is 0, which asks the system to choose a free one; getsockname then tells
    // which it was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    // Closed again so that Syncthing can bind the port itself. A result of 0 means that no port
    // was found.
    close(fd);
    return port;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // Only the first match is replaced, and a missing one is an error: a setting whose default is
    // not the expected text must be noticed, not silently left on.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// One Syncthing instance of the test's: its home, its device id and ports.
struct Syncthing {
    // Holds the keys, config.xml and, once started, the log.
    std::string home;
    // The directory Syncthing shares, which the device root with the same index uses as its sync
    // folder.
    std::string folder;
    std::string id;
    int listenPort = 0;
    int guiPort = 0;
    // Stays -1 until the process is started.
    pid_t child = -1;
};

// Makes the instance's keys and configuration with `syncthing generate`, then
// sets it to loopback alone: no discovery, relays, NAT traversal, usage
// reports, upgrades or browser; the peer at its loopback port; the folder
// shared with it, watched and rescanned every two seconds.
void Configure(const std::string& program, Syncthing& self, const Syncthing& peer) {
    // The peer's id and listening port go into this configuration, so both must be known before
    // the call. The test therefore gathers them for both instances in one loop and configures in a
    // second.
    std::string out, err;
    ASSERT_EQ(RunCommand(ShellQuoted(program) + " generate --no-default-folder --skip-port-probing --home=" +
                             ShellQuoted(self.home), "", out, err), 0) << err;
    std::string config = Read(self.home + "/config.xml");
    // Each pattern runs from the opening tag to the next "<", so it matches the whole default
    // value: 12 would not match the start of 120.
    const std::pair<const char*, std::string> options[] = {
        {"<globalAnnounceEnabled>true<", "<globalAnnounceEnabled>false<"},
        {"<localAnnounceEnabled>true<", "<localAnnounceEnabled>false<"},
        {"<relaysEnabled>true<", "<relaysEnabled>false<"},
        {"<natEnabled>true<", "<natEnabled>false<"},
        {"<startBrowser>true<", "<startBrowser>false<"},
        {"<urAccepted>0<", "<urAccepted>-1<"},
        {"<crashReportingEnabled>true<", "<crashReportingEnabled>false<"},
        {"<autoUpgradeIntervalH>12<", "<autoUpgradeIntervalH>0<"},
        {"<listenAddress>default<", "<listenAddress>tcp://127.0.0.1:" + std::to_string(self.listenPort) + "<"},
        {"<address>127.0.0.1:8384<", "<address>127.0.0.1:" + std::to_string(self.guiPort) + "<"},
    };
    for (const auto& [from, to] : options) Replace(config, from, to);
    // The folder id is the same on both sides, which is how Syncthing knows the two directories as
    // one folder. The peer appears twice: inside the folder as a member, and as a device of its
    // own with a fixed address, since discovery is off.
    const std::string shared =
        "    <folder id=\"tapora\" label=\"tapora\" path=\"" + self.folder +
        "\" type=\"sendreceive\" rescanIntervalS=\"2\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\""
        " ignorePerms=\"false\" autoNormalize=\"true\">\n"
        "        <filesystemType>basic</filesystemType>\n"
        "        <device id=\"" + self.id + "\" introducedBy=\"\"></device>\n"
        "        <device id=\"" + peer.id + "\" introducedBy=\"\"></device>\n"
        "        <minDiskFree unit=\"%\">0</minDiskFree>\n"
        "    </folder>\n"
        "    <device id=\"" + peer.id + "\" name=\"peer\" compression=\"metadata\" introducer=\"false\">\n"
        "        <address>tcp://127.0.0.1:" + std::to_string(peer.listenPort) + "</address>\n"
        "    </device>\n";
    // Inserted before the gui element, so the folder and device become its siblings at the top
    // level of the configuration.
    Replace(config, "    <gui ", shared + "    <gui ");
    std::ofstream(self.home + "/config.xml", std::ios::binary) << config;
    // Syncthing does not sync a folder that lacks its .stfolder marker. Creating the marker
    // creates the folder too.
    fs::create_directories(self.folder + "/.stfolder");
}

std::string DeviceIdOf(const std::string& program, const std::string& home) {
    std::string out, err;
    // The exit status is not looked at, so callers must check the id. The trailing line end is cut
    // because the id goes into XML attributes and comparisons.
    RunCommand(ShellQuoted(program) + " serve --device-id --home=" + ShellQuoted(home), "", out, err);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class SyncProcessTest : public DeviceTest {};

TEST_F(SyncProcessTest, TwoSyncthingsCarryTheFolderAndTwoDevicesEditingAtOnceEndAlike) {
    const std::string program = FindProgram("syncthing");
    if (program.empty()) GTEST_SKIP() << "syncthing is not installed: the real sync is not tried";
    // Both device roots, folders and Syncthing homes lie beside the fixture's root, which this
    // test does not use as a device.
    const std::string base = fs::path(root_).parent_path();
    Syncthing st[2];
    // Generates keys only to learn each id, and picks the ports, so that both sides are known
    // before either is configured.
    for (int i = 0; i < 2; ++i) {
        st[i].home = base + "/syncthing" + std::to_string(i);
        st[i].folder = base + "/folder" + std::to_string(i);
        st[i].listenPort = FreePort();
        st[i].guiPort = FreePort();
        std::string out, err;
        if (RunCommand(ShellQuoted(program) + " generate --no-default-folder --skip-port-probing --home=" +
                           ShellQuoted(st[i].home), "", out, err) != 0) {
            GTEST_SKIP() << "Syncthing cannot make its keys here: " << err;
        }
        st[i].id = DeviceIdOf(program, st[i].home);
        ASSERT_FALSE(st[i].id.empty());
        fs::remove(st[i].home + "/config.xml");  // made again by Configure, knowing the peer
    }
    for (int i = 0; i < 2; ++i) {
        // generate keeps existing keys: the id stays.
        Configure(program, st[i], st[1 - i]);
        // The other instance's configuration names this id, so a new key here would keep the two
        // from connecting.
        ASSERT_EQ(DeviceIdOf(program, st[i].home), st[i].id);
        // exec puts Syncthing in the shell's place, so child is Syncthing's own process and
        // StopChild reaches it. Its output goes to a log that the skip and failure messages quote.
        st[i].child = SpawnChild({"/bin/sh", "-c",
                                  "STNODEFAULTFOLDER=1 STNOUPGRADE=1 exec " + ShellQuoted(program) +
                                      " serve --no-browser --no-restart --no-upgrade --home=" + ShellQuoted(st[i].home) +
                                      " >" + ShellQuoted(st[i].home + "/log") + " 2>&1"});
    }
    // Leaves time for an instance that cannot start to end before it is asked for.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (Syncthing& s : st) {
        if (s.child < 0 || kill(s.child, 0) != 0) {
            const std::string log = Read(s.home + "/log");
            // Both are stopped first, because GTEST_SKIP returns from the test at once and would
            // leave the other one running.
            for (Syncthing& t : st) StopChild(t.child);
            // Shows the last 600 characters. The size is compared first because it is unsigned:
            // for a log of 100, 100 - 600 would wrap to a huge offset and substr would throw.
            GTEST_SKIP() << "Syncthing cannot start here: " << log.substr(log.size() > 600 ? log.size() - 600 : 0);
        }
    }
    const std::string roots[2] = {base + "/root0", base + "/root1"};
    for (int i = 0; i < 2; ++i) {
        fs::create_directories(roots[i] + "/fs");
        Tapora(roots[i], "sync folder " + ShellQuoted(st[i].folder));
    }
    Tapora(roots[0], "glossary add btw 'by the way'");
    Tapora(roots[0], "glossary add omw 'on my way'");
    Tapora(roots[0], "sync now");
    // Device 1 must sync in each round, as it takes in what has arrived only then. Device 0
    // already has two entries, so equal lists mean that both were carried.
    const bool carried = WaitFor(60, [&] {
        Tapora(roots[1], "sync now");
        return Tapora(roots[1], "glossary list") == Tapora(roots[0], "glossary list");
    });
    if (!carried) {
        const std::string log = Read(st[0].home + "/log");
        for (Syncthing& t : st) StopChild(t.child);
        FAIL() << "the first entries never arrived; Syncthing said: " << log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
    }
    // Both at once: each edits, adds and syncs in its own process.
    std::string out, err;
    const std::string t = ShellQuoted(TaporaCommand());
    const std::string on0 = "TAPORA_DEVICE=" + ShellQuoted(roots[0]) + " " + t;
    const std::string on1 = "TAPORA_DEVICE=" + ShellQuoted(roots[1]) + " " + t;
    // The two groups run in the background side by side, each taking its own steps in turn, and
    // wait holds the shell until both have ended. A step that failed shows up as an entry missing
    // from the lists below.
    ASSERT_EQ(RunCommand("(" + on0 + " glossary add asap 'as soon as possible' && " + on0 + " glossary add brb 'be right back' && " +
                             on0 + " sync now) >/dev/null & (" + on1 + " glossary add thx thanks && " + on1 +
                             " glossary add pls please && " + on1 + " sync now) >/dev/null & wait",
                         "", out, err), 0) << err;
    // Six entries sorted by short form: two from the first round and two from each device.
    const std::string expected =
        "asap\tas soon as possible\nbrb\tbe right back\nbtw\tby the way\nomw\ton my way\npls\tplease\nthx\tthanks\n";
    // Kept outside the lambda so that the failure message can show the last lists seen.
    std::string lists[2];
    const bool same = WaitFor(90, [&] {
        for (int i = 0; i < 2; ++i) {
            // Both devices sync in each round, since each has two entries that the other lacks.
            Tapora(roots[i], "sync now");
            lists[i] = Tapora(roots[i], "glossary list");
        }
        return lists[0] == expected && lists[1] == expected;
    });
    // Stopped before the checks, so a failure leaves no process behind and the folders hold still
    // while they are listed.
    for (Syncthing& s : st) StopChild(s.child);
    EXPECT_TRUE(same) << "device 0:\n" << lists[0] << "device 1:\n" << lists[1];
    // Syncthing makes a conflict copy when one file was changed on both sides. Each device writes
    // only its own journal, so edits made at the same time must not cause one.
    for (const Syncthing& s : st) {
        for (const auto& file : fs::directory_iterator(s.folder)) {
            EXPECT_EQ(file.path().filename().string().find("sync-conflict"), std::string::npos) << file.path();
        }
    }
}

// The host syncs by itself a moment after a change, and says once that the
// folder is gone, losing nothing.
TEST_F(SyncProcessTest, TheHostSyncsByItselfAndOutlivesItsFolder) {
    std::string out, err;
    ASSERT_EQ(RunCommand(ShellQuoted(INSTALLER_PATH) + " install", "", out, err), 0) << err;
    const std::string folder = fs::path(root_).parent_path() / "folder";
    fs::create_directories(folder);
    Tapora(root_, "sync folder " + ShellQuoted(folder));
    // Added before the host starts. This test never calls "sync now", so carrying the entry to the
    // folder is left to the host.
    Tapora(root_, "glossary add btw 'by the way'");
    const std::string log = fs::path(root_).parent_path() / "host.log";
    // The offscreen platform lets the Qt program run without a display. exec makes host the
    // program's own process id, which the kill check and StopChild need.
    pid_t host = SpawnChild({"/bin/sh", "-c",
                             "QT_QPA_PLATFORM=offscreen exec " + ShellQuoted(HOST_PATH) + " 2>" + ShellQuoted(log)});
    ASSERT_GT(host, 0);
    const std::string device = Tapora(root_, "sync status").substr(0);
    const size_t at = device.find("device: ");
    ASSERT_NE(at, std::string::npos);
    // "device: " is 8 characters long and the id 16: with the label at 20, the id is characters 28
    // to 43. The journal is named after it.
    const std::string journal = folder + "/" + device.substr(at + 8, 16) + ".tapora-journal";
    EXPECT_TRUE(WaitFor(20, [&] { return Read(journal).find("by the way") != std::string::npos; })) << Read(log);
    // Another device's entry arrives.
    JournalRecord record;
    record.kind = RecordKind::Put;
    // Milliseconds above 16 counter bits, the layout NextStamp produces, with the counter at 0.
    record.stamp = SyncStamp{1767225600000} << 16;
    record.entry = EntryIdOf(record.stamp, "00000000000000AB");
    record.shortForm = u"omw";
    record.expansion = u"on my way";
    // A whole journal, header and one record, placed as a sync tool would deliver it. The host has
    // to notice the new file by itself.
    std::ofstream(folder + "/00000000000000AB.tapora-journal", std::ios::binary)
        << JournalHeader("00000000000000AB", "G") + RecordLine(record);
    EXPECT_TRUE(WaitFor(20, [&] { return Tapora(root_, "glossary list").find("on my way") != std::string::npos; }));
    // The folder goes (a disk unmounted), changes go on, the folder comes back.
    fs::rename(folder, folder + ".away");
    Tapora(root_, "glossary add thx thanks");
    // The pause gives the host time to meet the missing folder and report it. The entry added
    // afterwards has it try again, which must not bring a second report.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    Tapora(root_, "glossary add pls please");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Signal 0 delivers nothing and only asks whether the process can be signalled. Asked before
    // the folder returns, so that a host that ended is named as the cause, not a later timeout.
    EXPECT_EQ(kill(host, 0), 0) << "the host ended: " << Read(log);
    fs::rename(folder + ".away", folder);
    // Both entries were added while the folder was away, so finding both in the journal shows that
    // the host kept and then delivered them.
    EXPECT_TRUE(WaitFor(20, [&] {
        const std::string text = Read(journal);
        return text.find("thanks") != std::string::npos && text.find("please") != std::string::npos;
    })) << Read(log);
    // Stopped before the log is read, so no further message can follow the count.
    StopChild(host);
    const std::string said = Read(log);
    size_t told = 0;
    // Each search starts one character behind the last match, so every occurrence is counted once,
    // and the loop ends when find returns npos.
    for (size_t from = 0; (from = said.find("is not there", from)) != std::string::npos; ++from) ++told;
    EXPECT_EQ(told, 1u) << said;
}

}  // namespace
