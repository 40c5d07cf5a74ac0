#include "platform/text.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>

namespace {

// Formats now with the default locale's style; empty on failure.
icu::UnicodeString FormatNow(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icu::Locale::getDefault()));
    icu::UnicodeString text;
    if (format) format->format(icu::Calendar::getNow(), text);
    return text;
}

int CopyFormatted(const icu::UnicodeString& text, WCHAR* buffer, int size) {
    int needed = text.length() + 1;
    if (!buffer || size == 0) return needed;
    if (size < needed) return 0;
    text.extract(0, text.length(), buffer);
    buffer[text.length()] = 0;
    return needed;
}

const char* CodePageName() {
    const char* name = std::getenv("TAPORA_CODEPAGE");
    return (name && *name) ? name : "windows-1252";
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenCodePage() {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(CodePageName(), &status));
    if (U_FAILURE(status)) return nullptr;
    // The device's conversions put '?' where the code page has no character.
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    return converter;
}

}  // namespace

int GetTimeFormatW(DWORD flags, WCHAR* buffer, int size) {
    // The locale's own short style has no seconds, its medium style has them.
    auto style = (flags & TIME_NOSECONDS) ? icu::DateFormat::kShort : icu::DateFormat::kMedium;
    return CopyFormatted(FormatNow(icu::DateFormat::kNone, style), buffer, size);
}

int GetDateFormatW(DWORD flags, WCHAR* buffer, int size) {
    auto style = (flags & DATE_LONGDATE) ? icu::DateFormat::kFull : icu::DateFormat::kShort;
    return CopyFormatted(FormatNow(style, icu::DateFormat::kNone), buffer, size);
}

WCHAR ToUpperUnit(WCHAR unit) {
    if (U16_IS_SURROGATE(unit)) return unit;
    UChar32 upper = u_toupper(unit);
    return upper <= 0xFFFF ? static_cast<WCHAR>(upper) : unit;
}

WCHAR ToLowerUnit(WCHAR unit) {
    if (U16_IS_SURROGATE(unit)) return unit;
    UChar32 lower = u_tolower(unit);
    return lower <= 0xFFFF ? static_cast<WCHAR>(lower) : unit;
}

bool IsUpperUnit(WCHAR unit) { return !U16_IS_SURROGATE(unit) && u_isupper(unit); }

bool IsLetterUnit(WCHAR unit) { return !U16_IS_SURROGATE(unit) && u_isalpha(unit); }

std::u16string FoldCase(const std::u16string& text) {
    icu::UnicodeString folded(text.data(), static_cast<int32_t>(text.size()));
    folded.foldCase();
    return std::u16string(folded.getBuffer(), folded.length());
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(out);
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    icu::UnicodeString wide = icu::UnicodeString::fromUTF8(text);
    return std::u16string(wide.getBuffer(), wide.length());
}

std::string WideToAnsi(const std::u16string& text) {
    Converter converter = OpenCodePage();
    if (!converter || text.empty()) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    std::string out(static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter.get()))), '\0');
    int32_t written = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string();
    out.resize(static_cast<size_t>(written));
    return out;
}

std::u16string AnsiToWide(const std::string& bytes) {
    Converter converter = OpenCodePage();
    if (!converter || bytes.empty()) return std::u16string();
    UErrorCode status = U_ZERO_ERROR;
    std::u16string out(bytes.size() * 2 + 1, u'\0');
    int32_t written = ucnv_toUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return std::u16string();
    out.resize(static_cast<size_t>(written));
    return out;
}

bool AnsiCodePageAvailable() { return OpenCodePage() != nullptr; }
