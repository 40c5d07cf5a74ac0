#include "glossary/espanso_glossary.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <map>

#include "platform/text.h"

namespace {

// A date or time format as a sequence of fields and literal text, written so
// that formats meaning the same compare equal: a field is \1 its name \2
// ("y" a full year, "yy" two digits, "M" a month without padding, "MM" with,
// "MMM" and "MMMM" its short and full name...), and every kind of space is one
// space.
constexpr char16_t FieldStart = u'\x01';
constexpr char16_t FieldEnd = u'\x02';

void AddField(std::u16string& out, const std::u16string& name) { out += FieldStart + name + FieldEnd; }

void AddLiteral(std::u16string& out, char16_t unit) {
    const bool space = unit == u' ' || unit == u'\u00A0' || unit == u'\u202F' || unit == u'\u2009' || unit == u'\u2007';
    out += space ? u' ' : unit;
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

std::u16string CanonicalOfIcuPattern(const std::u16string& pattern) {
    std::u16string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t unit = pattern[i];
        if (unit == u'\'') {
            // '' is a quote; '...' is literal text, in which '' is a quote too.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                AddLiteral(out, u'\'');
                i += 2;
                continue;
            }
            for (++i; i < pattern.size(); ++i) {
                if (pattern[i] != u'\'') {
                    AddLiteral(out, pattern[i]);
                } else if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                    AddLiteral(out, u'\'');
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
            AddField(out, IcuField(unit, static_cast<int>(end - i)));
            i = end;
            continue;
        }
        AddLiteral(out, unit);
        ++i;
    }
    return out;
}

// The strftime specifiers that name one ICU field: the field as it is
// written with zero padding and with none ('-'); null where ICU shows no such
// form.
struct StrftimeField {
    char16_t specifier;
    const char16_t* padded;
    const char16_t* unpadded;
};
constexpr StrftimeField StrftimeFields[] = {
    {u'Y', u"y", u"y"},       {u'y', u"yy", nullptr},   {u'm', u"MM", u"M"},     {u'd', u"dd", u"d"},
    {u'e', nullptr, u"d"},    {u'H', u"HH", u"H"},      {u'I', u"hh", u"h"},     {u'k', nullptr, u"H"},
    {u'l', nullptr, u"h"},    {u'M', u"mm", u"m"},      {u'S', u"ss", u"s"},     {u'b', u"MMM", u"MMM"},
    {u'h', u"MMM", u"MMM"},   {u'B', u"MMMM", u"MMMM"}, {u'a', u"EEE", u"EEE"},  {u'A', u"EEEE", u"EEEE"},
    {u'p', u"a", u"a"},
};

// The specifiers that stand for a run of others, and those that stand for one unit.
struct StrftimeShorthand {
    char16_t specifier;
    const char16_t* format;
};
constexpr StrftimeShorthand StrftimeComposites[] = {
    {u'D', u"%m/%d/%y"}, {u'x', u"%m/%d/%y"}, {u'F', u"%Y-%m-%d"}, {u'T', u"%H:%M:%S"},
    {u'X', u"%H:%M:%S"}, {u'R', u"%H:%M"},    {u'r', u"%I:%M:%S %p"},
};
constexpr StrftimeShorthand StrftimeLiterals[] = {{u'%', u"%"}, {u'n', u"\n"}, {u't', u"\t"}};

// A chrono (strftime) format in the same form; false for a specifier that no
// ICU pattern shows the same way (space padding, day of the year, zones...).
bool CanonicalOfStrftime(const std::u16string& format, std::u16string& out) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            AddLiteral(out, format[i]);
            continue;
        }
        if (++i >= format.size()) return false;
        char16_t padding = 0;  // '-' none, '0' zeros; '_' spaces, which ICU never gives
        if (format[i] == u'-' || format[i] == u'0' || format[i] == u'_') {
            padding = format[i];
            if (++i >= format.size()) return false;
        }
        if (padding == u'_') return false;
        const char16_t specifier = format[i];
        bool known = false;
        for (const StrftimeField& field : StrftimeFields) {
            if (field.specifier != specifier) continue;
            const char16_t* shown = padding == u'-' ? field.unpadded : field.padded;
            if (shown == nullptr) return false;
            AddField(out, shown);
            known = true;
        }
        for (const StrftimeShorthand& composite : StrftimeComposites) {
            if (composite.specifier != specifier) continue;
            if (!CanonicalOfStrftime(composite.format, out)) return false;
            known = true;
        }
        for (const StrftimeShorthand& literal : StrftimeLiterals) {
            if (literal.specifier != specifier) continue;
            AddLiteral(out, literal.format[0]);
            known = true;
        }
        if (!known) return false;
    }
    return true;
}

// The scalar under `key` of a map; false when there is none.
bool ScalarAt(const YAML::Node& map, const char* key, std::string& value) {
    const YAML::Node node = map[key];
    if (!node.IsDefined() || !node.IsScalar()) return false;
    value = node.Scalar();
    return true;
}

int LineOf(const YAML::Node& node) { return node.Mark().is_null() ? 0 : node.Mark().line + 1; }

// Adds the date variables of a "vars" list whose format a macro can type;
// a later variable of the same name takes the place of an earlier one.
void AddDateMacros(const YAML::Node& vars, std::map<std::u16string, std::u16string>& macros) {
    if (!vars.IsDefined() || !vars.IsSequence()) return;
    for (const YAML::Node& var : vars) {
        if (!var.IsMap()) continue;
        std::string name, type, format, offset;
        if (!ScalarAt(var, "name", name)) continue;
        const std::u16string key = Utf8ToUtf16(name);
        macros.erase(key);
        if (!ScalarAt(var, "type", type) || type != "date") continue;
        const YAML::Node params = var["params"];
        if (!params.IsDefined() || !params.IsMap() || !ScalarAt(params, "format", format)) continue;
        // A date some time away from today is no macro's.
        if (ScalarAt(params, "offset", offset) && offset != "0") continue;
        const std::u16string macro = MacroOfDateFormat(Utf8ToUtf16(format));
        if (!macro.empty()) macros[key] = macro;
    }
}

