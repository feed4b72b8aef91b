#include "core/yaml/Node.h"

#include "core/yaml/ScalarWords.h"

#include <type_traits>

namespace corvane::yaml {

// Documents free their nodes by dropping the arena; no destructor may be skipped.
static_assert(std::is_trivially_destructible_v<Node>);
static_assert(std::is_trivially_destructible_v<Pair>);

namespace {

constexpr std::string_view nullTag = "tag:yaml.org,2002:null";

}  // namespace

bool Node::isNullScalar() const {
    if (kind_ != NodeKind::Scalar) return false;
    if (!tag_.empty()) return tag_ == nullTag;
    return scalarStyle_ == ScalarStyle::Plain && ScalarWords::isNull(text_);
}

const Node* Node::find(std::string_view key) const {
    for (const Pair& pair : pairs_) {
        const Node& candidate = pair.key->resolved();
        if (candidate.isScalar() && candidate.scalar() == key) return pair.value;
    }
    return nullptr;
}

}  // namespace corvane::yaml
