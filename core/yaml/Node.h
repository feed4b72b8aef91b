#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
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

// One key/value pair of a mapping. Pairs that came from a merge key ("<<") are the nodes of
// the mapping they were merged from.
struct Pair {
    const Node* key = nullptr;
    const Node* value = nullptr;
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

    // Where the node starts in the source; a zero mark for built nodes.
    Mark start() const { return start_.mark(); }
    // The byte offset in the source where the node ends (exclusive); zero for built nodes. Only
    // the start keeps its line and column: nothing reads them at the end, and a tree holds a node
    // per scalar.
    std::size_t endOffset() const { return endOffset_; }

    // The explicit tag as written, resolved to its full form ("!!str" gives
    // "tag:yaml.org,2002:str"); empty when the node has none.
    std::string_view tag() const { return labelled_ ? labels().tag : std::string_view(); }
    // The anchor name (without "&"), empty when none. For an alias, the name it refers to.
    std::string_view anchor() const { return labelled_ ? labels().anchor : std::string_view(); }

    // Scalars.
    std::string_view scalar() const {
        return kind_ == NodeKind::Scalar ? std::string_view(content_.text, size_) : std::string_view();
    }
    ScalarStyle scalarStyle() const { return scalarStyle_; }
    // True for a plain scalar that YAML reads as null: "", "~", "null", "Null", "NULL"
    // (and any scalar tagged "!!null").
    bool isNullScalar() const;

    // Mappings: the pairs after merge keys were expanded (the merge key itself is not among
    // them; keys written in the mapping win over merged ones), in document order with the
    // merged pairs last.
    std::span<const Pair> pairs() const {
        if (kind_ != NodeKind::Mapping) return {};
        return {merged_ ? content_.merged->pairs : content_.pairs, size_};
    }
    // Mappings: the pairs exactly as written, merge keys included.
    std::span<const Pair> writtenPairs() const {
        if (kind_ != NodeKind::Mapping) return {};
        if (merged_) return {content_.merged->writtenPairs, content_.merged->writtenSize};
        return {content_.pairs, size_};
    }
    // Mappings: the value stored under the scalar key `key`, or nullptr.
    const Node* find(std::string_view key) const;

    // Sequences.
    std::span<const Node* const> items() const {
        return kind_ == NodeKind::Sequence ? std::span<const Node* const>(content_.items, size_)
                                           : std::span<const Node* const>();
    }

    CollectionStyle collectionStyle() const { return collectionStyle_; }

    // Aliases.
    const Node* target() const { return kind_ == NodeKind::Alias ? content_.target : nullptr; }
    const Node& resolved() const { return kind_ == NodeKind::Alias ? *content_.target : *this; }

    Node() = default;
    // A node may keep its labels in front of it (see Labels): it stays where it was made.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

private:
    friend class Document;
    friend class DocumentBuilder;
    friend class Composer;

    // A tag or an anchor, which few nodes have: kept right in front of the node that has
    // them (made in one block with it), so that the others need no room for them.
    struct Labels {
        std::string_view tag;
        std::string_view anchor;
    };

    // The pairs of a mapping that had merge keys: as written, and with the merges expanded
    // (the node's size counts these).
    struct MergedPairs {
        const Pair* pairs;
        const Pair* writtenPairs;
        std::size_t writtenSize;
    };

    // The bytes a node takes in its arena, with its labels when it has any.
    static std::size_t footprint(bool labelled) { return sizeof(Node) + (labelled ? sizeof(Labels) : 0); }
    // Makes a node of `kind` in `block` (footprint() bytes, aligned for a node), its labels in
    // front of it when it has any.
    static Node* makeIn(void* block, NodeKind kind, std::string_view tag, std::string_view anchor);

    const Labels& labels() const {
        return *std::launder(reinterpret_cast<const Labels*>(reinterpret_cast<const char*>(this) - sizeof(Labels)));
    }

    // A mark as a node keeps it, in 32 bits a field: documents are shorter than 4 GiB (the
    // parser refuses longer texts).
    struct CompactMark {
        std::uint32_t line = 0;
        std::uint32_t column = 0;
        std::uint32_t offset = 0;

        static CompactMark of(const Mark& mark) {
            return {static_cast<std::uint32_t>(mark.line), static_cast<std::uint32_t>(mark.column),
                    static_cast<std::uint32_t>(mark.offset)};
        }
        Mark mark() const { return {line, column, offset}; }
    };

    // What the node holds; the kind tells which member is in use, and `size_` how many bytes or
    // elements it points to (for a mapping, its pairs after merging). A
    // document holds a node per scalar, so every byte of a node counts several hundred
    // thousand times on a large deck.
    union Content {
        Content() : text(nullptr) {}

        const char* text;           // Scalar
        const Pair* pairs;          // Mapping without merge keys: as written and expanded alike
        const MergedPairs* merged;  // Mapping with merge keys
        const Node* const* items;   // Sequence
        const Node* target;         // Alias
    };

    // Sets the kind, and the content that kind starts with (none).
    void setKind(NodeKind kind);
    void setText(std::string_view text);
    // A mapping's pairs, as written and after merging alike.
    void setPairs(std::span<const Pair> pairs);
    // A mapping's pairs after merging, and as written; `merged` lives as long as the node.
    void setMergedPairs(const MergedPairs& merged, std::size_t size);
    void setItems(std::span<const Node* const> items);
    void setStart(const Mark& mark) { start_ = CompactMark::of(mark); }
    void setEndOffset(std::size_t offset) { endOffset_ = static_cast<std::uint32_t>(offset); }

    NodeKind kind_ = NodeKind::Scalar;
    ScalarStyle scalarStyle_ = ScalarStyle::Plain;
    CollectionStyle collectionStyle_ = CollectionStyle::Any;
    bool labelled_ : 1 = false;  // its Labels are in front of it
    bool merged_ : 1 = false;    // a mapping whose content is `merged`
    CompactMark start_;
    std::uint32_t endOffset_ = 0;
    std::uint32_t size_ = 0;
    Content content_;
};

}  // namespace corvane::yaml
