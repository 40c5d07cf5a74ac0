// The tapora command on a device root that cannot be written: a read-only
// one, and a full one. What is stored is read as stored; a store that cannot
// be read, and every write, exit 2 naming the cause, and nothing is written.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/device_fixture.h"

namespace {

namespace fs = std::filesystem;

class UnwritableDeviceTest : public DeviceTest {
protected:
    void TearDown() override {
        // Writable again, so that the folders can be removed.
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        if (!mounted_.empty()) {
            std::string out, err;
            RunCommand("umount '" + mounted_ + "'", "", out, err);
        }
        DeviceTest::TearDown();
    }

    int Tapora(const std::string& arguments) {
        return RunCommand(reader_ + "'" + TaporaCommand() + "' " + arguments, "", out_, err_);
    }

    // What the user stored while the device root could still be written.
    void StoreSome() {
        ASSERT_EQ(Tapora("registry set 'Software\\Norvane\\Tapora\\Options' 'Short slide distance' --dword 33"), 0)
            << err_;
        ASSERT_EQ(Tapora("slides set 0 a alpha"), 0) << err_;
        ASSERT_EQ(Tapora("glossary add brb 'be right back'"), 0) << err_;
    }

    // Makes the device root one its user cannot write. Root writes anything,
    // so then the commands run as nobody, who may read the device root and
    // write the documents folder only. False when that cannot be arranged.
    bool MakeReadOnly() {
        if (geteuid() != 0) {
            fs::permissions(root_, fs::perms::owner_write, fs::perm_options::remove);
            for (const auto& entry : fs::recursive_directory_iterator(root_)) {
                fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
            }
            return true;
        }
        const passwd* nobody = getpwnam("nobody");
        const std::string setpriv = FindProgram("setpriv");
        if (nobody == nullptr || setpriv.empty()) return false;
        reader_ = setpriv + " --reuid=" + std::to_string(nobody->pw_uid) + " --regid=" +
                  std::to_string(nobody->pw_gid) + " --clear-groups ";
        // A build below a folder only root may enter (/root) is out of nobody's reach.
        std::string out, err;
        if (RunCommand(reader_ + ShellQuoted(TaporaCommand()) + " --version", "", out, err) != 0) {
            reader_.clear();
            return false;
        }
        const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec;
        fs::permissions(fs::path(root_).parent_path(), readable);
        fs::permissions(root_, readable);
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            fs::permissions(entry.path(), entry.is_directory() ? readable : readable & ~(fs::perms::group_exec |
                                                                                     fs::perms::others_exec |
                                                                                     fs::perms::owner_exec));
        }
        fs::permissions(documents_, fs::perms::all);
        return true;
    }

    // Every reader gives what StoreSome stored.
    void ExpectStoredRead() {
        ASSERT_EQ(Tapora("settings"), 0) << err_;
        EXPECT_NE(out_.find("Short slide distance=33\n"), std::string::npos) << out_;
        ASSERT_EQ(Tapora("slides list 0"), 0) << err_;
        EXPECT_EQ(out_.substr(0, 10), "a\talpha\nb\t") << out_;
        ASSERT_EQ(Tapora("glossary list"), 0) << err_;
        EXPECT_EQ(out_, "brb\tbe right back\n");
        ASSERT_EQ(Tapora("glossary export '" + documents_ + "/backup.glo'"), 0) << err_;
        EXPECT_NE(ReadFile("backup.glo").find("\nbrb\tbe right back\n"), std::string::npos) << ReadFile("backup.glo");
    }

    // Every write exits 2 with one line naming `cause`, and changes nothing.
    void ExpectWritesRefused(const std::string& cause) {
        for (const char* write : {"slides set 0 a beta", "slides reset 0", "glossary add afk 'away from keys'", "glossary clear",
                                  "registry set 'Software\\Norvane\\Tapora\\Options' Arrows --dword 0"}) {
            SCOPED_TRACE(write);
            EXPECT_EQ(Tapora(write), 2);
            EXPECT_NE(err_.find(cause), std::string::npos) << err_;
            EXPECT_EQ(MessageLineCount(err_), 1) << err_;
        }
        ExpectStoredRead();
    }

    std::string reader_;   // what the commands are run through, if anything
    std::string mounted_;  // a file system mounted for the test
    std::string out_, err_;
};

TEST_F(UnwritableDeviceTest, AReadOnlyDeviceRootIsReadAndRefusesEveryWrite) {
    StoreSome();
    if (!MakeReadOnly()) GTEST_SKIP() << "root writes anything, and nobody cannot run the build's programs here (no user nobody, no setpriv, or a build folder closed to other users)";
    ExpectStoredRead();
    ExpectWritesRefused("cannot be written: Permission denied");
}

// A registry whose last change lives in its log alone, as a process killed
// after writing leaves it, is read with that change; with the log's index
// gone it cannot be read without losing the change, and the reader says so
// rather than show the defaults.
TEST_F(UnwritableDeviceTest, AChangeInTheLogIsReadOrTheReaderFails) {
    StoreSome();
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        HKEY key = nullptr;
        const DWORD value = 44;
        const bool written =
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Norvane\\Tapora\\Options", &key) == ERROR_SUCCESS &&
            RegSetValueExW(key, u"Short slide distance", REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) ==
                ERROR_SUCCESS;
        _exit(written ? 0 : 1);  // as if killed: the log is not emptied into the registry
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(root_ + "/registry.sqlite3-wal"));
    if (!MakeReadOnly()) GTEST_SKIP() << "root writes anything, and nobody cannot run the build's programs here (no user nobody, no setpriv, or a build folder closed to other users)";
    ASSERT_EQ(Tapora("settings"), 0) << err_;
    EXPECT_NE(out_.find("Short slide distance=44\n"), std::string::npos) << out_;

    // Taken away by hand, which the folder allows its owner alone.
    fs::permissions(root_, fs::perms::owner_write, fs::perm_options::add);
    fs::remove(root_ + "/registry.sqlite3-shm");
    if (geteuid() != 0) fs::permissions(root_, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(Tapora("settings"), 2);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("tapora settings: cannot read the settings: registry.sqlite3: "), std::string::npos) << err_;
    EXPECT_EQ(Tapora("slides list 0"), 2);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("tapora slides list: cannot read the custom slides: registry.sqlite3: "), std::string::npos)
        << err_;
}

// On a full disk the stores are read, though SQLite finds no room for the
// index of its log; writes fail naming the full disk, and work again once
// there is room.
TEST_F(UnwritableDeviceTest, AFullDeviceRootIsReadAndRefusesEveryWrite) {
    const std::string mount = fs::path(root_).parent_path().string() + "/small";
    fs::create_directories(mount);
    std::string out, err;
    if (geteuid() != 0 || RunCommand("mount -t tmpfs -o size=1m tmpfs '" + mount + "'", "", out, err) != 0) {
        GTEST_SKIP() << "no small file system can be mounted here: " << err;
    }
    mounted_ = mount;
    setenv("TAPORA_DEVICE", (mount + "/device").c_str(), 1);
    StoreSome();
    ASSERT_NE(RunCommand("head -c 2M /dev/zero >'" + mount + "/fill'", "", out, err), 0) << "the disk is full";
    ExpectStoredRead();
    ExpectWritesRefused("No space left on device");

    fs::remove(mount + "/fill");
    ASSERT_EQ(Tapora("slides set 0 a beta"), 0) << err_;
    ASSERT_EQ(Tapora("slides list 0"), 0) << err_;
    EXPECT_EQ(out_.substr(0, 7), "a\tbeta\n");
}

}  // namespace
