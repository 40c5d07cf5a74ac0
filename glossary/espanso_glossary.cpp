#include "glossary/espanso_glossary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "glossary/glossary_store.h"
#include "glossary/yaml_tree.h"
#include "platform/device_paths.h"
#include "platform/text.h"

namespace {

std::string DuplicateReason(const DuplicateKey& duplicate) {
    return "the key \"" + duplicate.key + "\" is given twice (lines " + std::to_string(duplicate.firstLine) + " and " +
           std::to_string(duplicate.secondLine) + ")";
}

// ---- Date formats and the locale's forms ----

// A date or time format as a sequence of items that compare equal when they
// show the same: a field by the ICU pattern letters that show it ("y" a full
// year, "yy" two digits, "M" a month without padding, "MM" with, "MMM" and
// "MMMM" its short and full name...), or a literal unit, every kind of space
// being one space. `source` is what the format wrote, to name it.
struct DateItem {
    std::u16string field;  // empty for a literal
    char16_t literal = 0;
    std::u16string source;
    bool operator==(const DateItem& other) const {
        return field == other.field && (!field.empty() || literal == other.literal);
    }
};
using DateItems = std::vector<DateItem>;

DateItem LiteralItem(char16_t unit) {
    const bool space = unit == u' ' || unit == u'\u00A0' || unit == u'\u202F' || unit == u'\u2009' || unit == u'\u2007';
    return {std::u16string(), space ? u' ' : unit, std::u16string(1, unit)};
}

// An ICU pattern letter repeated `count` times, by what it shows.
std::u16string IcuField(char16_t letter, int count) {
    switch (letter) {
        case u'y': return count == 2 ? u"yy" : u"y";
        case u'M':
        case u'L': return count <= 4 ? std::u16string(count, u'M') : u"M5";
        case u'E': return count <= 3 ? u"EEE" : count == 4 ? u"EEEE" : u"E5";
        case u'a': return u"a";
        case u'd':
        case u'h':
        case u'H':
        case u'm':
        case u's':
            if (count <= 2) return std::u16string(count, letter);
            break;
    }
    return std::u16string(1, letter) + Utf8ToUtf16(std::to_string(count));
}

DateItems ItemsOfIcuPattern(const std::u16string& pattern) {
    DateItems items;
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t unit = pattern[i];
        if (unit == u'\'') {
            // '' is a quote; '...' is literal text, in which '' is a quote too.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                items.push_back(LiteralItem(u'\''));
                i += 2;
                continue;
            }
            for (++i; i < pattern.size(); ++i) {
                if (pattern[i] != u'\'') {
                    items.push_back(LiteralItem(pattern[i]));
                } else if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                    items.push_back(LiteralItem(u'\''));
                    ++i;
                } else {
                    break;
                }
            }
            ++i;
            continue;
        }
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')) {
            std::size_t end = i;
            while (end < pattern.size() && pattern[end] == unit) ++end;
            items.push_back({IcuField(unit, static_cast<int>(end - i)), 0, pattern.substr(i, end - i)});
            i = end;
            continue;
        }
        items.push_back(LiteralItem(unit));
        ++i;
    }
    return items;
}

// What a strftime specifier (as chrono writes them) is to the macros.
enum class SpecifierUse {
    Field,      // one field: `padded` as it shows with zeros (or by default), `unpadded` with '-'
    Shorthand,  // a run of other specifiers, `padded`
    Literal,    // the text `padded`
    Macro,      // the locale's own form, which the macro `padded` types
    None,       // nothing a macro shows
};

struct StrftimeSpecifier {
    char16_t letter;
    SpecifierUse use;
    const char16_t* padded;
    const char16_t* unpadded;  // Field: null where ICU shows no such form
    const char* meaning;       // for the user
};

