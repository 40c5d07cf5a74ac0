#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "tests/support/device_fixture.h"
#include "platform/file_system.h"
#include "platform/text.h"

namespace {

TEST(ClsidTest, TextFormRoundTripsInUpperCaseAndReadsEitherCase) {
    CLSID keyboard{};
    ASSERT_EQ(CLSIDFromString(u"{7c4e2a91-3b6d-4e58-a1f2-9d0b46c3e718}", &keyboard), S_OK);
    WCHAR* text = nullptr;
    ASSERT_EQ(StringFromCLSID(keyboard, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}");
    CoTaskMemFree(text);
    CLSID again{};
    ASSERT_EQ(CLSIDFromString(u"{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}", &again), S_OK);
    EXPECT_TRUE(IsEqualGUID(keyboard, again));
    EXPECT_EQ(keyboard.Data1, 0x7C4E2A91u);
    EXPECT_EQ(keyboard.Data4[7], 0x18);

    const struct {
        const char* label;
        const char16_t* text;
    } bad[] = {
        {"an empty text", u""},
        {"no braces", u"7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718"},
        {"a digit short", u"{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E71}"},
        {"text after the closing brace", u"{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E718}x"},
        {"another separator", u"{7C4E2A91+3B6D-4E58-A1F2-9D0B46C3E718}"},
        {"a letter that is no hex digit", u"{7C4E2A91-3B6D-4E58-A1F2-9D0B46C3E7G8}"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.label);
        const char16_t* text = b.text;
        CLSID untouched = keyboard;
        EXPECT_EQ(CLSIDFromString(text, &untouched), E_INVALIDARG);
        EXPECT_TRUE(IsEqualGUID(untouched, keyboard));
    }
}

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

class FileSystemTest : public DeviceTest {
protected:
    // The names in `folder`, hidden ones included, in order.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool Replace(const std::string& path, const std::string& bytes) {
        return ReplaceFileContents(Utf8ToUtf16(path).c_str(), bytes.data(), bytes.size());
    }
};

TEST_F(FileSystemTest, MoveNeverReplacesAndFoldersMustBeEmptyToGo) {
    WriteDeviceFile("Program Files/Tapora/a.png", "new");
    WriteDeviceFile("windows/Tapora/image/b.png", "old");
    EXPECT_TRUE(CreateDirectoryW(u"\\windows\\Tapora\\help"));
    EXPECT_FALSE(CreateDirectoryW(u"\\windows\\Tapora\\help"));
    EXPECT_TRUE(MoveFileW(u"\\program files\\tapora\\A.png", u"\\windows\\Tapora\\Image\\a.png"));
    EXPECT_TRUE(std::filesystem::exists(root_ + "/fs/windows/Tapora/image/a.png"));
    EXPECT_FALSE(std::filesystem::exists(root_ + "/fs/Program Files/Tapora/a.png"));

    WriteDeviceFile("Program Files/Tapora/b.png", "new");
    EXPECT_FALSE(MoveFileW(u"\\Program Files\\Tapora\\b.png", u"\\windows\\Tapora\\image\\b.png"));
    std::ifstream kept(root_ + "/fs/windows/Tapora/image/b.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    EXPECT_TRUE(std::filesystem::exists(root_ + "/fs/Program Files/Tapora/b.png"));

    EXPECT_EQ(GetFileAttributesW(u"\\WINDOWS\\tapora\\image\\A.PNG"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesW(u"\\windows\\Tapora\\image"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(u"\\windows\\Tapora\\image\\c.png"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"\\windows\\..\\windows"), INVALID_FILE_ATTRIBUTES);

    EXPECT_FALSE(RemoveDirectoryW(u"\\windows\\Tapora\\image"));
    EXPECT_TRUE(DeleteFileW(u"\\windows\\Tapora\\image\\a.png"));
    EXPECT_TRUE(DeleteFileW(u"\\windows\\Tapora\\image\\b.png"));
    EXPECT_FALSE(DeleteFileW(u"\\windows\\Tapora\\image\\b.png"));
    EXPECT_TRUE(RemoveDirectoryW(u"\\windows\\Tapora\\image"));
}

// The target keeps its old bytes until the new file is whole, and keeps its
// permissions; a file written in its place leaves nothing else behind.
TEST_F(FileSystemTest, AReplacedFileIsOldOrNewNeverCut) {
    const std::string target = documents_ + "/list.glo";
    std::ofstream(target) << "old";
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    ReplacementFile file;
    ASSERT_TRUE(BeginReplacingFile(Utf8ToUtf16(target).c_str(), file));
    std::fputs("new and longer", file.stream);
    std::fflush(file.stream);
    std::ifstream during(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(during), {}), "old");
    ASSERT_TRUE(FinishReplacingFile(file));
    std::ifstream after(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), "new and longer");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, std::filesystem::perms(0640));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(documents_)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    const struct {
        const char* label;
        const char16_t* path;
        int reason;
    } refused[] = {
        {"a file in a folder that does not exist", u"/no/such/folder/list.glo", ENOENT},
        {"a folder where the file would be", u"/tmp", EISDIR},
        {"a pipe that nobody reads, at once", nullptr, ENXIO},
    };
    const std::u16string pipe = PathOf("pipe");
    ASSERT_EQ(mkfifo(Narrow(pipe).c_str(), 0600), 0);
    for (const auto& r : refused) {
        SCOPED_TRACE(r.label);

        EXPECT_FALSE(BeginReplacingFile(r.path ? r.path : pipe.c_str(), file));
        EXPECT_EQ(errno, r.reason);
    }
}

// A link stays a link: the file it names is replaced, in that file's own
// folder, whether the link is relative, absolute, one of a chain, or names a
// file not made yet.
TEST_F(FileSystemTest, AReplacementThroughALinkWritesTheLinkedFile) {
    namespace fs = std::filesystem;
    const std::string elsewhere = documents_ + "/elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere + "/list.glo") << "old";
    fs::create_symlink("elsewhere/list.glo", documents_ + "/relative.glo");
    fs::create_symlink(documents_ + "/relative.glo", documents_ + "/chain.glo");
    fs::create_symlink("not-yet.glo", elsewhere + "/dangling.glo");

    ASSERT_TRUE(Replace(documents_ + "/relative.glo", "first"));
    EXPECT_EQ(Slurp(elsewhere + "/list.glo"), "first");
    ASSERT_TRUE(Replace(documents_ + "/chain.glo", "second"));
    EXPECT_EQ(Slurp(elsewhere + "/list.glo"), "second");
    ASSERT_TRUE(Replace(elsewhere + "/dangling.glo", "made"));
    EXPECT_EQ(Slurp(elsewhere + "/not-yet.glo"), "made");

    EXPECT_TRUE(fs::is_symlink(documents_ + "/relative.glo"));
    EXPECT_TRUE(fs::is_symlink(documents_ + "/chain.glo"));
    EXPECT_TRUE(fs::is_symlink(elsewhere + "/dangling.glo"));
    EXPECT_EQ(Names(documents_), (std::vector<std::string>{"chain.glo", "elsewhere", "relative.glo"}));
    EXPECT_EQ(Names(elsewhere), (std::vector<std::string>{"dangling.glo", "list.glo", "not-yet.glo"}));

    fs::create_symlink("loop.glo", documents_ + "/loop.glo");
    ReplacementFile file;
    EXPECT_FALSE(BeginReplacingFile(PathOf("loop.glo").c_str(), file));
    EXPECT_EQ(errno, ELOOP);
}

// The device root's databases and SQLite's files beside them are never
// replaced, by whatever name leads to them: the path itself, a link, a hard
// link, a linked folder; nor made anew under their names in the root.
TEST_F(FileSystemTest, TheDeviceStoresAreNeverReplaced) {
    namespace fs = std::filesystem;
    const char* const stores[] = {"registry.sqlite3", "objectstore.sqlite3", "inputpanel.sqlite3"};
    for (const char* store : stores) std::ofstream(root_ + "/" + store) << "store";
    std::ofstream(root_ + "/objectstore.sqlite3-wal") << "store";
    fs::create_symlink(root_ + "/registry.sqlite3", documents_ + "/link.glo");
    fs::create_hard_link(root_ + "/objectstore.sqlite3", documents_ + "/hard.glo");
    fs::create_hard_link(root_ + "/objectstore.sqlite3-wal", documents_ + "/hard-wal.glo");
    fs::create_symlink(root_, documents_ + "/root");
    fs::create_symlink(root_ + "/inputpanel.sqlite3-journal", documents_ + "/journal.glo");
    const std::vector<std::string> rootBefore = Names(root_);

    std::vector<std::string> refused = {documents_ + "/link.glo", documents_ + "/hard.glo",
                                        documents_ + "/hard-wal.glo", documents_ + "/root/inputpanel.sqlite3",
                                        documents_ + "/journal.glo"};
    for (const char* store : stores) {
        for (const char* companion : {"", "-wal", "-shm", "-journal"})
            refused.push_back(root_ + "/" + store + companion);
    }
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        ReplacementFile file;
        EXPECT_FALSE(BeginReplacingFile(Utf8ToUtf16(path).c_str(), file));
        EXPECT_EQ(errno, ETXTBSY);
        EXPECT_EQ(FileErrorText(errno), "it is one of the device's own stores");
    }
    for (const char* store : stores) EXPECT_EQ(Slurp(root_ + "/" + store), "store") << store;
    EXPECT_EQ(Slurp(root_ + "/objectstore.sqlite3-wal"), "store");
    EXPECT_EQ(Names(root_), rootBefore);
    EXPECT_TRUE(fs::is_symlink(documents_ + "/link.glo"));

