#pragma once

#include "core/yaml/Node.h"

#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::yaml {

// Owns every node of one YAML document (parsed or built) in an arena, so a tree of any
// size is freed at once and nodes never move.
class Document {
public:
    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The root node; for an empty stream, an empty plain scalar.
    const Node& root() const { return *root_; }

    // Number of nodes reachable from the root when every alias is followed
    // (what a consumer walking the tree visits at most).
    std::size_t expandedSize() const { return expandedSize_; }

    // False when the text held no document at all (empty, or only comments and blank
    // lines); the root is then the empty plain scalar. A built document always has one.
    bool hasDocument() const { return hasDocument_; }

private:
    friend class DocumentBuilder;
    friend class Composer;

    // The text parsed, when its scalars point into it; declared first, so it outlives them.
    std::shared_ptr<const std::string> source_;
    std::pmr::monotonic_buffer_resource arena_;
    const Node* root_ = nullptr;
    std::size_t expandedSize_ = 1;
    bool hasDocument_ = false;
};

using DocumentPtr = std::shared_ptr<const Document>;

// A thread that frees a large document keeps its arena's blocks for the next document it
// parses, mapped and resident. A thread that frees documents other threads parsed (a worker
// that finishes with a parsed tree) calls this afterwards, so that the blocks go back to the
// system instead of waiting there for a parse that never comes.
void releaseKeptArenaBlocks();

// Builds a document node by node, for the emitter and for tests. Texts are copied into
// the document's arena. Children must be nodes made by the same builder.
class DocumentBuilder {
public:
    DocumentBuilder();

    const Node* scalar(std::string_view text, ScalarStyle style = ScalarStyle::Any, std::string_view tag = {});
    const Node* mapping(const std::vector<Pair>& pairs, CollectionStyle style = CollectionStyle::Any);
    const Node* sequence(const std::vector<const Node*>& items, CollectionStyle style = CollectionStyle::Any);

    // Finishes the document with `root` as its root node.
    DocumentPtr finish(const Node* root);

private:
    std::unique_ptr<Document> document_;
};

}  // namespace corvane::yaml