// Every specifier of chrono's strftime.
constexpr StrftimeSpecifier StrftimeSpecifiers[] = {
    {u'Y', SpecifierUse::Field, u"y", u"y", "the year"},
    {u'C', SpecifierUse::None, nullptr, nullptr, "the century"},
    {u'y', SpecifierUse::Field, u"yy", nullptr, "the year's last two digits"},
    {u'q', SpecifierUse::Field, u"Q1", u"Q1", "the quarter"},
    {u'm', SpecifierUse::Field, u"MM", u"M", "the month"},
    {u'b', SpecifierUse::Field, u"MMM", u"MMM", "the month's short name"},
    {u'h', SpecifierUse::Field, u"MMM", u"MMM", "the month's short name"},
    {u'B', SpecifierUse::Field, u"MMMM", u"MMMM", "the month's name"},
    {u'd', SpecifierUse::Field, u"dd", u"d", "the day of the month"},
    {u'e', SpecifierUse::Field, nullptr, u"d", "the day of the month padded with a space"},
    {u'a', SpecifierUse::Field, u"EEE", u"EEE", "the weekday's short name"},
    {u'A', SpecifierUse::Field, u"EEEE", u"EEEE", "the weekday's name"},
    {u'w', SpecifierUse::None, nullptr, nullptr, "the weekday's number from Sunday"},
    {u'u', SpecifierUse::None, nullptr, nullptr, "the weekday's number from Monday"},
    {u'U', SpecifierUse::None, nullptr, nullptr, "the week's number"},
    {u'W', SpecifierUse::None, nullptr, nullptr, "the week's number"},
    {u'G', SpecifierUse::None, nullptr, nullptr, "the ISO 8601 week's year"},
    {u'g', SpecifierUse::None, nullptr, nullptr, "the ISO 8601 week's year"},
    {u'V', SpecifierUse::None, nullptr, nullptr, "the ISO 8601 week's number"},
    {u'j', SpecifierUse::None, nullptr, nullptr, "the day of the year"},
    {u'D', SpecifierUse::Shorthand, u"%m/%d/%y", nullptr, nullptr},
    {u'F', SpecifierUse::Shorthand, u"%Y-%m-%d", nullptr, nullptr},
    {u'v', SpecifierUse::Shorthand, u"%e-%b-%Y", nullptr, nullptr},
    {u'x', SpecifierUse::Macro, u"<shortdate>", nullptr, nullptr},
    {u'H', SpecifierUse::Field, u"HH", u"H", "the hour"},
    {u'k', SpecifierUse::Field, nullptr, u"H", "the hour padded with a space"},
    {u'I', SpecifierUse::Field, u"hh", u"h", "the hour of 12"},
    {u'l', SpecifierUse::Field, nullptr, u"h", "the hour of 12 padded with a space"},
    {u'P', SpecifierUse::None, nullptr, nullptr, "am or pm in lower case"},
    {u'p', SpecifierUse::Field, u"a", u"a", "AM or PM"},
    {u'M', SpecifierUse::Field, u"mm", u"m", "the minute"},
    {u'S', SpecifierUse::Field, u"ss", u"s", "the second"},
    {u'f', SpecifierUse::None, nullptr, nullptr, "the fraction of the second"},
    {u'R', SpecifierUse::Shorthand, u"%H:%M", nullptr, nullptr},
    {u'T', SpecifierUse::Shorthand, u"%H:%M:%S", nullptr, nullptr},
    {u'X', SpecifierUse::Macro, u"<longtime>", nullptr, nullptr},
    {u'r', SpecifierUse::Shorthand, u"%I:%M:%S %p", nullptr, nullptr},
    {u'Z', SpecifierUse::None, nullptr, nullptr, "the time zone's name"},
    {u'z', SpecifierUse::None, nullptr, nullptr, "the time zone's offset"},
    {u'c', SpecifierUse::None, nullptr, nullptr, "the date and time in one (%x %X are the locale's date and time)"},
    {u'+', SpecifierUse::None, nullptr, nullptr, "the date and time in ISO 8601 form"},
    {u's', SpecifierUse::None, nullptr, nullptr, "the seconds since 1970"},
    {u't', SpecifierUse::Literal, u"\t", nullptr, nullptr},
    {u'n', SpecifierUse::Literal, u"\n", nullptr, nullptr},
    {u'%', SpecifierUse::Literal, u"%", nullptr, nullptr},
};

std::string Quoted(const std::u16string& text) { return "\"" + Utf16ToUtf8(text) + "\""; }

