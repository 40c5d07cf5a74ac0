#include "device/package-installer/install_manifest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/device_paths.h"
#include "platform/text.h"

namespace {
bool IsLinuxPath(const std::u16string& path) { return !path.empty() && path[0] == u'/'; }
bool IsAbsolute(const std::u16string& path) { return !path.empty() && (path[0] == u'/' || path[0] == u'\\'); }
}  // namespace

std::string ManifestPath() { return DeviceRoot() + "/installed/Tapora.manifest"; }

ManifestState ReadManifest(InstallManifest& manifest, std::string& error) {
    manifest = {};
    std::error_code failure;
    if (!std::filesystem::exists(ManifestPath(), failure)) return ManifestState::Missing;
    std::ifstream in(ManifestPath(), std::ios::binary);
    if (!in) {
        error = ManifestPath() + " cannot be read";
        return ManifestState::Unreadable;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        const std::u16string path = Utf8ToUtf16(line);
        std::string localPath;
        if (!IsAbsolute(path) || !LocalPathOf(path, localPath)) {
            error = ManifestPath() + ": line " + std::to_string(number) + " is not a usable absolute path";
            return ManifestState::Unreadable;
        }
        const WCHAR last = path.back();
        (last == u'\\' || last == u'/' ? manifest.folders : manifest.files).push_back(path);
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

void AddUnique(std::vector<std::u16string>& paths, const std::u16string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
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
