#include "device/package-installer/install_manifest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/device_paths.h"
#include "platform/text.h"

namespace {
bool IsLinuxPath(const std::u16string& path) { return !path.empty() && path[0] == u'/'; }
bool IsAbsolute(const std::u16string& path) { return !path.empty() && (path[0] == u'/' || path[0] == u'\\'); }
bool IsFolder(const std::u16string& path) { return path.back() == u'\\' || path.back() == u'/'; }
}  // namespace

std::string ManifestPath() { return DeviceRoot() + "/installed/Tapora.manifest"; }

ManifestState ReadManifest(InstallManifest& manifest, std::string& error) {
    manifest = {};
    std::error_code failure;
    if (!std::filesystem::exists(ManifestPath(), failure)) return ManifestState::Missing;
    std::ifstream in(ManifestPath(), std::ios::binary);
    const std::string text = in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
    if (!in) {
        error = ManifestPath() + " cannot be read";
        return ManifestState::Unreadable;
    }
    // Whole lines only: an unfinished last one is left out.
    int number = 0;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        ++number;
        const std::string line = text.substr(start, end - start);
        if (line.empty()) continue;
        const std::u16string path = Utf8ToUtf16(line);
        std::string localPath;
        if (!IsAbsolute(path) || !LocalPathOf(path, localPath)) {
            error = ManifestPath() + ": line " + std::to_string(number) + " is not a usable absolute path";
            return ManifestState::Unreadable;
        }
        std::vector<std::u16string>& paths = IsFolder(path) ? manifest.folders : manifest.files;
        if (!IsListed(paths, path)) paths.push_back(path);
    }
    return ManifestState::Read;
}

bool WriteManifest(const InstallManifest& manifest) {
    const std::filesystem::path path = ManifestPath();
    std::error_code failure;
    std::filesystem::create_directories(path.parent_path(), failure);
    const std::filesystem::path aside = path.string() + ".new";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        for (const std::u16string& folder : manifest.folders) out << Utf16ToUtf8(folder) << '\n';
        for (const std::u16string& file : manifest.files) out << Utf16ToUtf8(file) << '\n';
        out.flush();
        if (!out) return false;
    }
    std::filesystem::rename(aside, path, failure);
    return !failure;
}

bool RemoveManifest() {
    std::error_code failure;
    std::filesystem::remove(ManifestPath(), failure);
    return !failure;
}

bool IsListed(const std::vector<std::u16string>& paths, const std::u16string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

bool JournalPath(InstallManifest& manifest, const std::u16string& path) {
    std::vector<std::u16string>& paths = IsFolder(path) ? manifest.folders : manifest.files;
    if (IsListed(paths, path)) return true;
    const std::filesystem::path record = ManifestPath();
    std::error_code failure;
    std::filesystem::create_directories(record.parent_path(), failure);
    std::ofstream out(record, std::ios::binary | std::ios::app);
    out << Utf16ToUtf8(path) << '\n';
    out.close();
    if (!out) return false;
    paths.push_back(path);
    return true;
}

bool LocalPathOf(const std::u16string& path, std::string& localPath) {
    if (!IsLinuxPath(path)) return ResolveDevicePath(path.c_str(), localPath);
    std::string converted = Utf16ToUtf8(path);
    std::replace(converted.begin(), converted.end(), '\\', '/');
    // Refused as device paths are: a NUL would cut the path, ".." leave the folder named.
    if (converted.find('\0') != std::string::npos) return false;
    for (const std::filesystem::path& component : std::filesystem::path(converted)) {
        if (component == "..") return false;
    }
    localPath = converted;
    return true;
}

std::u16string JoinPath(const std::u16string& folder, const std::u16string& name) {
    return folder + (IsLinuxPath(folder) ? u"/" : u"\\") + name;
}