// The items of a strftime format; a macro of %x or %X is a field named by the
// macro. False, with `why` naming the specifier, for one no macro shows.
bool ItemsOfStrftime(const std::u16string& format, DateItems& items, std::string& why) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            items.push_back(LiteralItem(format[i]));
            continue;
        }
        const std::size_t start = i;
        ++i;
        char16_t padding = 0;  // '-' none, '0' zeros, '_' spaces
        if (i < format.size() && (format[i] == u'-' || format[i] == u'0' || format[i] == u'_')) padding = format[i++];
        // Zone offsets (%:z %::z %:::z %#z) and fractions (%.f %.3f %3f ...).
        std::size_t letter = i;
        while (letter < format.size() && (format[letter] == u':' || format[letter] == u'#' || format[letter] == u'.' ||
                                          (format[letter] >= u'0' && format[letter] <= u'9'))) {
            ++letter;
        }
        if (letter >= format.size()) {
            why = Quoted(format.substr(start)) + " at its end is no whole specifier";
            return false;
        }
        const std::u16string source = format.substr(start, letter + 1 - start);
        const StrftimeSpecifier* found = nullptr;
        for (const StrftimeSpecifier& specifier : StrftimeSpecifiers) {
            if (specifier.letter == format[letter]) found = &specifier;
        }
        const bool decorated = letter > i;
        if (!found || (decorated && found->letter != u'z' && found->letter != u'f')) {
            why = Utf16ToUtf8(source) + " is no date specifier";
            return false;
        }
        i = letter;
        switch (found->use) {
            case SpecifierUse::None:
                why = Utf16ToUtf8(source) + " (" + found->meaning + ") is shown by no date macro";
                return false;
            case SpecifierUse::Literal: items.push_back(LiteralItem(found->padded[0])); break;
            case SpecifierUse::Macro: items.push_back({found->padded, 0, source}); break;
            case SpecifierUse::Shorthand: {
                const std::size_t from = items.size();
                if (!ItemsOfStrftime(found->padded, items, why)) return false;
                for (std::size_t item = from; item < items.size(); ++item) items[item].source = source;
                break;
            }
            case SpecifierUse::Field: {
                const char16_t* shown = padding == u'-' ? found->unpadded : padding == u'_' ? nullptr : found->padded;
                if (!shown) {
                    why = Utf16ToUtf8(source) + " (" + found->meaning +
                          (padding == u'-' ? " without padding" : padding == u'_' ? " padded with spaces" : "") +
                          ") is shown by no date macro";
                    return false;
                }
                items.push_back({shown, 0, source});
                break;
            }
        }
    }
    return true;
}

// The locale's four forms, as their macros type them.
struct LocaleForm {
    const char16_t* macro;
    const char* name;
    std::u16string pattern;
    DateItems items;
};
using LocaleForms = std::vector<LocaleForm>;

LocaleForms CurrentLocaleForms() {
    LocaleForms forms = {
        {u"<shortdate>", "short date", DateFormatPattern(DATE_SHORTDATE), {}},
        {u"<longdate>", "long date", DateFormatPattern(DATE_LONGDATE), {}},
        {u"<shorttime>", "short time", TimeFormatPattern(TIME_NOSECONDS), {}},
        {u"<longtime>", "long time", TimeFormatPattern(0), {}},
    };
    for (LocaleForm& form : forms) form.items = ItemsOfIcuPattern(form.pattern);
    return forms;
}

bool FormatAsMacros(const std::u16string& format, const LocaleForms& forms, std::u16string& text, std::string& why) {
    DateItems items;
    if (!ItemsOfStrftime(format, items, why)) return false;
    text.clear();
    for (std::size_t at = 0; at < items.size();) {
        const LocaleForm* longest = nullptr;
        for (const LocaleForm& form : forms) {
            const std::size_t length = form.items.size();
            if (length == 0 || length > items.size() - at || (longest && length <= longest->items.size())) continue;
            if (std::equal(form.items.begin(), form.items.end(), items.begin() + at)) longest = &form;
        }
        if (longest) {
            text += longest->macro;
            at += longest->items.size();
            continue;
        }
        const DateItem& item = items[at++];
        if (item.field.empty()) {
            text += item.literal;
        } else if (item.field[0] == u'<') {
            text += item.field;
        } else {
            why = "from " + Utf16ToUtf8(item.source) + " on it is none of this locale's forms (";
            for (const LocaleForm& form : forms) {
                why += std::string(&form == &forms.front() ? "" : ", ") + form.name + " " + Quoted(form.pattern);
            }
            why += "), which are all the date macros type";
            return false;
        }
    }
    return true;
}

// ---- Match files and their imports ----

