// tapora registry set|query|delete: the device registry by hand.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "device/host-script/trace_text.h"

const CommandUsage RegistryUsage = {
    "tapora registry",
    "tapora registry set KEY NAME --dword NUMBER\n"
    "tapora registry set KEY NAME --sz TEXT\n"
    "tapora registry query [--value] KEY [NAME]\n"
    "tapora registry delete KEY NAME",
    R"(The device registry, below HKEY_CURRENT_USER. KEY is a path such as
'Software\Norvane\Tapora\Options' (a leading 'HKCU\' or 'HKEY_CURRENT_USER\'
is allowed); key and value names ignore case.

  set      writes the value NAME of KEY, making the key when it is missing:
           --dword a number from 0 to 4294967295 (decimal, or hexadecimal
           after 0x), --sz a text
  query    prints every value of KEY, or the value NAME, one a line:
           NAME REG_DWORD NUMBER or NAME REG_SZ TEXT. A NAME holding a space,
           a quote, a backslash or a control character is written in double
           quotes; in names and texts \ CR LF TAB are written
           \\ \r \n \t, and in a quoted name " is written \".
           With --value (and NAME) only the data is printed, as it is stored.
  delete   removes the value NAME of KEY

Exit status: 0 done; 1 the value NAME is not there; 2 a bad command line, a
key that is not there, or a registry that cannot be read or written.)"};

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

// Why a call failed, for a message: the store's cause where the store failed.
std::string Why(LONG result) {
    const std::string problem = result == ERROR_ACCESS_DENIED ? RegistryProblem() : std::string();
    return problem.empty() ? "error " + std::to_string(result) : problem;
}

bool ValidKeyPath(const std::u16string& path, const char* action, const char* argument) {
    if (path.empty()) {
        UsageError(RegistryUsage, action, "empty key path \"%s\"", argument);
        return false;
    }
    return true;
}

int Set(int argc, char** argv) {
    if (argc != 4) return UsageError(RegistryUsage, "set", "takes KEY, NAME, a type and the data");
    std::u16string path = KeyPath(argv[0]);
    if (!ValidKeyPath(path, "set", argv[0])) return 2;
    std::u16string name = Utf8ToUtf16(argv[1]);
    std::vector<BYTE> data;
    DWORD type;
    if (std::strcmp(argv[2], "--dword") == 0) {
        long long number = 0;
        if (!ParseNumber(argv[3], 0, 0xFFFFFFFF, number)) {
            return UsageError(RegistryUsage, "set", "\"%s\" is not a number from 0 to 4294967295", argv[3]);
        }
        const DWORD value = static_cast<DWORD>(number);
        type = REG_DWORD;
        data.resize(sizeof value);
        std::memcpy(data.data(), &value, sizeof value);
    } else if (std::strcmp(argv[2], "--sz") == 0) {
        std::u16string text = Utf8ToUtf16(argv[3]);
        type = REG_SZ;
        data.resize((text.size() + 1) * sizeof(WCHAR));
        std::memcpy(data.data(), text.c_str(), data.size());
    } else {
        return UsageError(RegistryUsage, "set", "unknown value type \"%s\" (use --dword or --sz)", argv[2]);
    }
    if (name.size() > RegistryMaxNameLength) return ReportError(RegistryUsage, "set", 2, "value name too long");
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), &key);
    if (result != ERROR_SUCCESS) {
        return ReportError(RegistryUsage, "set", 2, "cannot create key \"%s\": %s", argv[0], Why(result).c_str());
    }
    result = RegSetValueExW(key, name.c_str(), type, data.data(), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        return ReportError(RegistryUsage, "set", 2, "cannot write \"%s\": %s", argv[1], Why(result).c_str());
    }
    return 0;
}

// A name as one word of a listing: bare when nothing in it would split it or
// need escaping, else in double quotes.
std::string ListedName(const std::u16string& name) {
    bool bare = !name.empty();
    for (WCHAR unit : name) {
        bare = bare && unit > 0x20 && unit != 0x7F && unit != u'"' && unit != u'\'' && unit != u'\\';
    }
    if (bare) return Utf16ToUtf8(name);
    std::string quoted = "\"";
    for (char c : ListField(name)) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
}

std::u16string StoredText(const std::vector<BYTE>& data) {
    std::u16string text(data.size() / sizeof(WCHAR), u'\0');
    std::memcpy(text.data(), data.data(), text.size() * sizeof(WCHAR));
    size_t end = text.find(u'\0');
    if (end != std::u16string::npos) text.resize(end);
    return text;
}

void PrintValue(const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
    const std::string printable = ListedName(name);
    if (type == REG_DWORD && data.size() == 4) {
        DWORD value;
        std::memcpy(&value, data.data(), 4);
        std::printf("%s REG_DWORD %u\n", printable.c_str(), value);
    } else if (type == REG_SZ) {
        std::printf("%s REG_SZ %s\n", printable.c_str(), ListField(StoredText(data)).c_str());
    } else {
        std::printf("%s type %u, %zu bytes\n", printable.c_str(), type, data.size());
    }
}

