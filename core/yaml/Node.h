#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvane::yaml {

// A position in the source text. Lines and columns are 1-based and count Unicode
// characters (a leading byte-order mark is not counted); the offset is in bytes from the
// start of the text, byte-order mark included.
struct Mark {
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t offset = 0;

    bool operator==(const Mark&) const = default;
};

enum class NodeKind : std::uint8_t { Scalar, Mapping, Sequence, Alias };

enum class ScalarStyle : std::uint8_t { Any, Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

enum class CollectionStyle : std::uint8_t { Any, Block, Flow };

class Node;

// One key/value pair of a mapping. `merged` is true for pairs that came from a merge key
// ("<<") rather than being written in the mapping itself.
struct Pair {
    const Node* key = nullptr;
    const Node* value = nullptr;
    bool merged = false;
};

// A node of a parsed (or built) YAML document. Nodes are immutable and owned by their
// `Document`; the pointers and views they hand out live as long as the document.
//
// Aliases stay alias nodes: `target()` is the anchored node they refer to, and
// `resolved()` follows an alias to that node (any other node resolves to itself).
class Node {
public:
    NodeKind kind() const { return kind_; }
    bool isScalar() const { return kind_ == NodeKind::Scalar; }
    bool isMapping() const { return kind_ == NodeKind::Mapping; }
    bool isSequence() const { return kind_ == NodeKind::Sequence; }
    bool isAlias() const { return kind_ == NodeKind::Alias; }

    // Where the node starts and ends in the source (end is exclusive); zero marks for built nodes.
    const Mark& start() const { return start_; }
    const Mark& end() const { return end_; }

    // The explicit tag as written, resolved to its full form ("!!str" gives
    // "tag:yaml.org,2002:str"); empty when the node has none.
    std::string_view tag() const { return labels_ != nullptr ? labels_->tag : std::string_view(); }
    // The anchor name (without "&"), empty when none. For an alias, the name it refers to.
    std::string_view anchor() const { return labels_ != nullptr ? labels_->anchor : std::string_view(); }

    // Scalars.
    std::string_view scalar() const { return kind_ == NodeKind::Scalar ? content_.text : std::string_view(); }
    ScalarStyle scalarStyle() const { return scalarStyle_; }
    // True for a plain scalar that YAML reads as null: "", "~", "null", "Null", "NULL"
    // (and any scalar tagged "!!null").
    bool isNullScalar() const;

    // Mappings: the pairs after merge keys were expanded (the merge key itself is not among
    // them; keys written in the mapping win over merged ones), in document order with the
    // merged pairs last.
    std::span<const Pair> pairs() const {
        return kind_ == NodeKind::Mapping ? content_.mapping.pairs : std::span<const Pair>();
    }
    // Mappings: the pairs exactly as written, merge keys included.
    std::span<const Pair> writtenPairs() const {
        return kind_ == NodeKind::Mapping ? content_.mapping.writtenPairs : std::span<const Pair>();
    }
    // Mappings: the value stored under the scalar key `key`, or nullptr.
    const Node* find(std::string_view key) const;

    // Sequences.
    std::span<const Node* const> items() const {
        return kind_ == NodeKind::Sequence ? content_.items : std::span<const Node* const>();
    }

    CollectionStyle collectionStyle() const { return collectionStyle_; }

    // Aliases.
    const Node* target() const { return kind_ == NodeKind::Alias ? content_.target : nullptr; }
    const Node& resolved() const { return kind_ == NodeKind::Alias ? *content_.target : *this; }

private:
    friend class Document;
    friend class DocumentBuilder;
    friend class Composer;

    // A tag or an anchor, which few nodes have: kept aside, so that the others need no room
    // for them.
    struct Labels {
        std::string_view tag;
        std::string_view anchor;
    };

    // What the node holds; the kind tells which member is in use. A document holds a node
    // per scalar, so every byte of a node counts several hundred thousand times on a large
    // deck.
    union Content {
        Content() : text() {}

        std::string_view text;  // Scalar
        struct {
            std::span<const Pair> pairs;
            std::span<const Pair> writtenPairs;
        } mapping;                           // Mapping
        std::span<const Node* const> items;  // Sequence
        const Node* target;                  // Alias
    };

    // Sets the kind, and the content that kind starts with (none).
    void setKind(NodeKind kind);

    NodeKind kind_ = NodeKind::Scalar;
    ScalarStyle scalarStyle_ = ScalarStyle::Plain;
    CollectionStyle collectionStyle_ = CollectionStyle::Any;
    Mark start_;
    Mark end_;
    const Labels* labels_ = nullptr;
    Content content_;
};

}  // namespace corvane::yaml
