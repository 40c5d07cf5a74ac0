// tapora registry set|query|delete: the device registry by hand.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

// KEY is a path below HKEY_CURRENT_USER, with or without its root named first.
std::u16string KeyPath(const char* argument) {
    std::string path = argument;
    for (const char* root : {"HKCU\\", "HKEY_CURRENT_USER\\"}) {
        size_t n = std::strlen(root);
        if (path.size() >= n && strncasecmp(path.c_str(), root, n) == 0) {
            path = path.substr(n);
            break;
        }
    }
    return Utf8ToUtf16(path);
}

// Decimal or 0x-prefixed hexadecimal, 0 to 4294967295.
bool ParseDword(const char* text, DWORD& value) {
    if (!*text || *text == '-' || *text == '+' || *text == ' ') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 0);
    if (errno || *end || parsed > 0xFFFFFFFFull) return false;
    value = static_cast<DWORD>(parsed);
    return true;
}

bool ValidKeyPath(const std::u16string& path, const char* argument) {
    if (path.empty()) {
        UsageError("registry: empty key path \"%s\"", argument);
        return false;
    }
    return true;
}

int Set(int argc, char** argv) {
    if (argc != 4) return UsageError("usage: tapora registry set KEY NAME --dword N | --sz TEXT");
    std::u16string path = KeyPath(argv[0]);
    if (!ValidKeyPath(path, argv[0])) return 2;
    std::u16string name = Utf8ToUtf16(argv[1]);
    std::vector<BYTE> data;
    DWORD type;
    if (std::strcmp(argv[2], "--dword") == 0) {
        DWORD value;
        if (!ParseDword(argv[3], value)) {
            return UsageError("registry set: \"%s\" is not a number from 0 to 4294967295", argv[3]);
        }
        type = REG_DWORD;
        data.resize(sizeof value);
        std::memcpy(data.data(), &value, sizeof value);
    } else if (std::strcmp(argv[2], "--sz") == 0) {
        std::u16string text = Utf8ToUtf16(argv[3]);
        type = REG_SZ;
        data.resize((text.size() + 1) * sizeof(WCHAR));
        std::memcpy(data.data(), text.c_str(), data.size());
    } else {
        return UsageError("registry set: unknown value type \"%s\" (use --dword or --sz)", argv[2]);
    }
    if (name.size() > RegistryMaxNameLength) return UsageError("registry set: value name too long");
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), &key);
    if (result != ERROR_SUCCESS) return UsageError("registry set: cannot create key \"%s\" (error %d)", argv[0], result);
    result = RegSetValueExW(key, name.c_str(), type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return UsageError("registry set: cannot write \"%s\" (error %d)", argv[1], result);
    return 0;
}

void PrintValue(const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
    std::string printable = Utf16ToUtf8(name);
    if (type == REG_DWORD && data.size() == 4) {
        DWORD value;
        std::memcpy(&value, data.data(), 4);
        std::printf("%s REG_DWORD %u\n", printable.c_str(), value);
    } else if (type == REG_SZ) {
        std::u16string text(data.size() / sizeof(WCHAR), u'\0');
        std::memcpy(text.data(), data.data(), text.size() * sizeof(WCHAR));
        size_t end = text.find(u'\0');
        if (end != std::u16string::npos) text.resize(end);
        std::printf("%s REG_SZ %s\n", printable.c_str(), Utf16ToUtf8(text).c_str());
    } else {
        std::printf("%s type %u, %zu bytes\n", printable.c_str(), type, data.size());
    }
}

// Reads a value whole: asks its size first.
LONG ReadValue(HKEY key, const std::u16string& name, DWORD& type, std::vector<BYTE>& data) {
    DWORD size = 0;
    LONG result = RegQueryValueExW(key, name.c_str(), &type, nullptr, &size);
    if (result != ERROR_SUCCESS) return result;
    data.resize(size);
    return RegQueryValueExW(key, name.c_str(), &type, data.data(), &size);
}

int Query(int argc, char** argv) {
    if (argc < 1 || argc > 2) return UsageError("usage: tapora registry query KEY [NAME]");
    std::u16string path = KeyPath(argv[0]);
    if (!ValidKeyPath(path, argv[0])) return 2;
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), &key);
    if (result == ERROR_FILE_NOT_FOUND) return UsageError("registry query: no key \"%s\"", argv[0]);
    if (result != ERROR_SUCCESS) return UsageError("registry query: cannot open \"%s\" (error %d)", argv[0], result);
    int status = 0;
    bool found = false;
    std::u16string wanted = argc == 2 ? FoldCase(Utf8ToUtf16(argv[1])) : std::u16string();
    for (DWORD index = 0;; ++index) {
        WCHAR name[RegistryMaxNameLength + 1];
        DWORD nameLength = RegistryMaxNameLength + 1;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::u16string stored(name, nameLength);
        if (argc == 2 && FoldCase(stored) != wanted) continue;
        DWORD type = 0;
        std::vector<BYTE> data;
        if (ReadValue(key, stored, type, data) == ERROR_SUCCESS) {
            PrintValue(stored, type, data);
            found = true;
        }
    }
    if (argc == 2 && !found) {
        std::fprintf(stderr, "tapora: registry query: value \"%s\" not found in \"%s\"\n", argv[1], argv[0]);
        status = 1;
    }
    RegCloseKey(key);
    return status;
}

int Delete(int argc, char** argv) {
    if (argc != 2) return UsageError("usage: tapora registry delete KEY NAME");
    std::u16string path = KeyPath(argv[0]);
    if (!ValidKeyPath(path, argv[0])) return 2;
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), &key);
    if (result == ERROR_FILE_NOT_FOUND) return UsageError("registry delete: no key \"%s\"", argv[0]);
    if (result != ERROR_SUCCESS) return UsageError("registry delete: cannot open \"%s\" (error %d)", argv[0], result);
    result = RegDeleteValueW(key, Utf8ToUtf16(argv[1]).c_str());
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND) {
        std::fprintf(stderr, "tapora: registry delete: value \"%s\" not found in \"%s\"\n", argv[1], argv[0]);
        return 1;
    }
    if (result != ERROR_SUCCESS) return UsageError("registry delete: cannot delete \"%s\" (error %d)", argv[1], result);
    return 0;
}

}  // namespace

int RunRegistryCommand(int argc, char** argv) {
    if (argc < 1) return UsageError("usage: tapora registry set|query|delete ...");
    if (std::strcmp(argv[0], "set") == 0) return Set(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "query") == 0) return Query(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "delete") == 0) return Delete(argc - 1, argv + 1);
    return UsageError("registry: unknown subcommand \"%s\" (use set, query or delete)", argv[0]);
}