// Puts the macros in place of the "{{name}}" of their variables; every
// other variable stays as it is written.
std::u16string WithDateMacros(const std::u16string& text, const std::map<std::u16string, std::u16string>& macros) {
    std::u16string out;
    std::size_t at = 0;
    for (std::size_t open; (open = text.find(u"{{", at)) != std::u16string::npos;) {
        const std::size_t close = text.find(u"}}", open + 2);
        if (close == std::u16string::npos) break;
        std::u16string name = text.substr(open + 2, close - open - 2);
        const std::size_t first = name.find_first_not_of(u' ');
        name = first == std::u16string::npos ? std::u16string() : name.substr(first, name.find_last_not_of(u' ') - first + 1);
        const auto macro = macros.find(name);
        out += text.substr(at, open - at);
        out += macro != macros.end() ? macro->second : text.substr(open, close + 2 - open);
        at = close + 2;
    }
    return out + text.substr(at);
}

EspansoMatch MatchOf(const YAML::Node& node, int entry, const std::map<std::u16string, std::u16string>& globalMacros) {
    EspansoMatch match = {entry, LineOf(node), {}, {}, {}};
    if (!node.IsMap()) {
        match.problem = "the entry is no match (a trigger and its replace text)";
        return match;
    }
    std::string text;
    if (ScalarAt(node, "trigger", text)) match.triggers.push_back({Utf8ToUtf16(text), LineOf(node["trigger"])});
    const YAML::Node triggers = node["triggers"];
    if (triggers.IsDefined() && triggers.IsSequence()) {
        for (const YAML::Node& trigger : triggers) {
            if (trigger.IsScalar()) match.triggers.push_back({Utf8ToUtf16(trigger.Scalar()), LineOf(trigger)});
        }
    }
    if (match.triggers.empty()) {
        match.problem = node["regex"].IsDefined() ? "the match has a regex trigger, which no short form can be"
                                                  : "the match has no trigger";
        return match;
    }
    if (!ScalarAt(node, "replace", text)) {
        match.problem = "the match has no replace text (forms, images, HTML and Markdown are not imported)";
        return match;
    }
    std::map<std::u16string, std::u16string> macros = globalMacros;
    AddDateMacros(node["vars"], macros);
    match.text = WithDateMacros(Utf8ToUtf16(text), macros);
    return match;
}

}  // namespace

std::u16string MacroOfDateFormat(const std::u16string& format) {
    std::u16string wanted;
    if (!CanonicalOfStrftime(format, wanted)) return std::u16string();
    const struct {
        const char16_t* macro;
        std::u16string pattern;
    } forms[] = {
        {u"<shortdate>", DateFormatPattern(DATE_SHORTDATE)},
        {u"<longdate>", DateFormatPattern(DATE_LONGDATE)},
        {u"<shorttime>", TimeFormatPattern(TIME_NOSECONDS)},
        {u"<longtime>", TimeFormatPattern(0)},
    };
    for (const auto& form : forms) {
        if (!form.pattern.empty() && CanonicalOfIcuPattern(form.pattern) == wanted) return form.macro;
    }
    return std::u16string();
}

bool ReadEspansoFile(TextReader& reader, std::vector<EspansoMatch>& matches, std::string& why) {
    matches.clear();
    std::string bytes;
    if (!ReadWholeText(reader, LongestMatchFileBytes, bytes)) {
        why = "is longer than " + std::to_string(LongestMatchFileBytes / (1024 * 1024)) + " MiB, too long for a match file";
        return false;
    }
    if (!reader.validUtf8) {
        why = "is not UTF-8, as a YAML file must be";
        return false;
    }
    try {
        const YAML::Node root = YAML::Load(bytes);
        const YAML::Node list = root.IsMap() ? root["matches"] : YAML::Node(YAML::NodeType::Undefined);
        if (!list.IsDefined() || !(list.IsSequence() || list.IsNull())) {
            why = "has no \"matches\" list, as an espanso match file has";
            return false;
        }
        std::map<std::u16string, std::u16string> globalMacros;
        AddDateMacros(root["global_vars"], globalMacros);
        int entry = 0;
        for (const YAML::Node& node : list) matches.push_back(MatchOf(node, ++entry, globalMacros));
    } catch (const YAML::DeepRecursion& error) {
        why = "is no match file: its lists and maps nest too deep (" + std::to_string(error.depth()) + " levels)";
        matches.clear();
        return false;
    } catch (const YAML::Exception& error) {
        why = "is no YAML";
        if (!error.mark.is_null()) why += " (line " + std::to_string(error.mark.line + 1) + ")";
        why += ": " + error.msg;
        matches.clear();
        return false;
    }
    return true;
}

void ImportEspansoMatches(const std::vector<EspansoMatch>& matches, ImportTally& tally) {
    for (const EspansoMatch& match : matches) {
        if (!match.problem.empty()) {
            SkipEntry(tally, match.line, match.entry, match.problem);
            continue;
        }
        for (const EspansoTrigger& trigger : match.triggers) {
            ImportForeignEntry(tally, trigger.line, match.entry, trigger.text, match.text);
        }
    }
}
