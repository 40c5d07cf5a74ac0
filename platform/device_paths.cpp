#include "platform/device_paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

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

// A folder's entries as last read: every name, and by folded name the first
// entry in directory order that has it. Reading a folder and folding each name
// is most of the cost of resolving a path, and pictures are resolved at every
// draw, so a listing is kept and read again only when the folder changed.
struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed = {};  // the folder's change time when it was read
    bool settled = false;   // read after its last change: the time tells a later one
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> byFolded;
};

// Listings by folder path. Process-wide because every resolution of the
// process uses them; guarded, as any thread may resolve a path.
std::mutex ListingsLock;
std::unordered_map<std::string, FolderListing> Listings;
// Enough for the folders a program resolves in; past it the listings start afresh.
constexpr size_t MostListings = 64;

std::string Folded(const std::string& name) { return Utf16ToUtf8(FoldCase(Utf8ToUtf16(name))); }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether `listing` still describes the folder whose status is `now`.
bool StillCurrent(const FolderListing& listing, const struct stat& now) {
    return listing.settled && listing.device == now.st_dev && listing.inode == now.st_ino &&
           SameTime(listing.changed, now.st_ctim);
}

bool ReadListing(const std::string& folder, const struct stat& status, const timespec& readAt, FolderListing& listing) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    listing = FolderListing();
    listing.device = status.st_dev;
    listing.inode = status.st_ino;
    listing.changed = status.st_ctim;
    // File systems stamp a change with a clock of their own grain (a tick, or
    // whole seconds on some), and a second change within that grain keeps the
    // time: a listing read within a second or two of a change is read again.
    listing.settled = status.st_ctim.tv_sec + 1 < readAt.tv_sec;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        listing.byFolded.emplace(Folded(name), name);  // keeps the first in directory order
        listing.names.insert(std::move(name));
    }
    closedir(dir);
    return true;
}

// The entry of `folder` whose name equals `component` ignoring case (the
// exact spelling first, else the first match in directory order), or
// `component` itself when there is none or the folder cannot be read.
std::string MatchComponent(const std::string& folder, const std::string& component) {
    timespec readAt = {};
    clock_gettime(CLOCK_REALTIME_COARSE, &readAt);
    struct stat status;
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return component;
    std::lock_guard<std::mutex> hold(ListingsLock);
    auto found = Listings.find(folder);
    if (found == Listings.end() || !StillCurrent(found->second, status)) {
        if (found == Listings.end() && Listings.size() >= MostListings) Listings.clear();
        FolderListing listing;
        if (!ReadListing(folder, status, readAt, listing)) return component;
        found = Listings.insert_or_assign(folder, std::move(listing)).first;
    }
    const FolderListing& listing = found->second;
    if (listing.names.count(component) != 0) return component;
    auto match = listing.byFolded.find(Folded(component));
    return match == listing.byFolded.end() ? component : match->second;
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
