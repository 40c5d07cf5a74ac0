#include "device/host-script/trace_text.h"

#include <cstdio>

#include "platform/text.h"

std::string QuoteTraceText(const std::u16string& text) {
    std::string out = "\"";
    for (char16_t unit : text) {
        switch (unit) {
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            case u'\r': out += "\\r"; break;
            case u'\n': out += "\\n"; break;
            case u'\t': out += "\\t"; break;
            default:
                if (unit >= 0x20 && unit <= 0x7E) {
                    out += static_cast<char>(unit);
                } else {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
                    out += escaped;
                }
        }
    }
    out += '"';
    return out;
}

std::string ListField(const std::u16string& text) {
    std::string out;
    for (char c : Utf16ToUtf8(text)) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}
