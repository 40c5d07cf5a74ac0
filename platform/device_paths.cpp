#include "platform/device_paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/text.h"

namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
    std::string home = EnvironmentValue("HOME");
    return home.empty() ? std::string("/tmp") : home;
}

bool MakeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (!MakeFolder(path.substr(0, slash))) return false;
    }
    return MakeFolder(path);
}

// The entry of `folder` whose name equals `component` ignoring case, or
// `component` itself when there is none (or the folder cannot be read).
std::string MatchComponent(const std::string& folder, const std::string& component) {
    std::string wanted = Utf16ToUtf8(FoldCase(Utf8ToUtf16(component)));
    DIR* dir = opendir(folder.c_str());
    if (!dir) return component;
    std::string match = component;
    bool exact = false;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == component) {
            exact = true;
            break;
        }
        if (match == component && Utf16ToUtf8(FoldCase(Utf8ToUtf16(name))) == wanted) match = name;
    }
    closedir(dir);
    return exact ? component : match;
}

}  // namespace

std::string DeviceRoot() {
    std::string root = EnvironmentValue("TAPORA_DEVICE");
    if (!root.empty()) return root;
    std::string data = EnvironmentValue("XDG_DATA_HOME");
    if (data.empty()) data = HomeFolder() + "/.local/share";
    return data + "/tapora-device";
}

bool EnsureDeviceRoot() {
    std::string root = DeviceRoot();
    // A device comes with its \windows and \windows\help folders.
    return MakeFolders(root) && MakeFolder(root + "/fs") && MakeFolder(root + "/fs/windows") &&
           MakeFolder(root + "/fs/windows/help");
}

std::string DocumentsFolder() {
    std::string documents = EnvironmentValue("TAPORA_DOCUMENTS");
    if (!documents.empty()) return documents;
    std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    if (config.empty()) config = HomeFolder() + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_DOCUMENTS_DIR=\"";
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0) value = HomeFolder() + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return HomeFolder() + "/Documents";
}

bool BuildPath(WCHAR (&path)[MAX_PATH], std::initializer_list<const WCHAR*> parts) {
    int length = 0;
    for (const WCHAR* part : parts) {
        for (const WCHAR* unit = part; unit && *unit; ++unit) {
            if (length == MAX_PATH - 1) {
                path[0] = 0;
                return false;
            }
            path[length++] = *unit;
        }
    }
    path[length] = 0;
    return true;
}

bool ResolveDevicePath(const WCHAR* devicePath, std::string& linuxPath) {
    if (!devicePath) return false;
    int length = 0;
    while (length < MAX_PATH && devicePath[length]) ++length;
    if (length == 0 || length >= MAX_PATH) return false;  // no terminator within the buffer
    std::string path = Utf16ToUtf8(std::u16string(devicePath, length));
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (path[0] == '/' && devicePath[0] == u'/') {
        linuxPath = path;
        return true;
    }
    // A device path: each component below fs/, matched ignoring case.
    std::string resolved = DeviceRoot() + "/fs";
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") return false;
        resolved += "/" + MatchComponent(resolved, component);
    }
    linuxPath = resolved;
    return true;
}
