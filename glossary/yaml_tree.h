// YAML documents as compact trees: the parser's events build them directly,
// a node a few numbers and its scalar one stretch of a shared text, so that a
// file of a million scalars takes tens of megabytes rather than a gigabyte.
// An alias is its anchor's node again; what it repeats is counted as it is
// met, so that a document whose aliases expand beyond the bounds is refused
// before anything reads it.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

enum class YamlKind : std::uint8_t { Null, Scalar, Sequence, Map };

constexpr std::uint32_t NoNode = std::numeric_limits<std::uint32_t>::max();

struct YamlNode {
    YamlKind kind = YamlKind::Null;
    bool open = false;        // a list or map whose end has not come yet
    int line = 0;             // 1-based
    std::uint32_t first = 0;  // scalar: where its text starts in `texts`; list or map: its first link
    std::uint32_t count = 0;  // scalar: its bytes; list: its items; map: its keys and values, one after the other
    std::uint64_t expandedBytes = 0;  // of its scalars, an alias's counted each time
    std::uint64_t expandedNodes = 0;
};

// A key given twice in one map.
struct DuplicateKey {
    std::string key;
    int firstLine;
    int secondLine;
};

struct YamlDocument {
    std::vector<YamlNode> nodes;
    std::vector<std::uint32_t> links;  // the items of lists and maps, each one's in a row
    std::string texts;
    std::uint32_t root = NoNode;
    std::unordered_map<std::uint32_t, DuplicateKey> duplicates;  // the first of each map, by the map's node
};

// How much the documents read so far expand to, aliases repeated, and the
// most they may: for files of at most N bytes, N bytes of scalars and 2N
// nodes bound only their aliases, as a scalar's text takes no more than its
// bytes in a file, and a node at least a byte or two.
struct ExpansionBudget {
    std::uint64_t mostBytes;
    std::uint64_t mostNodes;
    std::uint64_t bytes = 0;
    std::uint64_t nodes = 0;
};

// Parses `bytes` into `document`, charging what it expands to to `budget`;
// false with `why` for the user ("is no YAML (line 3): ...") when they are no
// YAML, hold more than one document, or expand beyond the budget's bounds.
bool ParseYaml(const std::string& bytes, YamlDocument& document, ExpansionBudget& budget, std::string& why);

// A view of one document's nodes.
struct Yaml {
    const YamlDocument* document;

    const YamlNode& Node(std::uint32_t id) const { return document->nodes[id]; }
    bool Is(std::uint32_t id, YamlKind kind) const { return id != NoNode && Node(id).kind == kind; }
    int Line(std::uint32_t id) const { return id == NoNode ? 0 : Node(id).line; }
    std::string_view Text(std::uint32_t id) const {
        const YamlNode& node = Node(id);
        return node.kind == YamlKind::Scalar ? std::string_view(document->texts.data() + node.first, node.count)
                                             : std::string_view();
    }
    // The items of a list, or a map's keys and values in turn.
    std::pair<const std::uint32_t*, const std::uint32_t*> Items(std::uint32_t id) const {
        const YamlNode& node = Node(id);
        if (node.kind != YamlKind::Sequence && node.kind != YamlKind::Map) return {nullptr, nullptr};
        const std::uint32_t* first = document->links.data() + node.first;
        return {first, first + node.count};
    }
    // Where `key` stands in a map (at it, the key; after it, its value); null when it does not.
    const std::uint32_t* Find(std::uint32_t map, std::string_view key) const {
        if (!Is(map, YamlKind::Map)) return nullptr;
        const auto [first, last] = Items(map);
        for (const std::uint32_t* item = first; last - item >= 2; item += 2) {
            if (Is(*item, YamlKind::Scalar) && Text(*item) == key) return item;
        }
        return nullptr;
    }
    // The value under `key` in a map; NoNode when there is none.
    std::uint32_t At(std::uint32_t map, std::string_view key) const {
        const std::uint32_t* found = Find(map, key);
        return found ? found[1] : NoNode;
    }
    // A key given twice in the map, if any.
    const DuplicateKey* Duplicate(std::uint32_t map) const {
        const auto found = document->duplicates.find(map);
        return found == document->duplicates.end() ? nullptr : &found->second;
    }
    // A value that leaves a setting as espanso's default: nothing, or false.
    bool Unset(std::uint32_t id) const {
        if (id == NoNode || Is(id, YamlKind::Null)) return true;
        const std::string_view text = Text(id);
        return Is(id, YamlKind::Scalar) && (text == "false" || text == "False" || text == "FALSE");
    }
};

