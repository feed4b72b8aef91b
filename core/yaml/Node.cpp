/*
 * Builds nodes in raw blocks and fills in their content, then answers the two lookups that need
 * more than a field read. makeIn() comes first and leaves a node of its kind empty; the setters
 * then store a pointer and a 32-bit count without copying what is pointed to, so that storage must
 * outlive the node. The setters don't check the kind, which has to match the union member they
 * write.
 */
#include "core/yaml/Node.h"

#include "core/yaml/ScalarWords.h"

#include <limits>
#include <stdexcept>
#include <type_traits>

namespace corvane::yaml {

// Documents free their nodes by dropping the arena; no destructor may be skipped.
static_assert(std::is_trivially_destructible_v<Node>);
static_assert(std::is_trivially_destructible_v<Pair>);
// A large deck's tree holds hundreds of thousands of nodes: keep them small.
static_assert(sizeof(Node) <= 32);
static_assert(sizeof(Pair) <= 16);

namespace {

constexpr std::string_view nullTag = "tag:yaml.org,2002:null";

}  // namespace

Node* Node::makeIn(void* block, NodeKind kind, std::string_view tag, std::string_view anchor) {
    // The node goes right after its labels, so their size must keep it aligned.
    static_assert(sizeof(Labels) % alignof(Node) == 0);
    auto* place = static_cast<char*>(block);
    const bool labelled = !tag.empty() || !anchor.empty();
    if (labelled) {
        new (place) Labels{tag, anchor};
        place += sizeof(Labels);
    }
    auto* node = new (place) Node;
    node->labelled_ = labelled;
    node->setKind(kind);
    return node;
}

void Node::setKind(NodeKind kind) {
    kind_ = kind;
    switch (kind) {
        case NodeKind::Scalar: content_.text = nullptr; break;
        case NodeKind::Mapping: content_.pairs = nullptr; break;
        case NodeKind::Sequence: content_.items = nullptr; break;
        case NodeKind::Alias: content_.target = nullptr; break;
    }
    // With both cleared, a new mapping reads as empty and pairs() does not follow the null pointer
    // as `merged`.
    size_ = 0;
    merged_ = false;
}

namespace {

std::uint32_t narrowedSize(std::size_t size) {
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("a YAML node beyond 4 GiB");
    return static_cast<std::uint32_t>(size);
}

}  // namespace

void Node::setText(std::string_view text) {
    content_.text = text.data();
    size_ = narrowedSize(text.size());
}

void Node::setPairs(std::span<const Pair> pairs) {
    content_.pairs = pairs.data();
    size_ = narrowedSize(pairs.size());
    merged_ = false;
}

void Node::setMergedPairs(const MergedPairs& merged, std::size_t size) {
    content_.merged = &merged;
    size_ = narrowedSize(size);
    merged_ = true;
}

void Node::setItems(std::span<const Node* const> items) {
    content_.items = items.data();
    size_ = narrowedSize(items.size());
}

bool Node::isNullScalar() const {
    if (kind_ != NodeKind::Scalar) return false;
    // An explicit tag decides alone: "~" tagged as a string is not null, and a scalar tagged null
    // is, whatever its text.
    if (const std::string_view written = tag(); !written.empty()) return written == nullTag;
    return scalarStyle_ == ScalarStyle::Plain && ScalarWords::isNull(scalar());
}

const Node* Node::find(std::string_view key) const {
    for (const Pair& pair : pairs()) {
        // Keys written as aliases match by their target's text; the value is returned as stored,
        // possibly an alias itself.
        const Node& candidate = pair.key->resolved();
        if (candidate.isScalar() && candidate.scalar() == key) return pair.value;
    }
    return nullptr;
}

}  // namespace corvane::yaml
