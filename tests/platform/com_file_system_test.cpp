#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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

class FileSystemTest : public DeviceTest {};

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
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.label);

        EXPECT_FALSE(BeginReplacingFile(r.path, file));
        EXPECT_EQ(errno, r.reason);
    }
}

}  // namespace