    // Other files of the root, and a copy of a store elsewhere, are files like any other.
    EXPECT_TRUE(Replace(root_ + "/registry.sqlite3.glo", "mine"));
    fs::copy_file(root_ + "/registry.sqlite3", documents_ + "/registry.sqlite3");
    EXPECT_TRUE(Replace(documents_ + "/registry.sqlite3", "mine"));
}

// What a killed replacement left is removed by the next one of the same
// target, once its writer has ended; a live writer's file, this process's
// own, other targets' and names of another form stay.
TEST_F(FileSystemTest, ANewFileLeftByAnEndedWriterIsRemovedByTheNextReplacement) {
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    const std::string live = std::to_string(getppid());
    const std::string own = std::to_string(getpid());
    const std::vector<std::string> kept = {
        ".list.glo." + live + "-3.new", ".list.glo." + own + "-900.new", ".other.glo." + dead + "-1.new",
        ".list.glo." + dead + "-1.new.old", ".list.glo." + dead + "-x.new", ".list.glo.x" + dead + "-1.new",
    };
    for (const std::string& name : kept) WriteFile(name, "kept");
    WriteFile(".list.glo." + dead + "-1.new", "left by a kill");
    WriteFile(".list.glo." + dead + "-27.new", "left by a kill");
    std::filesystem::create_directory(documents_ + "/.list.glo." + dead + "-2.new");

    ASSERT_TRUE(Replace(documents_ + "/list.glo", "new"));
    std::vector<std::string> expected = kept;
    expected.push_back(".list.glo." + dead + "-2.new");  // a folder is nobody's new file
    expected.push_back("list.glo");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(documents_), expected);
}

// Past the process's file size limit the write fails, the cause is named,
// and neither the old file nor a new one is harmed or left: the signal the
// limit sends does not end the process.
TEST_F(FileSystemTest, AFileSizeLimitFailsTheReplacementAndLeavesNothing) {
    WriteFile("old.glo", "old");
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        ReplacementFile file;
        if (!BeginReplacingFile(PathOf("old.glo").c_str(), file)) _exit(10);
        const std::string chunk(1000, 'x');
        for (int i = 0; i < 20; ++i) std::fputs(chunk.c_str(), file.stream);
        const bool finished = FinishReplacingFile(file);
        _exit(finished ? 11 : errno == EFBIG ? 0 : 12);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile("old.glo"), "old");
    EXPECT_EQ(Names(documents_), std::vector<std::string>{"old.glo"});
    EXPECT_EQ(FileErrorText(EFBIG), "File too large (file size limit exceeded)");
}

}  // namespace
