#include "glossary/csv_glossary.h"

#include <iterator>
#include <string>
#include <vector>

#include "platform/text.h"

namespace {

// The separators a file may use, and the one taken when its first line shows none.
constexpr char Separators[] = {',', ';', '\t'};

// The header rows' column names, in lower case: a first record naming one of
// each is no entry.
const char16_t* const ShortFormColumns[] = {u"abbreviation", u"abbr", u"abbrev", u"keyword", u"shortcut",
                                            u"short", u"short form", u"trigger"};
const char16_t* const ExpansionColumns[] = {u"expansion", u"snippet", u"phrase", u"replacement",
                                            u"replace", u"text", u"long form"};

// The file's bytes: first those read ahead to find the separator, then the rest.
struct CsvSource {
    TextReader& reader;
    std::string ahead;
    std::size_t at = 0;
    bool lastAhead = false;  // the last byte given came from `ahead`
};

int ReadByte(CsvSource& source) {
    source.lastAhead = source.at < source.ahead.size();
    if (source.lastAhead) return static_cast<unsigned char>(source.ahead[source.at++]);
    // A byte of the reader's buffer without a call: this is done for every byte of the file.
    TextReader& reader = source.reader;
    if (reader.taken < reader.buffer.size()) return static_cast<unsigned char>(reader.buffer[reader.taken++]);
    return ReadTextByte(reader);
}

// Gives back the byte just read.
void UnreadByte(CsvSource& source) {
    if (source.lastAhead) {
        --source.at;
    } else {
        UnreadTextByte(source.reader);
    }
}

// The separator of a file: the first , ; or tab of its first line that is not
// empty, past a quoted first field. No short form holds one of them, so the
// first that follows it is the separator; a leading one is a trigger's marker.
char DetectSeparator(CsvSource& source) {
    std::size_t lineStart = 0;
    while (source.ahead.size() <= LongestLineBytes) {
        const int byte = ReadTextByte(source.reader);
        if (byte >= 0 && byte != '\n') {
            source.ahead += static_cast<char>(byte);
            continue;
        }
        if (byte == '\n') source.ahead += '\n';
        const std::string line = source.ahead.substr(lineStart, source.ahead.size() - lineStart - (byte == '\n'));
        if (line.empty() || line == "\r") {
            if (byte < 0) break;
            lineStart = source.ahead.size();
            continue;
        }
        std::size_t from = 1;
        if (line[0] == '"') {
            for (from = 1; from < line.size(); ++from) {
                if (line[from] != '"') continue;
                if (from + 1 < line.size() && line[from + 1] == '"') {
                    ++from;
                    continue;
                }
                break;
            }
        }
        const std::size_t found = line.find_first_of(std::string(Separators, sizeof Separators), from);
        return found == std::string::npos ? Separators[0] : line[found];
    }
    return Separators[0];
}

struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;           // where it begins
    bool tooLong = false;   // longer than LongestLineBytes: its fields are dropped
    std::string malformed;  // why its quoting is broken, empty when it is not
    int unclosedQuote = 0;  // the line of a quote that the file ends inside, else 0
};

// Where the reader stands within a field.
enum class FieldState { Start, Unquoted, Quoted, AfterQuote };

// Reads one record; false at the end of the file. `line` is the line of the
// next byte, counted on.
bool ReadCsvRecord(CsvSource& source, char separator, int& line, CsvRecord& record) {
    record = CsvRecord();
    record.line = line;
    int byte = ReadByte(source);
    if (byte < 0) return false;
    std::string field;
    std::size_t bytes = 0;
    FieldState state = FieldState::Start;
    int quoteLine = 0;
    for (; byte >= 0; byte = ReadByte(source)) {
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
            const int next = ReadByte(source);
            if (next == '"') {
                field += '"';
                continue;
            }
            if (next >= 0) UnreadByte(source);
            state = FieldState::AfterQuote;
            continue;
        }
        if (byte == separator || byte == '\n') {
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
            quoteLine = line;
            continue;
        }
        state = FieldState::Unquoted;
        field += static_cast<char>(byte);
    }
    if (state == FieldState::Quoted) record.unclosedQuote = quoteLine;
    if (!record.tooLong) record.fields.push_back(field);
    return true;
}

std::u16string Trimmed(const std::u16string& text) {
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos) return std::u16string();
    // For " ab " first is 1 and the last kept place 2, so 2 units are taken.
    return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

bool Names(const std::u16string& field, const char16_t* const* names, std::size_t count) {
    std::u16string name = Trimmed(field);
    for (WCHAR& unit : name) unit = ToLowerUnit(unit);
    for (std::size_t i = 0; i < count; ++i) {
        if (name == names[i]) return true;
    }
    return false;
}

bool IsHeader(const std::u16string& first, const std::u16string& second) {
    return Names(first, ShortFormColumns, std::size(ShortFormColumns)) &&
           Names(second, ExpansionColumns, std::size(ExpansionColumns));
}

}  // namespace

void ImportCsvRecords(TextReader& reader, char separator, ImportTally& tally) {
    CsvSource source{reader, {}};
    if (separator == 0) separator = DetectSeparator(source);
    int line = 1;
    bool first = true;
    CsvRecord record;
    std::string both;                   // kept from record to record, so that a record allocates little
    std::u16string trigger, expansion;
    while (ReadCsvRecord(source, separator, line, record)) {
        if (record.unclosedQuote > 0) {
            tally.refusal = "is no CSV file: the quoted field that begins on line " +
                            std::to_string(record.unclosedQuote) +
                            " is never closed, so the rest of the file cannot be read";
            return;
        }
        if (record.fields.size() == 1 && (record.fields[0].empty() || record.fields[0] == "\r")) continue;  // an empty line
        for (const std::string& field : record.fields) {
            tally.heldText = tally.heldText || field.find_first_not_of(" \t\r") != std::string::npos;
        }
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
        if (record.fields.size() != 2) {
            const std::string count =
                record.fields.size() == 1 ? "one field" : std::to_string(record.fields.size()) + " fields";
            SkipEntry(tally, record.line, 0, "the record has " + count + ", not two (the abbreviation and its expansion)");
            continue;
        }
        both.assign(record.fields[0]).append(record.fields[1]);
        if (const std::string problem = DecodingProblem(reader, both); !problem.empty()) {
            SkipEntry(tally, record.line, 0, "the record " + problem);
            continue;
        }
        DecodeTextInto(reader, record.fields[0], trigger);
        DecodeTextInto(reader, record.fields[1], expansion);
        if (wasFirst && IsHeader(trigger, expansion)) continue;
        ImportForeignEntry(tally, record.line, 0, trigger, expansion);
    }
}
