#include "platform/text.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Formats now with the default locale's style; empty on failure.
icu::UnicodeString FormatNow(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icu::Locale::getDefault()));
    icu::UnicodeString text;
    if (format) format->format(icu::Calendar::getNow(), text);
    return text;
}

// The pattern of a locale format, empty when ICU made no pattern-based one.
std::u16string PatternOf(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icu::Locale::getDefault()));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple) return std::u16string();
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return std::u16string(pattern.getBuffer(), pattern.length());
}

icu::DateFormat::EStyle TimeStyle(DWORD flags) {
    // The locale's own short style has no seconds, its medium style has them.
    return (flags & TIME_NOSECONDS) ? icu::DateFormat::kShort : icu::DateFormat::kMedium;
}

icu::DateFormat::EStyle DateStyle(DWORD flags) {
    return (flags & DATE_LONGDATE) ? icu::DateFormat::kFull : icu::DateFormat::kShort;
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

// Opens the code page's converter. The device's conversions put '?' where
// the code page has no character; `escaping` writes a decimal reference there.
Converter OpenCodePage(const char* name, bool escaping) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    UErrorCode substitution = U_ZERO_ERROR;  // a code page too wide for "?" keeps its own
    ucnv_setSubstChars(converter.get(), "?", 1, &substitution);
    if (escaping) {
        ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC, nullptr, nullptr,
                              &status);
    }
    return U_FAILURE(status) ? nullptr : std::move(converter);
}

// The converters of the code page last named, kept while $TAPORA_CODEPAGE
// names the same one: opening one is most of the cost of converting a line.
// One set per thread, as a converter serves one conversion at a time.
struct CodePageConverters {
    std::string name;
    Converter substituting;
    Converter escaping;
    bool asciiKnown = false;  // whether asciiSame was found for this code page
    bool asciiSame = false;   // bytes 1 to 0x7F decode to the same units
};
thread_local CodePageConverters Converters;

// The code page's converter, reset; null when $TAPORA_CODEPAGE names none.
UConverter* CodePage(bool escaping = false) {
    const char* name = CodePageName();
    if (Converters.name != name) Converters = CodePageConverters{name, nullptr, nullptr};
    Converter& converter = escaping ? Converters.escaping : Converters.substituting;
    if (!converter) converter = OpenCodePage(name, escaping);
    if (converter) ucnv_reset(converter.get());
    return converter.get();
}

}  // namespace

int GetTimeFormatW(DWORD flags, WCHAR* buffer, int size) {
    return CopyFormatted(FormatNow(icu::DateFormat::kNone, TimeStyle(flags)), buffer, size);
}

int GetDateFormatW(DWORD flags, WCHAR* buffer, int size) {
    return CopyFormatted(FormatNow(DateStyle(flags), icu::DateFormat::kNone), buffer, size);
}

std::u16string TimeFormatPattern(DWORD flags) { return PatternOf(icu::DateFormat::kNone, TimeStyle(flags)); }

std::u16string DateFormatPattern(DWORD flags) { return PatternOf(DateStyle(flags), icu::DateFormat::kNone); }

WCHAR ToUpperUnit(WCHAR unit) {
    if (U16_IS_SURROGATE(unit)) return unit;
    UChar32 upper = u_toupper(unit);
    return upper <= 0xFFFF ? static_cast<WCHAR>(upper) : unit;
}

WCHAR ToLowerUnit(WCHAR unit) {
    // ASCII, most of what is lowered (every sort key, every short form read), without a call into ICU.
    if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + 0x20) : unit;
    if (U16_IS_SURROGATE(unit)) return unit;
    UChar32 lower = u_tolower(unit);
    return lower <= 0xFFFF ? static_cast<WCHAR>(lower) : unit;
}

bool IsUpperUnit(WCHAR unit) { return !U16_IS_SURROGATE(unit) && u_isupper(unit); }

bool IsLowerUnit(WCHAR unit) { return !U16_IS_SURROGATE(unit) && u_islower(unit); }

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
    UConverter* converter = CodePage();
    if (!converter || text.empty()) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    std::string out(static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter))), '\0');
    int32_t written = ucnv_fromUChars(converter, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::string();
    out.resize(static_cast<size_t>(written));
    return out;
}

// True when the code page reads bytes below 0x80 as ASCII, as nearly all do:
// then such text needs no converter.
bool AsciiDecodesAsItself(UConverter* converter) {
    if (!Converters.asciiKnown) {
        char ascii[0x7F];
        UChar decoded[0x80];
        for (int i = 0; i < 0x7F; ++i) ascii[i] = static_cast<char>(i + 1);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t written = ucnv_toUChars(converter, decoded, 0x80, ascii, 0x7F, &status);
        bool same = U_SUCCESS(status) && written == 0x7F;
        for (int i = 0; same && i < 0x7F; ++i) same = decoded[i] == i + 1;
        ucnv_reset(converter);
        Converters.asciiKnown = true;
        Converters.asciiSame = same;
    }
    return Converters.asciiSame;
}

void AnsiToWideInto(const std::string& bytes, std::u16string& wide) {
    wide.clear();
    UConverter* converter = CodePage();
    if (!converter || bytes.empty()) return;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char byte) {
        const auto unit = static_cast<unsigned char>(byte);
        return unit > 0 && unit < 0x80;
    });
    if (ascii && AsciiDecodesAsItself(converter)) {
        wide.assign(bytes.begin(), bytes.end());
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    wide.resize(bytes.size() * 2 + 1);
    int32_t written = ucnv_toUChars(converter, wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    wide.resize(U_FAILURE(status) ? 0 : static_cast<size_t>(written));
}

std::u16string AnsiToWide(const std::string& bytes) {
    std::u16string wide;
    AnsiToWideInto(bytes, wide);
    return wide;
}

std::string WideToAnsiWithReferences(const std::u16string& text) {
    UConverter* converter = CodePage(true);
    if (!converter) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    std::string out;
    // Runs without surrogates go through the converter, whose escape is then
    // the unit's own value; a surrogate half gets its reference here, as the
    // reader resolves one unit per reference.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && !U16_IS_SURROGATE(text[end])) ++end;
        if (end > start) {
            const int32_t units = static_cast<int32_t>(end - start);
            // The first call measures, the second converts.
            int32_t needed = ucnv_fromUChars(converter, nullptr, 0, text.data() + start, units, &status);
            if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string();
            status = U_ZERO_ERROR;
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(needed));
            ucnv_fromUChars(converter, out.data() + at, needed, text.data() + start, units, &status);
            if (U_FAILURE(status)) return std::string();
            status = U_ZERO_ERROR;
        }
        if (end < text.size()) out += "&#" + std::to_string(static_cast<int>(text[end])) + ";";
        start = end + 1;
    }
    return out;
}

bool AnsiCodePageAvailable() { return CodePage() != nullptr; }

std::u16string CodePageProblem() {
    if (AnsiCodePageAvailable()) return std::u16string();
    return u"TAPORA_CODEPAGE names \"" + Utf8ToUtf16(CodePageName()) +
           u"\", which is no code page known here; name one such as windows-1252, or unset it";
}
