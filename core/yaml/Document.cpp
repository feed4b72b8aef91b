/*
 * Builds YAML documents in memory. Texts and child lists are copied into the document's arena,
 * nodes are placed beside them and point at the copies, and finish() hands the whole over as one
 * shared document. Children have to be made before the mapping or sequence that lists them, since
 * a node takes them as pointers.
 */
#include "core/yaml/Document.h"

#include "core/yaml/internal/ArenaMemory.h"

#include <cstring>
#include <new>

namespace corvane::yaml {

namespace {

// The root of a document that holds none: an empty plain scalar without position.
const Node emptyRoot{};

constexpr std::string_view shorthandPrefix = "!!";
constexpr std::string_view coreTagPrefix = "tag:yaml.org,2002:";

// Empty text takes no arena bytes and comes back as a view with null data. A copy carries no
// closing NUL.
std::string_view copyText(std::pmr::memory_resource& arena, std::string_view text) {
    if (text.empty()) return {};
    auto* copy = static_cast<char*>(arena.allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}

template <typename T>
std::span<const T> copyArray(std::pmr::memory_resource& arena, const std::vector<T>& values) {
    if (values.empty()) return {};
    // The arena gives its memory back without running destructors, so T has to be a type that
    // needs none.
    auto* copy = static_cast<T*>(arena.allocate(values.size() * sizeof(T), alignof(T)));
    std::uninitialized_copy(values.begin(), values.end(), copy);
    return {copy, values.size()};
}

// Nodes reachable from `root`, aliases followed. Built trees hold no aliases, so this is
// their node count.
std::size_t countNodes(const Node& root) {
    std::size_t count = 0;
    // An explicit stack instead of recursion, so deep nesting cannot exhaust the call stack. A
    // sequence that lists one scalar twice counts as 3.
    std::vector<const Node*> pending{&root};
    while (!pending.empty()) {
        const Node& node = pending.back()->resolved();
        pending.pop_back();
        ++count;
        for (const Pair& pair : node.writtenPairs()) {
            pending.push_back(pair.key);
            pending.push_back(pair.value);
        }
        for (const Node* item : node.items()) pending.push_back(item);
    }
    return count;
}

}  // namespace

void releaseKeptArenaBlocks() { ArenaMemory::releaseThreadBlocks(); }

Document::Document() : arena_(&ArenaMemory::instance()), root_(&emptyRoot) {}

DocumentBuilder::DocumentBuilder() : document_(std::make_unique<Document>()) {}

const Node* DocumentBuilder::scalar(std::string_view text, ScalarStyle style, std::string_view tag) {
    auto& arena = document_->arena_;
    std::string_view fullTag = tag;
    std::string expanded;
    // "!!str" becomes "tag:yaml.org,2002:str". `expanded` has to live until copyText below,
    // because `fullTag` points into it.
    if (tag.starts_with(shorthandPrefix)) {
        expanded = std::string(coreTagPrefix) + std::string(tag.substr(shorthandPrefix.size()));
        fullTag = expanded;
    }
    const std::string_view kept = copyText(arena, fullTag);
    auto* node =
        Node::makeIn(arena.allocate(Node::footprint(!kept.empty()), alignof(Node)), NodeKind::Scalar, kept, {});
    node->scalarStyle_ = style;
    node->setText(copyText(arena, text));
    return node;
}

const Node* DocumentBuilder::mapping(const std::vector<Pair>& pairs, CollectionStyle style) {
    auto& arena = document_->arena_;
    auto* node = new (arena.allocate(sizeof(Node), alignof(Node))) Node{};
    node->setKind(NodeKind::Mapping);
    node->collectionStyle_ = style;
    node->setPairs(copyArray(arena, pairs));
    return node;
}

const Node* DocumentBuilder::sequence(const std::vector<const Node*>& items, CollectionStyle style) {
    auto& arena = document_->arena_;
    auto* node = new (arena.allocate(sizeof(Node), alignof(Node))) Node{};
    node->setKind(NodeKind::Sequence);
    node->collectionStyle_ = style;
    node->setItems(copyArray(arena, items));
    return node;
}

DocumentPtr DocumentBuilder::finish(const Node* root) {
    // A null root gives the shared empty scalar, and the result still counts as holding a
    // document.
    document_->root_ = root != nullptr ? root : &emptyRoot;
    document_->expandedSize_ = countNodes(*document_->root_);
    document_->hasDocument_ = true;
    DocumentPtr finished = std::move(document_);
    // A fresh document keeps the builder usable. Nodes made earlier belong to `finished` and must
    // not go into the next tree.
    document_ = std::make_unique<Document>();
    return finished;
}

}  // namespace corvane::yaml
