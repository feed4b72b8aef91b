#include "core/yaml/Node.h"

#include "core/yaml/ScalarWords.h"

#include <type_traits>

namespace corvane::yaml {

// Documents free their nodes by dropping the arena; no destructor may be skipped.
static_assert(std::is_trivially_destructible_v<Node>);
static_assert(std::is_trivially_destructible_v<Pair>);
static_assert(std::is_trivially_copyable_v<Node>);
// A large deck's tree holds hundreds of thousands of nodes: keep them small.
static_assert(sizeof(Node) <= 96);

namespace {

constexpr std::string_view nullTag = "tag:yaml.org,2002:null";

}  // namespace

void Node::setKind(NodeKind kind) {
    kind_ = kind;
    switch (kind) {
        case NodeKind::Scalar: content_.text = {}; break;
        case NodeKind::Mapping: content_.mapping = {}; break;
        case NodeKind::Sequence: content_.items = {}; break;
        case NodeKind::Alias: content_.target = nullptr; break;
    }
}

bool Node::isNullScalar() const {
    if (kind_ != NodeKind::Scalar) return false;
    if (const std::string_view written = tag(); !written.empty()) return written == nullTag;
    return scalarStyle_ == ScalarStyle::Plain && ScalarWords::isNull(content_.text);
}

const Node* Node::find(std::string_view key) const {
    for (const Pair& pair : pairs()) {
        const Node& candidate = pair.key->resolved();
        if (candidate.isScalar() && candidate.scalar() == key) return pair.value;
    }
    return nullptr;
}

}  // namespace corvane::yaml
