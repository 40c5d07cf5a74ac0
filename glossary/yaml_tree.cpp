#include "glossary/yaml_tree.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <sstream>

namespace {

// Stops the parser with a reason of our own.
struct YamlRefusal {
    std::string why;
};

class TreeBuilder : public YAML::EventHandler {
public:
    TreeBuilder(YamlDocument& document, ExpansionBudget& budget) : document_(document), budget_(budget) {}

    void OnDocumentStart(const YAML::Mark&) override {
        if (++documents_ > 1) throw YamlRefusal{"holds more than one YAML document"};
    }
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Leaf(YamlKind::Null, mark, anchor, {}); }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor, const std::string& value) override {
        Leaf(YamlKind::Scalar, mark, anchor, value);
    }

    void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
        const auto refuse = [&mark](const char* why) {
            throw YamlRefusal{"is no YAML (line " + std::to_string(mark.line + 1) + "): " + why};
        };
        if (anchor >= anchors_.size() || anchors_[anchor] == NoNode) refuse("an alias names no anchor");
        const std::uint32_t id = anchors_[anchor];
        const YamlNode& node = document_.nodes[id];
        if (node.open) refuse("an alias stands inside the list or map it names, which would never end");
        Charge(node.expandedBytes, node.expandedNodes);
        Attach(id);
    }

    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override {
        Open(YamlKind::Sequence, mark, anchor);
    }
    void OnSequenceEnd() override { Close(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override {
        Open(YamlKind::Map, mark, anchor);
    }
    void OnMapEnd() override { Close(); }

private:
    struct OpenNode {
        std::uint32_t id;
        std::vector<std::uint32_t> items;
    };

    void Charge(std::uint64_t bytes, std::uint64_t nodes) {
        budget_.bytes += bytes;
        budget_.nodes += nodes;
        if (budget_.bytes > budget_.mostBytes) {
            throw YamlRefusal{"has aliases that repeat its text to more than " +
                              (budget_.mostBytes % (1024 * 1024) == 0
                                   ? std::to_string(budget_.mostBytes / (1024 * 1024)) + " MiB"
                                   : std::to_string(budget_.mostBytes) + " bytes")};
        }
        if (budget_.nodes > budget_.mostNodes) {
            throw YamlRefusal{"has aliases that repeat its lists and maps to more than " + std::to_string(budget_.mostNodes) +
                              " values"};
        }
    }

    std::uint32_t NewNode(YamlKind kind, const YAML::Mark& mark, YAML::anchor_t anchor) {
        const auto id = static_cast<std::uint32_t>(document_.nodes.size());
        YamlNode node;
        node.kind = kind;
        node.line = mark.is_null() ? 0 : mark.line + 1;
        document_.nodes.push_back(node);
        if (anchor != YAML::NullAnchor) {
            if (anchor >= anchors_.size()) anchors_.resize(anchor + 1, NoNode);
            anchors_[anchor] = id;
        }
        return id;
    }

    void Attach(std::uint32_t id) {
        if (stack_.empty()) {
            document_.root = id;
        } else {
            stack_.back().items.push_back(id);
        }
    }

    void Leaf(YamlKind kind, const YAML::Mark& mark, YAML::anchor_t anchor, const std::string& value) {
        Charge(value.size(), 1);
        const std::uint32_t id = NewNode(kind, mark, anchor);
        YamlNode& node = document_.nodes[id];
        node.first = static_cast<std::uint32_t>(document_.texts.size());
        node.count = static_cast<std::uint32_t>(value.size());
        node.expandedBytes = value.size();
        node.expandedNodes = 1;
        document_.texts += value;
        Attach(id);
    }

    void Open(YamlKind kind, const YAML::Mark& mark, YAML::anchor_t anchor) {
        Charge(0, 1);
        const std::uint32_t id = NewNode(kind, mark, anchor);
        document_.nodes[id].open = true;
        stack_.push_back({id, {}});
    }

    void Close() {
        OpenNode done = std::move(stack_.back());
        stack_.pop_back();
        YamlNode& node = document_.nodes[done.id];
        node.open = false;
        node.first = static_cast<std::uint32_t>(document_.links.size());
        node.count = static_cast<std::uint32_t>(done.items.size());
        node.expandedNodes = 1;
        for (std::uint32_t item : done.items) {
            node.expandedBytes += document_.nodes[item].expandedBytes;
            node.expandedNodes += document_.nodes[item].expandedNodes;
        }
        document_.links.insert(document_.links.end(), done.items.begin(), done.items.end());
        if (node.kind == YamlKind::Map) FindDuplicateKeys(done.id, done.items);
        Attach(done.id);
    }

    void FindDuplicateKeys(std::uint32_t map, const std::vector<std::uint32_t>& items) {
        std::unordered_map<std::string_view, int> lines;
        for (std::size_t i = 0; i < items.size(); i += 2) {
            const YamlNode& key = document_.nodes[items[i]];
            if (key.kind != YamlKind::Scalar) continue;
            const std::string_view text(document_.texts.data() + key.first, key.count);
            const auto [at, added] = lines.emplace(text, key.line);
            if (!added) document_.duplicates.emplace(map, DuplicateKey{std::string(text), at->second, key.line});
        }
    }

    YamlDocument& document_;
    ExpansionBudget& budget_;
    std::vector<OpenNode> stack_;
    std::vector<std::uint32_t> anchors_;  // by the parser's anchor number
    int documents_ = 0;
};

}  // namespace

bool ParseYaml(const std::string& bytes, YamlDocument& document, ExpansionBudget& budget, std::string& why) {
    try {
        std::istringstream in(bytes);
        YAML::Parser parser(in);
        TreeBuilder builder(document, budget);
        if (parser.HandleNextDocument(builder)) parser.HandleNextDocument(builder);
        return true;
    } catch (const YamlRefusal& refusal) {
        why = refusal.why;
    } catch (const YAML::DeepRecursion& error) {
        why = "nests its lists and maps too deep (" + std::to_string(error.depth()) + " levels)";
    } catch (const YAML::Exception& error) {
        why = "is no YAML";
        if (!error.mark.is_null()) why += " (line " + std::to_string(error.mark.line + 1) + ")";
        why += ": " + error.msg;
    }
    document = YamlDocument();
    return false;
}

