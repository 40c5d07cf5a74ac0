#include "glossary/csv_glossary.h"

#include <string>
#include <vector>

#include "platform/text.h"

namespace {

struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;           // where it begins
    bool tooLong = false;   // longer than LongestLineBytes: its fields are dropped
    std::string malformed;  // why its quoting is broken, empty when it is not
};

// Where the reader stands within a field.
enum class FieldState { Start, Unquoted, Quoted, AfterQuote };

// Reads one record; false at the end of the file. `line` is the line of the
// next byte, counted on.
bool ReadCsvRecord(TextReader& reader, int& line, CsvRecord& record) {
    record = CsvRecord();
    record.line = line;
    int byte = ReadTextByte(reader);
    if (byte < 0) return false;
    std::string field;
    std::size_t bytes = 0;
    FieldState state = FieldState::Start;
    for (; byte >= 0; byte = ReadTextByte(reader)) {
        if (byte == '\n') ++line;
        if (++bytes > LongestLineBytes && !record.tooLong) {
            record.tooLong = true;
            record.fields.clear();
        }
        if (record.tooLong) field.clear();
        if (state == FieldState::Quoted) {
            if (byte != '"') {
                field += static_cast<char>(byte);
                continue;
            }
            const int next = ReadTextByte(reader);
            if (next == '"') {
                field += '"';
                continue;
            }
            if (next >= 0) UnreadTextByte(reader);
            state = FieldState::AfterQuote;
            continue;
        }
        if (byte == ',' || byte == '\n') {
            // A carriage return before the line feed ends the line, not the field.
            if (byte == '\n' && state == FieldState::Unquoted && !field.empty() && field.back() == '\r') field.pop_back();
            if (!record.tooLong) record.fields.push_back(field);
            field.clear();
            if (byte == '\n') return true;
            state = FieldState::Start;
            continue;
        }
        if (state == FieldState::AfterQuote) {
            if (byte != '\r' && record.malformed.empty()) record.malformed = "text follows the closing quote of a field";
            continue;
        }
        if (state == FieldState::Start && byte == '"') {
            state = FieldState::Quoted;
            continue;
        }
        state = FieldState::Unquoted;
        field += static_cast<char>(byte);
    }
    if (state == FieldState::Quoted) record.malformed = "a quoted field is not closed before the end of the file";
    if (!record.tooLong) record.fields.push_back(field);
    return true;
}

std::u16string Trimmed(const std::u16string& text) {
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos) return std::u16string();
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

bool IsHeader(const std::u16string& first, const std::u16string& second) {
    std::u16string names = Trimmed(first) + u"," + Trimmed(second);
    for (WCHAR& unit : names) unit = ToLowerUnit(unit);
    return names == u"abbreviation,expansion" || names == u"keyword,snippet";
}

}  // namespace

void ImportCsvRecords(TextReader& reader, ImportTally& tally) {
    int line = 1;
    bool first = true;
    CsvRecord record;
    while (ReadCsvRecord(reader, line, record)) {
        const bool wasFirst = first;
        first = false;
        if (record.tooLong) {
            SkipEntry(tally, record.line, 0, "the record is longer than " + std::to_string(LongestLineBytes) + " bytes");
            continue;
        }
        if (!record.malformed.empty()) {
            SkipEntry(tally, record.line, 0, record.malformed);
            continue;
        }
        if (record.fields.size() == 1 && record.fields[0].empty()) continue;  // an empty line
        if (record.fields.size() != 2) {
            const std::string count =
                record.fields.size() == 1 ? "one field" : std::to_string(record.fields.size()) + " fields";
            SkipEntry(tally, record.line, 0, "the record has " + count + ", not two (the abbreviation and its expansion)");
            continue;
        }
        if (const std::string problem = DecodingProblem(reader, record.fields[0] + record.fields[1]); !problem.empty()) {
            SkipEntry(tally, record.line, 0, "the record " + problem);
            continue;
        }
        const std::u16string trigger = DecodeText(reader, record.fields[0]);
        const std::u16string expansion = DecodeText(reader, record.fields[1]);
        if (wasFirst && IsHeader(trigger, expansion)) continue;
        ImportForeignEntry(tally, record.line, 0, trigger, expansion);
    }
}
