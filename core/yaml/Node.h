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
    std::string_view tag() const { return tag_; }
    // The anchor name (without "&"), empty when none. For an alias, the name it refers to.
    std::string_view anchor() const { return anchor_; }

    // Scalars.
    std::string_view scalar() const { return text_; }
    ScalarStyle scalarStyle() const { return scalarStyle_; }
    // True for a plain scalar that YAML reads as null: "", "~", "null", "Null", "NULL"
    // (and any scalar tagged "!!null").
    bool isNullScalar() const;

    // Mappings: the pairs after merge keys were expanded (the merge key itself is not among
    // them; keys written in the mapping win over merged ones), in document order with the
    // merged pairs last.
    std::span<const Pair> pairs() const { return pairs_; }
    // Mappings: the pairs exactly as written, merge keys included.
    std::span<const Pair> writtenPairs() const { return writtenPairs_; }
    // Mappings: the value stored under the scalar key `key`, or nullptr.
    const Node* find(std::string_view key) const;

    // Sequences.
    std::span<const Node* const> items() const { return items_; }

    CollectionStyle collectionStyle() const { return collectionStyle_; }

    // Aliases.
    const Node* target() const { return target_; }
    const Node& resolved() const { return kind_ == NodeKind::Alias ? *target_ : *this; }

private:
    friend class Document;
    friend class DocumentBuilder;
    friend class Composer;

    NodeKind kind_ = NodeKind::Scalar;
    ScalarStyle scalarStyle_ = ScalarStyle::Plain;
    CollectionStyle collectionStyle_ = CollectionStyle::Any;
    Mark start_;
    Mark end_;
    std::string_view tag_;
    std::string_view anchor_;
    std::string_view text_;
    std::span<const Pair> pairs_;
    std::span<const Pair> writtenPairs_;
    std::span<const Node* const> items_;
    const Node* target_ = nullptr;
};

}  // namespace corvane::yaml
