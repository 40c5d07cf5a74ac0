#include "glossary/exchange_text.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>

#include "platform/device_paths.h"
#include "glossary/expansion_macros.h"
#include "platform/text.h"

std::FILE* OpenExchangeFile(const WCHAR* path, const char* mode) {
    std::string linuxPath;
    if (!path || !ResolveDevicePath(path, linuxPath)) return nullptr;
    std::FILE* file = std::fopen(linuxPath.c_str(), mode);
    // Linux opens a folder for reading; it is no file to import.
    struct stat status;
    if (file && (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::string EncodeExchangeText(const WCHAR* text) {
    std::u16string escaped;
    for (const WCHAR* p = text; *p; ++p) {
        WCHAR unit = *p == u'\r' ? PilcrowSign : *p;
        if (unit < 256) {
            escaped += unit;
            continue;
        }
        char reference[16];
        std::snprintf(reference, sizeof reference, "&#%d;", static_cast<int>(unit));
        for (const char* r = reference; *r; ++r) escaped += static_cast<WCHAR>(*r);
    }
    return WideToAnsi(escaped);
}

bool ReadExchangeLine(std::FILE* file, std::string& line) {
    // getline rather than fgets: it reads any length and keeps a NUL byte from
    // hiding the line feed after it.
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t length = getline(&buffer, &capacity, file);
    if (length > 0) line.assign(buffer, static_cast<size_t>(length));
    std::free(buffer);
    if (length <= 0) return false;
    if (line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    return true;
}

bool SplitExchangeLine(const std::string& line, std::u16string& field, std::u16string& text) {
    std::u16string wide = AnsiToWide(line);
    ResolveCharacterReferences(wide.data());
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    size_t separator = wide.find_first_of(u" \t");
    if (separator == std::u16string::npos) return false;
    field = wide.substr(0, separator);
    text = wide.substr(separator + 1);
    return true;
}

void DecodeLineBreaks(std::u16string& text) {
    std::u16string decoded;
    for (WCHAR unit : text) {
        if (unit == u'\n') continue;
        decoded += unit == PilcrowSign ? u'\r' : unit;
    }
    text = decoded;
}
