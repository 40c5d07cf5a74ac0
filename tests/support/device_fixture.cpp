#include "tests/support/device_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/text.h"

namespace {
std::string MakeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tapora-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made) ADD_FAILURE() << "cannot make a temporary folder";
    return made ? std::string(made) : std::string();
}
}  // namespace

void DeviceTest::SetUp() {
    std::string base = MakeTemporaryFolder();
    root_ = base + "/device";
    documents_ = base + "/documents";
    std::filesystem::create_directories(root_ + "/fs");
    std::filesystem::create_directories(documents_);
    setenv("TAPORA_DEVICE", root_.c_str(), 1);
    setenv("TAPORA_DOCUMENTS", documents_.c_str(), 1);
}

void DeviceTest::TearDown() {
    if (root_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(root_).parent_path(), ignored);
}

void DeviceTest::WriteDeviceFile(const std::string& relativePath, const std::string& bytes) const {
    std::filesystem::path path = std::filesystem::path(root_) / "fs" / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::u16string DeviceTest::PathOf(const std::string& name) const { return Utf8ToUtf16(documents_ + "/" + name); }

void DeviceTest::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(documents_ + "/" + name, std::ios::binary) << bytes;
}

std::string DeviceTest::ReadFile(const std::string& name) const {
    std::ifstream in(documents_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TaporaCommand() { return TAPORA_COMMAND_PATH; }

int MessageLineCount(const std::string& err) {
    const size_t usage = err.starts_with("usage: ") ? 0 : err.find("\nusage: ");
    const std::string message = usage == std::string::npos ? err : err.substr(0, usage + (usage == 0 ? 0 : 1));
    return static_cast<int>(std::count(message.begin(), message.end(), '\n'));
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int RunCommand(const std::string& command, const std::string& input, std::string& out, std::string& err) {
    std::string folder = MakeTemporaryFolder();
    std::string inPath = folder + "/in", outPath = folder + "/out", errPath = folder + "/err";
    std::ofstream(inPath, std::ios::binary) << input;
    std::string full = "(" + command + ") <'" + inPath + "' >'" + outPath + "' 2>'" + errPath + "'";
    int status = std::system(full.c_str());
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    out = slurp(outPath);
    err = slurp(errPath);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
