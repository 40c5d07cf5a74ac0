/*
 * Finds the Linux file behind a help reference and follows shortcuts to the page they lead to.
 * LocateHelpFile drives the rest: FindHelpFile turns a reference into a regular file, and as long
 * as that file is a shortcut, ReadShortcutTarget supplies the next reference, looked up from the
 * shortcut's own folder. The helpers write their result only on success; LocateHelpFile turns
 * their failures into a sentence for the reader.
 */
#include "device/peghelp/help_paths.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/device_paths.h"
#include "platform/text.h"

// The order is the search order: a page in the first folder hides one of the same name in the
// later ones. NotFoundSentence lists the folders in this order too.
const WCHAR* const HelpFolders[HelpFolderCount] = {
    u"\\windows",
    u"\\windows\\Tapora\\help",
    u"\\windows\\help",
    u"\\windows\\Tapora help",
};

namespace {

bool IsRegularFile(const std::string& linuxPath) {
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts as one, while a folder does
    // not.
    return stat(linuxPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsBareName(const std::u16string& reference) {
    return reference.find_first_of(u"\\/") == std::u16string::npos;
}

std::string WithSlashes(const std::u16string& reference) {
    std::string path = Utf16ToUtf8(reference);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::string Quoted(const std::u16string& name) { return "\"" + Utf16ToUtf8(name) + "\""; }

// Whether a path has a ".." component, with either separator ("..\x", "a/../..").
bool ClimbsUp(const std::u16string& path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find_first_of(u"\\/", start);
        const std::size_t length = end == std::u16string::npos ? std::u16string::npos : end - start;
        // Compares a whole component, so "a..b" and "..." do not match. After a trailing
        // separator, start equals the path's size, which compare accepts as an empty component.
        if (path.compare(start, length, u"..") == 0) return true;
        if (end == std::u16string::npos) return false;
        start = end + 1;
    }
}

std::string NotFoundSentence(const std::u16string& reference) {
    std::string sentence = "The help page " + Quoted(reference) + " cannot be found.";
    if (!IsBareName(reference)) return sentence;
    sentence += " It was looked for in ";
    for (int i = 0; i < HelpFolderCount; ++i) {
        if (i > 0) sentence += i == HelpFolderCount - 1 ? " and " : ", ";
        sentence += Utf16ToUtf8(HelpFolders[i]);
    }
    return sentence + ".";
}

}  // namespace

bool FindHelpFile(const std::u16string& reference, const std::string& baseFolder, std::string& linuxPath) {
    // A NUL would cut the name short where the device path is measured.
    if (reference.empty() || reference.find(u'\0') != std::u16string::npos) return false;
    std::string candidate;
    if (IsBareName(reference)) {
        // The help folders come before the page's own folder, so a bare "index.htm" found in
        // \windows wins over one beside the page.
        for (const WCHAR* folder : HelpFolders) {
            std::u16string devicePath = std::u16string(folder) + u"\\" + reference;
            if (ResolveDevicePath(devicePath.c_str(), candidate) && IsRegularFile(candidate)) {
                linuxPath = candidate;
                return true;
            }
        }
        // Without a base folder the candidate stays empty and the search fails; joining anyway
        // would give "/name", a file in the Linux root.
        candidate = baseFolder.empty() ? std::string() : baseFolder + "/" + Utf16ToUtf8(reference);
    } else if (reference[0] == u'\\' || reference[0] == u'/') {
        if (!ResolveDevicePath(reference.c_str(), candidate)) return false;
    } else {
        // A relative path with a folder part is tried from the base folder alone, not in
        // HelpFolders.
        candidate = baseFolder.empty() ? std::string() : baseFolder + "/" + WithSlashes(reference);
    }
    if (candidate.empty() || !IsRegularFile(candidate)) return false;
    linuxPath = candidate;
    return true;
}

bool IsShortcutFile(const std::string& linuxPath) {
    const std::u16string suffix = u".lnk";
    std::u16string path = Utf8ToUtf16(linuxPath);
    // The size test comes first because the subtraction would wrap for a path shorter than the
    // suffix. Folding lets "PAGE.LNK" count as well.
    return path.size() > suffix.size() && FoldCase(path.substr(path.size() - suffix.size())) == suffix;
}

bool ReadShortcutTarget(const std::string& linuxPath, std::u16string& target, std::string& error) {
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in) {
        error = "the file cannot be opened";
        return false;
    }
    std::u16string text = AnsiToWide(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    if (in.bad()) {
        error = "the file cannot be read";
        return false;
    }
    size_t at = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
    if (at == 0) {
        error = "it does not start with a count";
        return false;
    }
    if (at == text.size() || text[at] != u'#') {
        error = "its count is not followed by '#'";
        return false;
    }
    ++at;
    std::u16string found;
    // The digits must be there, but the target's end comes from the text itself: 7#a.htm -x gives
    // a.htm, and a target with spaces needs quotes.
    if (at < text.size() && text[at] == u'"') {
        size_t close = text.find(u'"', at + 1);
        if (close == std::u16string::npos) {
            error = "its target has no closing quote";
            return false;
        }
        found = text.substr(at + 1, close - at - 1);
    } else {
        size_t end = text.find_first_of(u" \t\r\n", at);
        found = text.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
    }
    if (found.empty()) {
        error = "it names no target";
        return false;
    }
    target = found;
    return true;
}

HelpLocation LocateHelpFile(const std::u16string& reference, const std::string& baseFolder) {
    HelpLocation location;
    std::string path;
    if (!FindHelpFile(reference, baseFolder, path)) {
        location.problem = NotFoundSentence(reference);
        return location;
    }
    // Follows the chain, so that a message names the shortcut that failed and not the one first
    // asked for.
    std::u16string name = reference;
    for (int hops = 0; IsShortcutFile(path); ++hops) {
        // A chain of exactly ShortcutHopLimit shortcuts still passes; one more is refused. This
        // also ends a loop, such as a shortcut that names itself.
        if (hops == ShortcutHopLimit) {
            location.problem = "The shortcut " + Quoted(reference) + " leads through more than " +
                               std::to_string(ShortcutHopLimit) + " shortcuts.";
            return location;
        }
        std::u16string target;
        std::string error;
        if (!ReadShortcutTarget(path, target, error)) {
            location.problem = "The shortcut " + Quoted(name) + " cannot be followed: " + error + ".";
            return location;
        }
        // A shortcut leads to a page beside it or below, or by a path of its own, never upwards.
        if (ClimbsUp(target)) {
            location.problem =
                "The shortcut " + Quoted(name) + " cannot be followed: its target climbs out of its folder (\"..\").";
            return location;
        }
        std::string next;
        // The base is the folder of the shortcut just read, so each relative target in a chain
        // starts from its own shortcut.
        if (!FindHelpFile(target, FolderOf(path), next)) {
            location.problem = NotFoundSentence(target) + " The shortcut " + Quoted(name) + " leads to it.";
            return location;
        }
        name = target;
        path = next;
    }
    location.found = true;
    location.linuxPath = path;
    return location;
}

std::string FolderOf(const std::string& linuxPath) {
    size_t slash = linuxPath.rfind('/');
    if (slash == std::string::npos) return std::string();
    // "/h/a.htm" gives "/h" and "/a.htm" gives "/"; an empty result would tell FindHelpFile that
    // there is no base folder.
    return slash == 0 ? std::string("/") : linuxPath.substr(0, slash);
}