struct MatchFile {
    std::string name;       // for the user: empty for the file imported, else the path it was imported by
    std::string linuxPath;  // where it was read
    YamlDocument document;
    std::size_t parent = 0;  // the file that imports it (the first imports none)
    struct Note {
        int line;
        std::string reason;
        bool skipped;  // something of it is lost, else only told
    };
    std::vector<Note> notes;  // about its imports, told before its matches
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string JoinedPath(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator<(const FileIdentity& other) const {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// Reads the rest of an opened file, within what the files read so far leave
// of the bound, and parses it. False, with `why` for the user.
bool ReadMatchFile(TextReader& reader, std::size_t& bytesLeft, ExpansionBudget& budget, MatchFile& file,
                   std::string& why) {
    std::string bytes;
    if (!ReadWholeText(reader, bytesLeft, bytes)) {
        const std::string mebibytes = std::to_string(LongestMatchFileBytes / (1024 * 1024)) + " MiB";
        why = bytesLeft == LongestMatchFileBytes
                  ? "is longer than " + mebibytes + ", too long for a match file"
                  : "makes the files read longer than " + mebibytes + ", the most a match file and its imports may hold";
        return false;
    }
    bytesLeft -= bytes.size();
    if (!reader.validUtf8) {
        why = "is not UTF-8, as a YAML file must be";
        return false;
    }
    return ParseYaml(bytes, file.document, budget, why);
}

// What keeps a file from being a match file: a "matches" key that holds no
// list, or, in the file imported, neither matches nor imports; empty when none.
std::string ShapeProblem(const Yaml& yaml, bool imported) {
    const std::uint32_t root = yaml.document->root;
    if (!yaml.Is(root, YamlKind::Map)) {
        return imported && (root == NoNode || yaml.Is(root, YamlKind::Null))
                   ? std::string()
                   : "has no \"matches\" list, as an espanso match file has";
    }
    if (const DuplicateKey* duplicate = yaml.Duplicate(root)) return "is no match file: " + DuplicateReason(*duplicate);
    const std::uint32_t* matchesKey = yaml.Find(root, "matches");
    const std::uint32_t matches = matchesKey ? matchesKey[1] : NoNode;
    if (matchesKey && !yaml.Is(matches, YamlKind::Sequence)) {
        return "has a \"matches\" key that holds no list (line " + std::to_string(yaml.Line(*matchesKey)) + ")";
    }
    if (!imported && matches == NoNode && !yaml.Is(yaml.At(root, "imports"), YamlKind::Sequence)) {
        return "has no \"matches\" list, as an espanso match file has";
    }
    return std::string();
}

// Reads the file opened in `reader` and, depth first, each file it imports,
// once each; false with `why` (about the first file, or naming the import)
// when one of them cannot be read as a match file.
bool ReadMatchFiles(TextReader& reader, const std::string& linuxPath, std::vector<MatchFile>& files,
                    std::string& why) {
    std::size_t bytesLeft = LongestMatchFileBytes;
    ExpansionBudget budget{LongestMatchFileBytes, 2 * LongestMatchFileBytes};
    std::set<FileIdentity> read;
    struct stat status;
    if (fstat(fileno(reader.file), &status) == 0) read.insert({status.st_dev, status.st_ino});
    files.emplace_back();
    files[0].linuxPath = linuxPath;
    if (!ReadMatchFile(reader, bytesLeft, budget, files[0], why)) return false;
    why = ShapeProblem(Yaml{&files[0].document}, false);
    if (!why.empty()) return false;
    // Each file's imports are read right after it, in their order.
    std::vector<std::pair<std::size_t, std::size_t>> pending = {{0, 0}};  // file, next import
    while (!pending.empty()) {
        auto& [index, next] = pending.back();
        const Yaml yaml{&files[index].document};
        const std::uint32_t imports = yaml.At(yaml.document->root, "imports");
        if (!yaml.Is(imports, YamlKind::Sequence) || next >= yaml.Node(imports).count) {
            pending.pop_back();
            continue;
        }
        const std::uint32_t* first = yaml.Items(imports).first;
        const std::uint32_t item = first[next++];
        const std::size_t parent = index;
        const int line = yaml.Line(item);
        if (!yaml.Is(item, YamlKind::Scalar) || yaml.Text(item).empty()) {
            files[parent].notes.push_back({line, "an import that names no file is passed over", true});
            continue;
        }
        const std::string name(yaml.Text(item));
        const std::string path = JoinedPath(FolderOf(files[parent].linuxPath), name);
        // A pipe or a device would make the import wait, or read without end.
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            files[parent].notes.push_back(
                {line, "the imported \"" + path + "\" is no file of matches; it is passed over", true});
            continue;
        }
        TextReader imported;
        const TextFileStatus opened = OpenTextFile(Utf8ToUtf16(path).c_str(), imported);
        if (opened != TextFileStatus::Opened) {
            const std::string why = opened == TextFileStatus::NotText ? imported.notText : "cannot be opened";
            files[parent].notes.push_back(
                {line, "the imported file \"" + path + "\" " + why + "; its matches are not imported", true});
            continue;
        }
        if (fstat(fileno(imported.file), &status) == 0 && !read.insert({status.st_dev, status.st_ino}).second) {
            CloseTextFile(imported);
            files[parent].notes.push_back({line,
                                           "the file \"" + path +
                                               "\" is imported once already (a cycle of imports, or a second import "
                                               "of it): it is read once",
                                           false});
            continue;
        }
        MatchFile file;
        file.name = path;
        file.linuxPath = path;
        file.parent = parent;
        const bool parsed = ReadMatchFile(imported, bytesLeft, budget, file, why);
        CloseTextFile(imported);
        if (parsed) why = ShapeProblem(Yaml{&file.document}, true);
        if (!parsed || !why.empty()) {
            why = "imports \"" + path + "\" (line " + std::to_string(line) + "), which " + why;
            return false;
        }
        files.push_back(std::move(file));
        pending.push_back({files.size() - 1, 0});
    }
    return true;
}

// ---- Variables ----

// The value of a variable, or why none can be had without running espanso.
struct VariableValue {
    bool known = false;
    std::u16string text;
    std::string why;
    std::vector<std::string> notes;  // what the glossary leaves out of it
};

// Units an expansion may take before its line breaks are made the store's:
// a CR LF pair becomes one unit, so beyond this it is surely too long.
constexpr std::size_t MostRawExpansionUnits = 2 * ExpansionUnits + 2;

// The kinds of variables, and what keeps those of the rest out of the glossary.
constexpr struct {
    const char* type;
    const char* why;
} UnknownTextTypes[] = {
    {"shell", "the output of a shell command"},      {"script", "the output of a script"},
    {"clipboard", "what the clipboard holds"},       {"random", "one of several texts chosen at random"},
    {"choice", "a text the user chooses"},           {"form", "what the user types into a form"},
    {"match", "the text of another match"},
};

struct VariableDefinition {
    std::size_t file;
    std::uint32_t node;
};

using VariableMap = std::unordered_map<std::string, VariableDefinition>;

// The variables of a "vars" list by name; a later one of a name replaces an
// earlier. Keys given twice in one of them give `duplicate`.
VariableMap VariablesOf(const Yaml& yaml, std::size_t file, std::uint32_t vars, std::string& duplicate) {
    VariableMap variables;
    if (!yaml.Is(vars, YamlKind::Sequence)) return variables;
    const auto [first, last] = yaml.Items(vars);
    for (const std::uint32_t* var = first; var < last; ++var) {
        const std::uint32_t name = yaml.At(*var, "name");
        if (!yaml.Is(name, YamlKind::Scalar)) continue;
        variables[std::string(yaml.Text(name))] = {file, *var};
        if (duplicate.empty()) {
            if (const DuplicateKey* twice = yaml.Duplicate(*var)) duplicate = DuplicateReason(*twice);
            if (const DuplicateKey* twice = yaml.Duplicate(yaml.At(*var, "params"))) duplicate = DuplicateReason(*twice);
        }
    }
    return variables;
}

// Reads a match's text and its variables' values, all within one import.
struct Converter {
    Converter(std::vector<MatchFile>& matchFiles, ImportTally& importTally) : files(matchFiles), tally(importTally) {}

    std::vector<MatchFile>& files;
    ImportTally& tally;
    LocaleForms forms = CurrentLocaleForms();
    std::vector<VariableMap> globals;  // by file
    std::map<std::pair<std::size_t, std::string>, VariableValue> globalValues;  // evaluated so far

    const VariableMap* locals = nullptr;  // the match's own, while one is converted
    std::map<std::string, VariableValue> localValues;
    int depth = 0;  // variables being evaluated inside one another

    VariableValue Evaluate(const std::string& name, std::size_t file, bool globalOnly);
    VariableValue EvaluateDefinition(const std::string& name, const VariableDefinition& definition);
    bool Substitute(const std::u16string& text, std::size_t file, std::u16string& out, VariableValue& problem);
};

// The name inside "{{" and "}}": letters, digits and underscores, and a field
// after a dot; empty when what stands there is no variable.
std::string VariableName(const std::u16string& inside) {
    const std::size_t first = inside.find_first_not_of(u' ');
    if (first == std::u16string::npos) return std::string();
    const std::u16string name = inside.substr(first, inside.find_last_not_of(u' ') - first + 1);
    for (char16_t unit : name) {
        const bool allowed = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                             (unit >= u'0' && unit <= u'9') || unit == u'_' || unit == u'.';
        if (!allowed) return std::string();
    }
    return Utf16ToUtf8(name);
}

// Puts the values of the variables in place of their "{{name}}" in `text`.
// False, with the first variable that has no value in `problem`; the notes
// of every variable put in go to `problem` as well.
bool Converter::Substitute(const std::u16string& text, std::size_t file, std::u16string& out, VariableValue& problem) {
    out.clear();
    std::size_t at = 0;
    for (std::size_t open; (open = text.find(u"{{", at)) != std::u16string::npos;) {
        const std::size_t close = text.find(u"}}", open + 2);
        if (close == std::u16string::npos) break;
        const std::string name = VariableName(text.substr(open + 2, close - open - 2));
        out.append(text, at, open - at);
        at = close + 2;
        if (name.empty()) {
            out.append(text, open, close + 2 - open);
            continue;
        }
        const std::size_t dot = name.find('.');
        VariableValue value = Evaluate(name.substr(0, dot), file, false);
        if (value.known && dot != std::string::npos) {
            value = VariableValue();
            value.why = "the text names \"" + name + "\", a field of a variable that has none";
        }
        for (std::string& note : value.notes) problem.notes.push_back(std::move(note));
        if (!value.known) {
            problem.why = value.why;
            return false;
        }
        out += value.text;
        if (out.size() >= MostRawExpansionUnits) {
            out.resize(MostRawExpansionUnits);  // too long however the rest reads
            return true;
        }
    }
    out.append(text, at);
    if (out.size() > MostRawExpansionUnits) out.resize(MostRawExpansionUnits);
    return true;
}

VariableValue Converter::Evaluate(const std::string& name, std::size_t file, bool globalOnly) {
    if (!globalOnly && locals) {
        const auto local = locals->find(name);
        if (local != locals->end()) {
            const auto known = localValues.find(name);
            if (known != localValues.end()) return known->second;
            return localValues[name] = EvaluateDefinition(name, local->second);
        }
    }
    // A file's global variables serve its matches and those of the files it
    // imports; its own take the place of its importers'.
    for (std::size_t at = file;; at = files[at].parent) {
        const auto global = globals[at].find(name);
        if (global != globals[at].end()) {
            const auto key = std::make_pair(at, name);
            const auto known = globalValues.find(key);
            if (known != globalValues.end()) {
                VariableValue value = known->second;
                value.notes.clear();  // told with the first match that used it
                return value;
            }
            const VariableMap* matchLocals = locals;
            locals = nullptr;  // a global variable sees only global ones
            VariableValue value = EvaluateDefinition(name, global->second);
            locals = matchLocals;
            return globalValues[key] = value;
        }
        if (at == 0) break;
    }
    VariableValue missing;
    missing.why = "the text names the variable \"" + name + "\", which the file does not define";
    return missing;
}

VariableValue Converter::EvaluateDefinition(const std::string& name, const VariableDefinition& definition) {
    VariableValue value;
    const Yaml yaml{&files[definition.file].document};
    const std::string quotedName = "\"" + name + "\"";
    if (++depth > 32) {
        --depth;
        value.why = "the variable " + quotedName + " is made of itself, through other variables";
        return value;
    }
    const std::uint32_t typeNode = yaml.At(definition.node, "type");
    const std::string type(yaml.Is(typeNode, YamlKind::Scalar) ? yaml.Text(typeNode) : std::string_view());
    const std::uint32_t params = yaml.At(definition.node, "params");
    const std::uint32_t injectNode = yaml.At(definition.node, "inject_vars");
    const bool inject = !yaml.Is(injectNode, YamlKind::Scalar) || !yaml.Unset(injectNode);
    // A parameter's text, with the variables it names put in.
    const auto parameter = [&](const char* key, std::u16string& text) {
        const std::uint32_t node = yaml.At(params, key);
        if (!yaml.Is(node, YamlKind::Scalar)) return false;
        const std::u16string raw = Utf8ToUtf16(std::string(yaml.Text(node)));
        if (!inject) {
            text = raw;
            return true;
        }
        return Substitute(raw, definition.file, text, value);
    };
    if (type == "echo") {
        value.known = parameter("echo", value.text);
        if (!value.known && value.why.empty()) value.why = "the echo variable " + quotedName + " has no text to echo";
    } else if (type == "date") {
        std::u16string format;
        const std::uint32_t offset = yaml.At(params, "offset");
        const std::string offsetText(yaml.Is(offset, YamlKind::Scalar) ? yaml.Text(offset) : std::string_view("0"));
        std::string why;
        if (offsetText.find_first_not_of("+-0") != std::string::npos) {
            value.why = "the date variable " + quotedName + " is " + offsetText +
                        " seconds away from now, which no date macro types";
        } else if (!parameter("format", format)) {
            if (value.why.empty()) value.why = "the date variable " + quotedName + " has no format";
        } else if (!FormatAsMacros(format, forms, value.text, why)) {
            value.why = "the date variable " + quotedName + " has the format " + Quoted(format) +
                        ", which no date macro types: " + why;
        } else {
            value.known = true;
            for (const char* dropped : {"locale", "tz"}) {
                const std::uint32_t node = yaml.At(params, dropped);
                if (yaml.Unset(node)) continue;
                value.notes.push_back("the " + std::string(dropped) + " \"" + std::string(yaml.Text(node)) +
                                      "\" of the date variable " + quotedName +
                                      " is dropped: the date macros type the device's locale and time");
            }
        }
    } else if (type == "global") {
        value = Evaluate(name, definition.file, true);
    } else {
        value.why = "the variable " + quotedName + " is of type \"" + type + "\"";
        for (const auto& kind : UnknownTextTypes) {
            if (type == kind.type) {
                value.why += ", " + std::string(kind.why) + ", which only espanso can give as the match is typed";
            }
        }
        if (type.empty()) value.why = "the variable " + quotedName + " has no type";
    }
    --depth;
    return value;
}

// ---- Matches ----

// How each key of a match is taken.
enum class KeyUse { Read, NoText, Dropped };

constexpr struct {
    const char* key;
    KeyUse use;
    const char* why;  // Dropped: what the glossary does instead
} MatchKeys[] = {
    {"trigger", KeyUse::Read, nullptr},
    {"triggers", KeyUse::Read, nullptr},
    {"replace", KeyUse::Read, nullptr},
    {"vars", KeyUse::Read, nullptr},
    {"regex", KeyUse::NoText, nullptr},
    {"form", KeyUse::NoText, nullptr},
    {"form_fields", KeyUse::NoText, nullptr},
    {"image_path", KeyUse::NoText, nullptr},
    {"html", KeyUse::NoText, nullptr},
    {"markdown", KeyUse::NoText, nullptr},
    {"paragraph", KeyUse::Dropped, "it applies to Markdown and HTML, which are not imported"},
    {"word", KeyUse::Dropped, "the keyboard offers an expansion for the word being typed, whatever stands around it"},
    {"left_word", KeyUse::Dropped, "the keyboard offers an expansion for the word being typed, whatever stands around it"},
    {"right_word", KeyUse::Dropped, "the keyboard offers an expansion for the word being typed, whatever stands around it"},
    {"propagate_case", KeyUse::Dropped, "the keyboard types an expansion as it is stored (in capitals under Caps Lock)"},
    {"uppercase_style", KeyUse::Dropped, "the keyboard types an expansion as it is stored (in capitals under Caps Lock)"},
    {"force_clipboard", KeyUse::Dropped, "the keyboard types every expansion as keys"},
    {"force_mode", KeyUse::Dropped, "the keyboard types every expansion as keys"},
    {"label", KeyUse::Dropped, "the glossary keeps no description of an entry"},
    {"search_terms", KeyUse::Dropped, "the glossary keeps no description of an entry"},
    {"comment", KeyUse::Dropped, "the glossary keeps no description of an entry"},
};

// The cursor hint of a replace text: espanso leaves the cursor there.
constexpr char16_t CursorHint[] = u"$|$";

struct TriggerText {
    std::string_view text;
    int line;
};

// Imports the triggers of one match, or tells why it is skipped.
void ImportMatch(Converter& converter, std::size_t file, std::uint32_t node, int entry) {
    const Yaml yaml{&converter.files[file].document};
    ImportTally& tally = converter.tally;
    const std::string& fileName = converter.files[file].name;
    const int line = yaml.Line(node);
    if (!yaml.Is(node, YamlKind::Map)) {
        SkipEntry(tally, line, entry, "the entry is no match (a trigger and its replace text)", fileName);
        return;
    }
    if (const DuplicateKey* duplicate = yaml.Duplicate(node)) {
        SkipEntry(tally, line, entry, "the match is not read: " + DuplicateReason(*duplicate), fileName);
        return;
    }
    std::vector<TriggerText> triggers;
    std::vector<std::pair<int, std::string>> notes;
    bool noText = false;
    const auto [first, last] = yaml.Items(node);
    for (const std::uint32_t* item = first; last - item >= 2; item += 2) {
        const std::string key(yaml.Text(*item));
        const std::uint32_t value = item[1];
        if (key == "trigger" && yaml.Is(value, YamlKind::Scalar)) triggers.push_back({yaml.Text(value), yaml.Line(value)});
        if (key == "triggers" && yaml.Is(value, YamlKind::Sequence)) {
            const auto [from, to] = yaml.Items(value);
            for (const std::uint32_t* trigger = from; trigger < to; ++trigger) {
                if (yaml.Is(*trigger, YamlKind::Scalar)) {
                    triggers.push_back({yaml.Text(*trigger), yaml.Line(*trigger)});
                } else {
                    notes.push_back({yaml.Line(*trigger), "a trigger that is no text is passed over"});
                }
            }
        }
        const auto* known = std::find_if(std::begin(MatchKeys), std::end(MatchKeys),
                                         [&key](const auto& k) { return key == k.key; });
        if (known != std::end(MatchKeys) && known->use == KeyUse::NoText) noText = true;
        if (known != std::end(MatchKeys) && known->use != KeyUse::Dropped) continue;
        if (yaml.Unset(value)) continue;
        notes.push_back({yaml.Line(*item), known != std::end(MatchKeys)
                                               ? "\"" + key + "\" is dropped: " + known->why
                                               : "the key \"" + key + "\" is dropped: the glossary has no use for it"});
    }
    if (triggers.empty()) {
        SkipEntry(tally, line, entry,
                  yaml.At(node, "regex") != NoNode ? "the match has a regex trigger, which no short form can be"
                                                   : "the match has no trigger",
                  fileName);
        return;
    }
    const std::uint32_t replace = yaml.At(node, "replace");
    if (!yaml.Is(replace, YamlKind::Scalar)) {
        SkipEntry(tally, line, entry,
                  noText ? "the match has no replace text (forms, images, HTML and Markdown are not imported)"
                         : "the match has no replace text",
                  fileName);
        return;
    }
    std::string duplicate;
    const VariableMap locals = VariablesOf(yaml, file, yaml.At(node, "vars"), duplicate);
    if (!duplicate.empty()) {
        SkipEntry(tally, line, entry, "the match is not read: " + duplicate, fileName);
        return;
    }
    converter.locals = &locals;
    converter.localValues.clear();
    std::u16string text;
    VariableValue problem;
    const bool substituted = converter.Substitute(Utf8ToUtf16(std::string(yaml.Text(replace))), file, text, problem);
    converter.locals = nullptr;
    if (!substituted) {
        SkipEntry(tally, line, entry, problem.why, fileName);
        return;
    }
    const std::size_t hint = text.find(CursorHint);
    if (hint != std::u16string::npos) {
        text.erase(hint, std::char_traits<char16_t>::length(CursorHint));
        notes.push_back({yaml.Line(replace), "the cursor hint $|$ is dropped: the cursor ends after the expansion"});
    }
    bool imported = false;
    for (const TriggerText& trigger : triggers) {
        const std::u16string wide = Utf8ToUtf16(std::string(trigger.text));
        if (text.size() >= MostRawExpansionUnits) {
            SkipEntry(tally, trigger.line, entry,
                      "the expansion of " + Quoted(wide) + " is longer than " + std::to_string(ExpansionUnits) + " units",
                      fileName);
            continue;
        }
        imported = ImportForeignEntry(tally, trigger.line, entry, wide, text, fileName) || imported;
    }
    // What the entries left behind, once there are entries.
    if (!imported) return;
    for (const auto& [noteLine, reason] : notes) NoteEntry(tally, noteLine, entry, reason, fileName);
    std::set<std::string> told;
    for (const std::string& note : problem.notes) {
        if (told.insert(note).second) NoteEntry(tally, yaml.Line(replace), entry, note, fileName);
    }
}

constexpr const char* FileKeys[] = {"matches", "global_vars", "imports"};

void ImportMatchFile(Converter& converter, std::size_t file) {
    MatchFile& match = converter.files[file];
    const Yaml yaml{&match.document};
    ImportTally& tally = converter.tally;
    for (const MatchFile::Note& note : match.notes) {
        if (note.skipped) {
            SkipEntry(tally, note.line, 0, note.reason, match.name);
        } else {
            NoteEntry(tally, note.line, 0, note.reason, match.name);
        }
    }
    const std::uint32_t root = match.document.root;
    if (!yaml.Is(root, YamlKind::Map)) return;
    const auto [first, last] = yaml.Items(root);
    for (const std::uint32_t* item = first; last - item >= 2; item += 2) {
        const std::string_view key = yaml.Text(*item);
        if (std::find(std::begin(FileKeys), std::end(FileKeys), key) != std::end(FileKeys)) continue;
        NoteEntry(tally, yaml.Line(*item), 0,
                  "the key \"" + std::string(key) + "\" is dropped: a match file holds matches, global_vars and imports",
                  match.name);
    }
    const std::uint32_t matches = yaml.At(root, "matches");
    if (!yaml.Is(matches, YamlKind::Sequence)) return;
    const auto [from, to] = yaml.Items(matches);
    int entry = 0;
    for (const std::uint32_t* node = from; node < to; ++node) ImportMatch(converter, file, *node, ++entry);
}

}  // namespace

bool DateFormatAsMacros(const std::u16string& format, std::u16string& text, std::string& why) {
    return FormatAsMacros(format, CurrentLocaleForms(), text, why);
}

void ImportEspansoFile(TextReader& reader, const WCHAR* path, ImportTally& tally) {
    std::string linuxPath;
    if (!ResolveDevicePath(path, linuxPath)) linuxPath.clear();
    std::vector<MatchFile> files;
    std::string why;
    if (!ReadMatchFiles(reader, linuxPath, files, why)) {
        tally.refusal = why;
        return;
    }
    tally.heldText = true;
    Converter converter(files, tally);
    for (std::size_t file = 0; file < files.size(); ++file) {
        const Yaml yaml{&files[file].document};
        const std::uint32_t vars = yaml.At(files[file].document.root, "global_vars");
        std::string duplicate;
        converter.globals.push_back(VariablesOf(yaml, file, vars, duplicate));
        if (!duplicate.empty()) {
            tally.refusal = (file == 0 ? std::string() : "imports \"" + files[file].name + "\", which ") +
                            "is no match file: in its global variables " + duplicate;
            return;
        }
    }
    for (std::size_t file = 0; file < files.size(); ++file) ImportMatchFile(converter, file);
}