// The data alone: a number in decimal, a text as it is, other types as
// hexadecimal bytes.
void PrintData(DWORD type, const std::vector<BYTE>& data) {
    if (type == REG_DWORD && data.size() == 4) {
        DWORD value;
        std::memcpy(&value, data.data(), 4);
        std::printf("%u\n", value);
    } else if (type == REG_SZ) {
        std::printf("%s\n", Utf16ToUtf8(StoredText(data)).c_str());
    } else {
        for (BYTE byte : data) std::printf("%02x", byte);
        std::printf("\n");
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
    bool dataOnly = false;
    std::vector<const char*> words;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--value") == 0) {
            dataOnly = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.empty() || words.size() > 2) return UsageError(RegistryUsage, "query", "takes KEY and at most one NAME");
    if (dataOnly && words.size() != 2) return UsageError(RegistryUsage, "query", "--value needs a NAME");
    const char* keyArgument = words[0];
    const char* nameArgument = words.size() == 2 ? words[1] : nullptr;
    std::u16string path = KeyPath(keyArgument);
    if (!ValidKeyPath(path, "query", keyArgument)) return 2;
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), &key);
    if (result == ERROR_FILE_NOT_FOUND) return ReportError(RegistryUsage, "query", 2, "no key \"%s\"", keyArgument);
    if (result != ERROR_SUCCESS) {
        return ReportError(RegistryUsage, "query", 2, "cannot open \"%s\": %s", keyArgument, Why(result).c_str());
    }
    int status = 0;
    bool found = false;
    std::u16string wanted = nameArgument ? FoldCase(Utf8ToUtf16(nameArgument)) : std::u16string();
    for (DWORD index = 0;; ++index) {
        WCHAR name[RegistryMaxNameLength + 1];
        DWORD nameLength = RegistryMaxNameLength + 1;
        const LONG listed = RegEnumValueW(key, index, name, &nameLength, nullptr, nullptr, nullptr);
        std::u16string stored(name, listed == ERROR_SUCCESS ? nameLength : 0);
        DWORD type = 0;
        std::vector<BYTE> data;
        LONG read = listed;
        if (listed == ERROR_SUCCESS) {
            if (nameArgument && FoldCase(stored) != wanted) continue;
            read = ReadValue(key, stored, type, data);
        }
        // A store that cannot be read ends the listing; a value deleted meanwhile is passed over.
        if (read == ERROR_ACCESS_DENIED) {
            status = ReportError(RegistryUsage, "query", 2, "cannot read \"%s\": %s", keyArgument, Why(read).c_str());
            break;
        }
        if (listed != ERROR_SUCCESS) break;
        if (read != ERROR_SUCCESS) continue;
        if (dataOnly) {
            PrintData(type, data);
        } else {
            PrintValue(stored, type, data);
        }
        found = true;
    }
    if (status == 0 && nameArgument && !found) {
        status = ReportError(RegistryUsage, "query", 1, "value \"%s\" not found in \"%s\"", nameArgument, keyArgument);
    }
    RegCloseKey(key);
    return status;
}

int Delete(int argc, char** argv) {
    if (argc != 2) return UsageError(RegistryUsage, "delete", "takes KEY and NAME");
    std::u16string path = KeyPath(argv[0]);
    if (!ValidKeyPath(path, "delete", argv[0])) return 2;
    HKEY key = nullptr;
    LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), &key);
    if (result == ERROR_FILE_NOT_FOUND) return ReportError(RegistryUsage, "delete", 2, "no key \"%s\"", argv[0]);
    if (result != ERROR_SUCCESS) {
        return ReportError(RegistryUsage, "delete", 2, "cannot open \"%s\": %s", argv[0], Why(result).c_str());
    }
    result = RegDeleteValueW(key, Utf8ToUtf16(argv[1]).c_str());
    RegCloseKey(key);
    if (result == ERROR_FILE_NOT_FOUND) {
        return ReportError(RegistryUsage, "delete", 1, "value \"%s\" not found in \"%s\"", argv[1], argv[0]);
    }
    if (result != ERROR_SUCCESS) {
        return ReportError(RegistryUsage, "delete", 2, "cannot delete \"%s\": %s", argv[1], Why(result).c_str());
    }
    return 0;
}

}  // namespace

int RunRegistryCommand(int argc, char** argv) {
    if (argc < 1) return UsageError(RegistryUsage, nullptr, "no action given");
    if (std::strcmp(argv[0], "set") == 0) return Set(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "query") == 0) return Query(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "delete") == 0) return Delete(argc - 1, argv + 1);
    return UsageError(RegistryUsage, nullptr, "unknown action \"%s\"", argv[0]);
}
