#pragma once

#include "core/yaml/Document.h"
#include "core/yaml/Parser.h"
#include "core/yaml/YAMLError.h"
#include "core/yaml/internal/MarkConverter.h"

#include <yaml.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::yaml {

// Builds the node tree of one document from libyaml's parse events. Aliases stay alias
// nodes; merge keys are expanded; a second document, repeated keys, unknown or recursive
// aliases, nesting beyond the limit and alias expansion beyond the limit are refused.
// The tree is built with an explicit stack, so no input can exhaust the call stack.
class Composer {
public:
    Composer(std::string_view text, const ParseLimits& limits);
    // The document keeps `text`, and its scalars point into it where they can.
    Composer(std::shared_ptr<const std::string> text, const ParseLimits& limits);
    ~Composer();
    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    // Runs once: parses the whole stream into a document.
    std::expected<DocumentPtr, YAMLError> compose();

private:
    // A mapping or sequence whose end event has not arrived yet.
    struct Frame {
        Node* node;
        std::size_t firstChild;       // index of its first child in children_
        std::size_t expandedBefore;   // expanded_ before this node was counted
        std::size_t textBefore;       // text_ before this node's first scalar
        std::string_view anchor;      // empty when not anchored
        std::uint64_t digest = 0;     // running structural digest (when hashing)
        std::uint64_t keyDigest = 0;  // digest of the key whose value is awaited
        bool isKey = false;           // the node is a key of the enclosing mapping
        bool hashing = false;         // the node's structure must be known for key comparison
        bool hasMergeKey = false;
    };

    struct Anchor {
        const Node* node;
        std::size_t expandedSize;
        std::size_t textSize;  // bytes of scalar text under the node, aliases followed
        bool complete;
    };

    bool handle(const yaml_event_t& event);
    bool onDocumentStart(const yaml_event_t& event);
    bool onScalar(const yaml_event_t& event);
    bool onAlias(const yaml_event_t& event);
    bool onCollectionStart(const yaml_event_t& event, NodeKind kind);
    bool onSequenceEnd(const yaml_event_t& event);
    bool onMappingEnd(const yaml_event_t& event);

    // Hands a finished node to the collection that holds it, or makes it the root.
    void attach(const Node* node, std::uint64_t collectionDigest);
    Frame popFrame(const yaml_event_t& endEvent);
    void finishAnchor(const Frame& frame);
    // Adds nodes to the expanded size; false once it is beyond the limit.
    bool count(std::size_t nodes, const yaml_mark_t& where) {
        expanded_ += nodes;
        return expanded_ <= limits_.maxExpandedNodes || refuseExpansion(where);
    }
    bool refuseExpansion(const yaml_mark_t& where);
    // Adds the text an alias repeats; false once the repeated text is beyond its limit.
    bool countRepeatedText(std::size_t bytes, const yaml_mark_t& where);
    void addToDigest(Frame& parent, const Node& node, bool isKey, std::uint64_t collectionDigest) const;

    bool checkDuplicateKeys(std::span<const Pair> pairs);
    bool expandMerges(Node& mapping);
    bool collectMergeSources(const Node& value, std::vector<const Node*>& sources);

    bool sameKey(const Node& a, const Node& b) const;
    std::uint64_t keyHash(const Node& key) const;
    std::uint64_t digestOf(const Node& node) const;

    // A node with its tag and anchor (either may be empty; both kept in the arena).
    Node* newNode(NodeKind kind, const yaml_event_t& event, std::string_view tag = {}, std::string_view anchor = {});
    // The scalar's text: where the source holds it as it is, there; otherwise copied.
    std::string_view scalarText(const Node& node, const yaml_event_t& event);
    std::string_view copyText(const unsigned char* text, std::size_t length);
    std::string_view copyText(const unsigned char* text);
    void* allocate(std::size_t size, std::size_t alignment);
    void* allocateChunk(std::size_t size, std::size_t alignment);

    bool fail(YAMLError::Kind kind, std::string problem, const Mark& where);
    YAMLError libyamlError() const;

    ParseLimits limits_;
    MarkConverter marks_;
    yaml_parser_t parser_;
    std::shared_ptr<Document> document_;
    std::optional<YAMLError> error_;
    // The text the document keeps, which scalars may point into; empty when it keeps none.
    std::string_view kept_;

    std::vector<Frame> frames_;
    std::vector<const Node*> children_;
    std::unordered_map<std::string_view, Anchor> anchors_;
    // Structural digests of the collections that are keys or anchored.
    std::unordered_map<const Node*, std::uint64_t> digests_;
    std::size_t expanded_ = 0;
    // Bytes of scalar text met so far with aliases followed, and of those the bytes that
    // aliases repeated, with the most the document may repeat.
    std::size_t text_ = 0;
    std::size_t repeatedText_ = 0;
    std::size_t maxRepeatedText_;
    bool sawDocument_ = false;

    // Bump allocation inside the document's arena.
    char* cursor_ = nullptr;
    char* chunkEnd_ = nullptr;
    std::size_t nextChunkSize_ = 0;
};

}  // namespace corvane::yaml
