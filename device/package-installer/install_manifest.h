// The installer's record of the installed package, so that removal takes away
// exactly what installing put on the device: <device root>/installed/Tapora.manifest,
// UTF-8, one path per line, device paths ("\Program Files\Tapora\...") or Linux
// paths ("/..."): the folders the installer made, each ending in a separator,
// and the files it copied. It is a journal: each path is added before the
// folder is made or the file copied, so a removal after an installation cut
// short takes away whatever that got to. A last line without its line feed was
// being written when the installer stopped; nothing was done for it. The
// previous release listed the files its hooks placed too, the user's in their
// way among them: those are the hooks' to judge, and are left out.
#pragma once
#include <string>
#include <vector>

struct InstallManifest {
    std::vector<std::u16string> folders;
    std::vector<std::u16string> files;
};

enum class ManifestState { Missing, Read, Unreadable };

std::string ManifestPath();

// Reads the record; Unreadable, with `error` saying why, when a line is not an
// absolute path or the file cannot be read.
ManifestState ReadManifest(InstallManifest& manifest, std::string& error);

// Replaces the record at once (written aside, then renamed), folders first in
// the order they were made. False when it cannot be written.
bool WriteManifest(const InstallManifest& manifest);
// Adds one path to the record (made when missing), to `manifest` too, unless
// it is listed already. False, leaving both as they were, when it cannot be written.
bool JournalPath(InstallManifest& manifest, const std::u16string& path);
bool RemoveManifest();

// Whether `paths` holds `path`, spelt the same.
bool IsListed(const std::vector<std::u16string>& paths, const std::u16string& path);

// The Linux path of a device or Linux path. A Linux path is used as it is,
// whatever its length; a device path must fit the device's path buffer.
bool LocalPathOf(const std::u16string& path, std::string& localPath);

// folder + separator + name, with the separator of the folder's kind of path.
std::u16string JoinPath(const std::u16string& folder, const std::u16string& name);
