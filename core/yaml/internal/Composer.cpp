/*
 * Turns a stream of libyaml events into a node tree whose nodes, pairs and copied text are carved
 * from the document's arena. compose pulls events one at a time and handle sends them to the on...
 * methods. Open collections wait on frames_, while their finished children pile up on the shared
 * children_ stack until the end event copies them into the arena. Attaching a finished node also
 * feeds the digests that let whole collections be compared as mapping keys. A method that refuses
 * the input stores the reason in error_ and returns false, which ends the run.
 */
#include "core/yaml/internal/Composer.h"

#include "core/yaml/MergeKey.h"
#include "core/yaml/internal/ArenaMemory.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_set>

namespace corvane::yaml {

namespace {

// With these limits chunks grow 16, 32, 64, 128, 256 and 512 KiB, then jump to 2 MiB and go on to
// 4, 8 and 16 MiB, where they stay.
constexpr std::size_t firstChunkSize = 16 * 1024;
constexpr std::size_t largestSmallChunkSize = 512 * 1024;
constexpr std::size_t largestChunkUnits = 8;
// Room for the arena's own bookkeeping, so that a large chunk fits whole mapped units.
constexpr std::size_t arenaOverhead = 4096;
// Mappings with more pairs than this compare their keys through a hash set.
constexpr std::size_t linearKeySearchLimit = 16;

// Every step can be undone (a xor with a shifted copy, a product with an odd number), so two
// different inputs never give the same result. Zero maps to zero, which is one reason the callers
// add a seed.
std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    value ^= value >> 31;
    return value;
}

// Separate seeds keep the kinds apart: an empty sequence and an empty mapping both finish with a
// running digest and a size of zero, and differ by the seed alone.
constexpr std::uint64_t scalarSeed = 0x5ca1a7ULL;
constexpr std::uint64_t sequenceSeed = 0x5e9ce5ULL;
constexpr std::uint64_t mappingSeed = 0x3a991e5ULL;

std::uint64_t scalarDigest(std::string_view text) { return mix(std::hash<std::string_view>{}(text) ^ scalarSeed); }

// The running value is mixed again after each item, so order counts: [a, b] and [b, a] get
// different inputs at the second step.
std::uint64_t addItemDigest(std::uint64_t running, std::uint64_t item) { return mix(running + item + sequenceSeed); }

// Pairs are summed, so the digest of a mapping does not depend on its key order.
std::uint64_t addPairDigest(std::uint64_t running, std::uint64_t key, std::uint64_t value) {
    // The key is mixed once more before it meets the value. A bare xor would be symmetric, giving
    // {a: b} and {b: a} the same digest, and would turn {a: a} into zero for any a.
    return running + mix(mix(key) ^ value);
}

std::uint64_t finishDigest(std::uint64_t running, std::size_t size, std::uint64_t seed) {
    return mix(running ^ seed ^ (static_cast<std::uint64_t>(size) << 32));
}

ScalarStyle scalarStyle(yaml_scalar_style_t style) {
    switch (style) {
        case YAML_PLAIN_SCALAR_STYLE: return ScalarStyle::Plain;
        case YAML_SINGLE_QUOTED_SCALAR_STYLE: return ScalarStyle::SingleQuoted;
        case YAML_DOUBLE_QUOTED_SCALAR_STYLE: return ScalarStyle::DoubleQuoted;
        case YAML_LITERAL_SCALAR_STYLE: return ScalarStyle::Literal;
        case YAML_FOLDED_SCALAR_STYLE: return ScalarStyle::Folded;
        case YAML_ANY_SCALAR_STYLE: break;
    }
    return ScalarStyle::Any;
}

// Sequence and mapping styles are separate enums in libyaml, so both come in as plain integers,
// along with the two values that mean block and flow for that kind.
CollectionStyle collectionStyle(int style, int blockStyle, int flowStyle) {
    if (style == blockStyle) return CollectionStyle::Block;
    if (style == flowStyle) return CollectionStyle::Flow;
    return CollectionStyle::Any;
}

const char* kindName(const Node& node) {
    switch (node.kind()) {
        case NodeKind::Scalar: return "a scalar";
        case NodeKind::Mapping: return "a mapping";
        case NodeKind::Sequence: return "a sequence";
        case NodeKind::Alias: return "an alias";
    }
    return "a node";
}

// A libyaml event owns its strings, and this frees them on every way out of the loop body, early
// returns and exceptions included. Whatever the tree or the anchor table keeps must therefore be
// copied before the handler returns.
class EventGuard {
public:
    explicit EventGuard(yaml_event_t& event) : event_(event) {}
    ~EventGuard() { yaml_event_delete(&event_); }
    EventGuard(const EventGuard&) = delete;
    EventGuard& operator=(const EventGuard&) = delete;

private:
    yaml_event_t& event_;
};

}  // namespace

// The allowance for repeated text grows with the input between a floor and a cap. With a floor of
// 1000, a cap of 5000 and 10 per input byte, 50 bytes of input allow 1000, 300 bytes allow 3000
// and 10000 bytes allow 5000.
Composer::Composer(std::string_view text, const ParseLimits& limits)
    : limits_(limits),
      marks_(text),
      document_(std::make_shared<Document>()),
      maxRepeatedText_(std::min(limits.maxRepeatedText,
                                std::max(limits.minRepeatedText, text.size() * limits.repeatedTextPerInputByte))) {
    yaml_parser_initialize(&parser_);
    const std::string_view body = text.substr(marks_.byteOrderMarkLength());
    // libyaml keeps a pointer to these bytes and does not copy them, so the text must stay alive
    // and unchanged until compose has returned.
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    // The byte-order mark is skipped above. Naming the encoding makes libyaml read UTF-8
    // only, so a UTF-16 byte-order mark is a reading error rather than a change of encoding
    // that the byte offsets of the marks would not follow.
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
    frames_.reserve(64);
    children_.reserve(256);
}

// The pointer must not be null, as it is dereferenced at once. Moving it into the document leaves
// the string where it is, so libyaml's input and kept_ remain valid, and the document then keeps
// alive the bytes its scalars point into.
Composer::Composer(std::shared_ptr<const std::string> text, const ParseLimits& limits) : Composer(*text, limits) {
    kept_ = *text;
    document_->source_ = std::move(text);
}

Composer::~Composer() { yaml_parser_delete(&parser_); }

// Reading goes on to the end of the stream even after the root is finished; that is how a second
// document or a late syntax error is noticed. Running out of memory in the arena, the vectors or
// the maps surfaces as std::bad_alloc and becomes an ordinary error here.
std::expected<DocumentPtr, YAMLError> Composer::compose() {
    try {
        for (;;) {
            yaml_event_t event;
            if (!yaml_parser_parse(&parser_, &event)) return std::unexpected(libyamlError());
            EventGuard guard(event);
            // A handler returns false only after filling error_, so the dereference is valid.
            if (!handle(event)) return std::unexpected(std::move(*error_));
            if (event.type == YAML_STREAM_END_EVENT) break;
        }
    } catch (const std::bad_alloc&) {
        YAMLError error;
        error.kind = YAMLError::Kind::Memory;
        error.problem = "out of memory while building the node tree";
        return std::unexpected(std::move(error));
    }
    // A stream without any node counts zero, but is still reported as size one.
    document_->expandedSize_ = std::max<std::size_t>(expanded_, 1);
    // Ownership leaves with the result and document_ is empty afterwards, which is why a composer
    // cannot be run a second time.
    return DocumentPtr(std::move(document_));
}

bool Composer::handle(const yaml_event_t& event) {
    switch (event.type) {
        case YAML_DOCUMENT_START_EVENT: return onDocumentStart(event);
        case YAML_SCALAR_EVENT: return onScalar(event);
        case YAML_ALIAS_EVENT: return onAlias(event);
        case YAML_SEQUENCE_START_EVENT: return onCollectionStart(event, NodeKind::Sequence);
        case YAML_MAPPING_START_EVENT: return onCollectionStart(event, NodeKind::Mapping);
        case YAML_SEQUENCE_END_EVENT: return onSequenceEnd(event);
        case YAML_MAPPING_END_EVENT: return onMappingEnd(event);
        case YAML_NO_EVENT:
        case YAML_STREAM_START_EVENT:
        case YAML_STREAM_END_EVENT:
        case YAML_DOCUMENT_END_EVENT: break;
    }
    return true;
}

// The refusal comes at the start event of the second document, before any of its nodes could
// replace the root of the first.
bool Composer::onDocumentStart(const yaml_event_t& event) {
    if (sawDocument_) {
        return fail(YAMLError::Kind::Composer, "but found another document", marks_.convert(event.start_mark));
    }
    sawDocument_ = true;
    document_->hasDocument_ = true;
    return true;
}

// The node is created before its text is looked up, because scalarText needs the start offset
// stored in it. An anchored scalar is complete at once: it has no inside where an alias to it
// could stand.
bool Composer::onScalar(const yaml_event_t& event) {
    Node* node = newNode(NodeKind::Scalar, event, copyText(event.data.scalar.tag), copyText(event.data.scalar.anchor));
    node->setEndOffset(marks_.byteOffset(event.end_mark.index));
    node->scalarStyle_ = scalarStyle(event.data.scalar.style);
    node->setText(scalarText(*node, event));
    if (!count(1, event.start_mark)) return false;
    text_ += node->size_;
    if (event.data.scalar.anchor != nullptr) {
        // The table's key is a view, so it is taken from the node and not from the event, whose
        // strings are freed after this call.
        anchors_.insert_or_assign(node->anchor(), Anchor{node, 1, node->size_, true});
    }
    // The digest argument is ignored for scalars and aliases; addToDigest works theirs out from
    // the node.
    attach(node, 0);
    return true;
}

// The alias node just points at its target, yet it is charged the target's full expanded size.
// With &a [x, x] costing 3, &b [*a, *a] costs 1 + 3 + 3 = 7 and [*b, *b] costs 1 + 7 + 7 = 15, so
// exponential growth hits the limit while the tree itself is still small.
bool Composer::onAlias(const yaml_event_t& event) {
    const auto* name = reinterpret_cast<const char*>(event.data.alias.anchor);
    auto found = anchors_.find(std::string_view(name));
    if (found == anchors_.end()) {
        return fail(YAMLError::Kind::Composer, std::string("found undefined alias '") + name + "'",
                    marks_.convert(event.start_mark));
    }
    const Anchor& anchor = found->second;
    // An anchor is incomplete while its collection is open, so &a [*a] ends here; accepting it
    // would put a cycle in the tree.
    if (!anchor.complete) {
        return fail(YAMLError::Kind::Composer, std::string("found recursive alias '") + name + "'",
                    marks_.convert(event.start_mark));
    }
    if (!count(anchor.expandedSize, event.start_mark)) return false;
    if (!countRepeatedText(anchor.textSize, event.start_mark)) return false;
    Node* node = newNode(NodeKind::Alias, event, {}, found->first);
    node->setEndOffset(marks_.byteOffset(event.end_mark.index));
    node->content_.target = anchor.node;
    attach(node, 0);
    return true;
}

bool Composer::onCollectionStart(const yaml_event_t& event, NodeKind kind) {
    // Frames already open are counted, so with a limit of 2 the third nested collection is
    // refused.
    if (frames_.size() >= limits_.maxDepth) {
        return fail(YAMLError::Kind::Composer,
                    "exceeded the maximum nesting depth of " + std::to_string(limits_.maxDepth),
                    marks_.convert(event.start_mark));
    }
    // Taken before the collection itself is counted, so that the size later stored for its anchor
    // includes its own node.
    const std::size_t expandedBefore = expanded_;
    if (!count(1, event.start_mark)) return false;

    const bool sequence = kind == NodeKind::Sequence;
    const unsigned char* tag = sequence ? event.data.sequence_start.tag : event.data.mapping_start.tag;
    const unsigned char* anchor = sequence ? event.data.sequence_start.anchor : event.data.mapping_start.anchor;
    Node* node = newNode(kind, event, copyText(tag), copyText(anchor));
    node->collectionStyle_ =
        sequence ? collectionStyle(event.data.sequence_start.style, YAML_BLOCK_SEQUENCE_STYLE, YAML_FLOW_SEQUENCE_STYLE)
                 : collectionStyle(event.data.mapping_start.style, YAML_BLOCK_MAPPING_STYLE, YAML_FLOW_MAPPING_STYLE);

    Frame frame{node, children_.size(), expandedBefore, text_, {}};
    if (!frames_.empty()) {
        const Frame& parent = frames_.back();
        // Children of a mapping alternate between key and value, so an even number of children so
        // far means that this node is a key. After k1 and v1 the distance is 2 and a key comes
        // next; after k1 alone it is 1 and a value is due.
        frame.isKey = parent.node->kind_ == NodeKind::Mapping && (children_.size() - parent.firstChild) % 2 == 0;
        frame.hashing = parent.hashing;
    }
    if (anchor != nullptr) {
        frame.anchor = node->anchor();
        // Known from here on, so that an alias inside the node is found to be recursive.
        anchors_.insert_or_assign(frame.anchor, Anchor{node, 0, 0, false});
    }
    // Digests are computed just where a key comparison may ask for them: in keys, in anchored
    // nodes (a later alias may be a key) and in whatever lies inside either, since an outer digest
    // is built from the inner ones.
    frame.hashing = frame.hashing || frame.isKey || anchor != nullptr;
    frames_.push_back(frame);
    return true;
}

// Returns a copy because the entry is gone after the pop. From then on frames_.back() is the
// enclosing collection, which attach relies on.
Composer::Frame Composer::popFrame(const yaml_event_t& endEvent) {
    Frame frame = frames_.back();
    frames_.pop_back();
    frame.node->setEndOffset(marks_.byteOffset(endEvent.end_mark.index));
    return frame;
}

bool Composer::onSequenceEnd(const yaml_event_t& event) {
    const Frame frame = popFrame(event);
    const std::size_t size = children_.size() - frame.firstChild;
    if (size > 0) {
        auto* items = static_cast<const Node**>(allocate(size * sizeof(const Node*), alignof(const Node*)));
        std::memcpy(items, children_.data() + frame.firstChild, size * sizeof(const Node*));
        frame.node->setItems({items, size});
    }
    // The children must be dropped before attach pushes this node, since their place on the stack
    // is where the enclosing collection expects its next child.
    children_.resize(frame.firstChild);

    std::uint64_t digest = 0;
    // If this node is not hashing, neither is its parent, because hashing is inherited; the zero
    // passed to attach is then not read.
    if (frame.hashing) digest = finishDigest(frame.digest, size, sequenceSeed);
    // Keys and anchored nodes are recorded because later comparisons look them up. The digest of
    // any other nested collection goes straight into its parent through attach.
    if (frame.isKey || !frame.anchor.empty()) digests_[frame.node] = digest;
    finishAnchor(frame);
    attach(frame.node, digest);
    return true;
}

bool Composer::onMappingEnd(const yaml_event_t& event) {
    const Frame frame = popFrame(event);
    // libyaml reports an empty scalar for a missing key or value, so the number of children is
    // even.
    const std::size_t size = (children_.size() - frame.firstChild) / 2;
    if (size > 0) {
        auto* pairs = static_cast<Pair*>(allocate(size * sizeof(Pair), alignof(Pair)));
        const Node* const* child = children_.data() + frame.firstChild;
        for (std::size_t i = 0; i < size; ++i, child += 2) new (pairs + i) Pair{child[0], child[1]};
        frame.node->setPairs({pairs, size});
    }
    children_.resize(frame.firstChild);

    // Duplicates are looked for among the written pairs, before merging, so a key that overrides a
    // merged one is not taken for a repeat.
    if (!checkDuplicateKeys(frame.node->writtenPairs())) return false;
    if (frame.hasMergeKey && !expandMerges(*frame.node)) return false;

    std::uint64_t digest = 0;
    // Built from the pairs as written, with the merge key as an ordinary key; pairs brought in by
    // merging do not enter the digest.
    if (frame.hashing) digest = finishDigest(frame.digest, size, mappingSeed);
    if (frame.isKey || !frame.anchor.empty()) digests_[frame.node] = digest;
    finishAnchor(frame);
    attach(frame.node, digest);
    return true;
}

void Composer::finishAnchor(const Frame& frame) {
    if (frame.anchor.empty()) return;
    auto found = anchors_.find(frame.anchor);
    // A node inside may have taken the name over since; the latest definition stays.
    if (found != anchors_.end() && found->second.node == frame.node) {
        // Both totals are running sums over the document, so the difference is what this node
        // added, aliases inside it included. If the sum was 5 before &a [x, x] and is 8 now, each
        // alias to it costs 3.
        found->second.expandedSize = expanded_ - frame.expandedBefore;
        found->second.textSize = text_ - frame.textBefore;
        found->second.complete = true;
    }
}

// A finished collection must have been popped before this call, or it would be taken for its own
// parent. The key test has to come before the push, which changes the parity.
void Composer::attach(const Node* node, std::uint64_t collectionDigest) {
    if (frames_.empty()) {
        document_->root_ = node;
        return;
    }
    Frame& parent = frames_.back();
    const bool isKey = parent.node->kind_ == NodeKind::Mapping && (children_.size() - parent.firstChild) % 2 == 0;
    if (isKey && isMergeKey(*node)) parent.hasMergeKey = true;
    children_.push_back(node);
    if (parent.hashing) addToDigest(parent, *node, isKey, collectionDigest);
}

void Composer::addToDigest(Frame& parent, const Node& node, bool isKey, std::uint64_t collectionDigest) const {
    // A nested collection may have no entry in digests_, so its digest is handed in; scalars and
    // the targets of aliases can be resolved through digestOf.
    const std::uint64_t digest =
        node.kind_ == NodeKind::Mapping || node.kind_ == NodeKind::Sequence ? collectionDigest : digestOf(node);
    if (parent.node->kind_ == NodeKind::Sequence) {
        parent.digest = addItemDigest(parent.digest, digest);
    } else if (isKey) {
        // Held back until the value arrives, as a pair enters the sum as one term.
        parent.keyDigest = digest;
    } else {
        parent.digest = addPairDigest(parent.digest, parent.keyDigest, digest);
    }
}

bool Composer::refuseExpansion(const yaml_mark_t& where) {
    return fail(YAMLError::Kind::Composer,
                "the document expands to more than " + std::to_string(limits_.maxExpandedNodes) +
                    " nodes when its aliases are followed",
                marks_.convert(where));
}

bool Composer::countRepeatedText(std::size_t bytes, const yaml_mark_t& where) {
    // Added to the overall total too, so that an anchor around this alias passes the repeated
    // bytes on to aliases of its own.
    text_ += bytes;
    repeatedText_ += bytes;
    if (repeatedText_ <= maxRepeatedText_) return true;
    return fail(
        YAMLError::Kind::Composer,
        "the document repeats more than " + std::to_string(maxRepeatedText_) + " bytes of text through its aliases",
        marks_.convert(where));
}

// Keys compare by content: scalars by their text, collections by structure (through their
// digests), an alias as the node it refers to.
bool Composer::sameKey(const Node& a, const Node& b) const {
    // Resolving both sides first makes *a equal to the node anchored as a. Scalar style plays no
    // part: 'x' and x are the same key.
    const Node& left = a.resolved();
    const Node& right = b.resolved();
    if (&left == &right) return true;
    if (left.kind_ != right.kind_) return false;
    if (left.kind_ == NodeKind::Scalar) return left.scalar() == right.scalar();
    return digestOf(left) == digestOf(right);
}

// Must agree with sameKey, or the hash sets would miss repeats: both resolve aliases first, then
// use the text of scalars and the digest of collections.
std::uint64_t Composer::keyHash(const Node& key) const {
    const Node& resolved = key.resolved();
    if (resolved.kind_ == NodeKind::Scalar) return std::hash<std::string_view>{}(resolved.scalar());
    return digestOf(resolved);
}

std::uint64_t Composer::digestOf(const Node& node) const {
    const Node& resolved = node.resolved();
    if (resolved.kind_ == NodeKind::Scalar) return scalarDigest(resolved.scalar());
    auto found = digests_.find(&resolved);
    // A collection without a recorded digest gets one from its address, so it matches itself and
    // not another node of the same structure.
    return found == digests_.end() ? mix(reinterpret_cast<std::uintptr_t>(&resolved)) : found->second;
}

namespace {

// Finds, for each key, the first key equal to it, with linear search for small mappings
// and a hash set for large ones.
template <typename Same, typename Hash>
std::vector<std::size_t> firstOccurrences(std::span<const Pair> pairs, const Same& same, const Hash& hash) {
    // For the keys a, b, a the result is 0, 1, 0: an index that maps to itself is a first
    // occurrence.
    std::vector<std::size_t> first(pairs.size());
    if (pairs.size() <= linearKeySearchLimit) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            first[i] = i;
            for (std::size_t j = 0; j < i; ++j) {
                if (same(*pairs[j].key, *pairs[i].key)) {
                    first[i] = j;
                    break;
                }
            }
        }
        return first;
    }
    auto hashAt = [&](std::size_t index) { return hash(*pairs[index].key); };
    auto sameAt = [&](std::size_t a, std::size_t b) { return same(*pairs[a].key, *pairs[b].key); };
    // The set holds indexes, while hashing and equality look at the keys behind them. Inserting an
    // index whose key is already present returns the stored one, which is the earliest because
    // indexes go in ascending order.
    std::unordered_set<std::size_t, decltype(hashAt), decltype(sameAt)> seen(pairs.size(), hashAt, sameAt);
    for (std::size_t i = 0; i < pairs.size(); ++i) first[i] = *seen.insert(i).first;
    return first;
}

}  // namespace

// Collects all repeats of the mapping into one error. For a, b, a, a, b the mark is the third key,
// the count is 2 (a and b, however often they recur) and the listed keys are a and b.
bool Composer::checkDuplicateKeys(std::span<const Pair> pairs) {
    auto same = [this](const Node& a, const Node& b) { return sameKey(a, b); };
    auto hash = [this](const Node& key) { return keyHash(key); };

    if (pairs.size() < 2) return true;
    if (pairs.size() <= linearKeySearchLimit) {
        // The common case: a small mapping without repeats, checked without allocating.
        bool repeated = false;
        for (std::size_t i = 1; i < pairs.size() && !repeated; ++i) {
            const Node& key = *pairs[i].key;
            for (std::size_t j = 0; j < i && !repeated; ++j) {
                const Node& earlier = *pairs[j].key;
                const bool plainTexts = key.kind_ == NodeKind::Scalar && earlier.kind_ == NodeKind::Scalar;
                repeated = plainTexts ? key.scalar() == earlier.scalar() : same(earlier, key);
            }
        }
        if (!repeated) return true;
    }

    const std::vector<std::size_t> first = firstOccurrences(pairs, same, hash);
    YAMLError error;
    error.kind = YAMLError::Kind::DuplicateKeys;
    std::vector<bool> reported(pairs.size(), false);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (first[i] == i) continue;
        if (!error.problemMark) error.problemMark = pairs[i].key->start();
        if (reported[first[i]]) continue;
        reported[first[i]] = true;
        ++error.duplicateCount;
        const Node& key = pairs[first[i]].key->resolved();
        // Repeated collections are counted but have no text to list, so the list can be shorter
        // than the count.
        if (key.isScalar()) error.duplicateScalarKeys.emplace_back(key.scalar());
    }
    if (error.duplicateCount == 0) return true;
    error.problem = "found duplicate keys in a mapping";
    error_ = std::move(error);
    return false;
}

// Appends the mappings to merge in the order written, with aliases followed. A list may hold
// mappings but not further lists, and an empty list adds nothing. Errors point at the value as it
// stands here, so for an alias at the alias and not at its target.
bool Composer::collectMergeSources(const Node& value, std::vector<const Node*>& sources) {
    const Node& resolved = value.resolved();
    if (resolved.isMapping()) {
        sources.push_back(&resolved);
        return true;
    }
    if (resolved.isSequence()) {
        for (const Node* item : resolved.items()) {
            const Node& source = item->resolved();
            if (!source.isMapping()) {
                return fail(YAMLError::Kind::Composer,
                            std::string("expected a mapping for merging, but found ") + kindName(source),
                            item->start());
            }
            sources.push_back(&source);
        }
        return true;
    }
    return fail(YAMLError::Kind::Composer,
                std::string("expected a mapping or list of mappings for merging, but found ") + kindName(resolved),
                value.start());
}

// Own pairs first, in document order; then, source by source, the pairs whose key is not
// there yet, so written keys win over merged ones and earlier sources over later ones.
bool Composer::expandMerges(Node& mapping) {
    // Take a base of {a: 1, b: 2} and the mapping {<<: *base, b: 3}. The own pair b: 3 goes in
    // first, a: 1 is added, and b: 2 is dropped because b is present, leaving b: 3, a: 1.
    std::vector<const Node*> sources;
    std::vector<Pair> expanded;
    expanded.reserve(mapping.writtenPairs().size());
    for (const Pair& pair : mapping.writtenPairs()) {
        if (isMergeKey(*pair.key)) {
            if (!collectMergeSources(*pair.value, sources)) return false;
        } else {
            expanded.push_back(pair);
        }
    }

    auto hashAt = [&](std::size_t index) { return keyHash(*expanded[index].key); };
    auto sameAt = [&](std::size_t a, std::size_t b) { return sameKey(*expanded[a].key, *expanded[b].key); };
    std::unordered_set<std::size_t, decltype(hashAt), decltype(sameAt)> present(expanded.size() * 2, hashAt, sameAt);
    for (std::size_t i = 0; i < expanded.size(); ++i) present.insert(i);
    for (const Node* source : sources) {
        // A source ended before this mapping did, so its own merges have been expanded by now and
        // chains of merges need no recursion.
        for (const Pair& pair : source->pairs()) {
            // The pair is appended before the insertion because the set reads the key through its
            // index in expanded. When the key is already there the index was not stored, so the
            // pair can be taken off again.
            expanded.push_back({pair.key, pair.value});
            if (!present.insert(expanded.size() - 1).second) expanded.pop_back();
        }
    }

    auto* pairs = static_cast<Pair*>(allocate(expanded.size() * sizeof(Pair), alignof(Pair)));
    std::uninitialized_copy(expanded.begin(), expanded.end(), pairs);
    // Read before setMergedPairs changes the node; the merged record keeps the written pairs
    // beside the expanded ones.
    const std::span<const Pair> written = mapping.writtenPairs();
    auto* merged = new (allocate(sizeof(Node::MergedPairs), alignof(Node::MergedPairs)))
        Node::MergedPairs{pairs, written.data(), written.size()};
    mapping.setMergedPairs(*merged, expanded.size());
    return true;
}

// Tag and anchor must be views that outlive the event: callers pass arena copies or, for an alias,
// the name held by the anchor table. A node with neither is given a smaller footprint.
Node* Composer::newNode(NodeKind kind, const yaml_event_t& event, std::string_view tag, std::string_view anchor) {
    const bool labelled = !tag.empty() || !anchor.empty();
    Node* node = Node::makeIn(allocate(Node::footprint(labelled), alignof(Node)), kind, tag, anchor);
    node->setStart(marks_.convert(event.start_mark));
    node->endOffset_ = node->start_.offset;
    return node;
}

// Comparing bytes settles whether the source can be used, without knowing about escapes. "abc"
// matches after its quote, whereas 'it''s' has the value it's but reads it'' in the source, so it
// is copied. Literal and folded scalars are copied without a try.
std::string_view Composer::scalarText(const Node& node, const yaml_event_t& event) {
    const std::size_t length = event.data.scalar.length;
    const auto style = event.data.scalar.style;
    const bool quoted = style == YAML_SINGLE_QUOTED_SCALAR_STYLE || style == YAML_DOUBLE_QUOTED_SCALAR_STYLE;
    if (length > 0 && (quoted || style == YAML_PLAIN_SCALAR_STYLE)) {
        // A scalar without escapes or folding reads as written, right after its quote if any.
        const std::size_t from = node.start_.offset + (quoted ? 1 : 0);
        // Testing the start first keeps the subtraction from wrapping. With no kept text the
        // remaining length is zero and the copy is taken.
        if (from <= kept_.size() && length <= kept_.size() - from &&
            std::memcmp(kept_.data() + from, event.data.scalar.value, length) == 0) {
            return kept_.substr(from, length);
        }
    }
    return copyText(event.data.scalar.value, length);
}

// The copy has no terminating zero, so its length must travel with it.
std::string_view Composer::copyText(const unsigned char* text, std::size_t length) {
    if (length == 0) return {};
    auto* copy = static_cast<char*>(allocate(length, 1));
    std::memcpy(copy, text, length);
    return {copy, length};
}

std::string_view Composer::copyText(const unsigned char* text) {
    // libyaml gives null for an absent tag or anchor, which becomes an empty view.
    if (text == nullptr) return {};
    return copyText(text, std::strlen(reinterpret_cast<const char*>(text)));
}

void* Composer::allocate(std::size_t size, std::size_t alignment) {
    const auto address = reinterpret_cast<std::uintptr_t>(cursor_);
    // Rounds up to the next multiple, which needs the alignment to be a power of two: address
    // 0x1003 with alignment 8 becomes 0x1008.
    const std::uintptr_t aligned = (address + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (cursor_ != nullptr && aligned + size <= reinterpret_cast<std::uintptr_t>(chunkEnd_)) {
        cursor_ = reinterpret_cast<char*>(aligned + size);
        return reinterpret_cast<void*>(aligned);
    }
    return allocateChunk(size, alignment);
}

// Chunks double in size; from the mapped sizes on they are whole units of the arena's
// large blocks (less its overhead), up to a limit.
void* Composer::allocateChunk(std::size_t size, std::size_t alignment) {
    constexpr std::size_t unit = ArenaMemory::largeBlockUnit;
    if (nextChunkSize_ == 0) {
        nextChunkSize_ = firstChunkSize;
    } else if (nextChunkSize_ < largestSmallChunkSize) {
        nextChunkSize_ *= 2;
    } else {
        nextChunkSize_ = std::min(std::max(nextChunkSize_ * 2, unit), largestChunkUnits * unit);
    }
    const std::size_t preferred = nextChunkSize_ >= unit ? nextChunkSize_ - arenaOverhead : nextChunkSize_;
    // A request larger than the usual chunk gets a chunk of its own size, with room for alignment.
    // The retry below is therefore certain to fit and goes no deeper. What was left of the
    // previous chunk stays unused until the arena is released.
    const std::size_t chunkSize = std::max(preferred, size + alignment);
    cursor_ = static_cast<char*>(document_->arena_.allocate(chunkSize, alignof(std::max_align_t)));
    chunkEnd_ = cursor_ + chunkSize;
    return allocate(size, alignment);
}

// Returns false in all cases, so that a handler can record the error and stop in one statement.
bool Composer::fail(YAMLError::Kind kind, std::string problem, const Mark& where) {
    YAMLError error;
    error.kind = kind;
    error.problem = std::move(problem);
    error.problemMark = where;
    error_ = std::move(error);
    return false;
}

YAMLError Composer::libyamlError() const {
    YAMLError error;
    error.problem = parser_.problem != nullptr ? parser_.problem : "";
    switch (parser_.error) {
        case YAML_MEMORY_ERROR: error.kind = YAMLError::Kind::Memory; break;
        case YAML_READER_ERROR:
            error.kind = YAMLError::Kind::Reader;
            // libyaml counts from the first byte it was given, so the skipped byte-order mark is
            // added back.
            error.offset = marks_.byteOrderMarkLength() + parser_.problem_offset;
            break;
        case YAML_SCANNER_ERROR:
            error.kind = YAMLError::Kind::Scanner;
            error.problemMark = marks_.convert(parser_.problem_mark);
            break;
        case YAML_PARSER_ERROR:
            error.kind = YAMLError::Kind::Parser;
            error.problemMark = marks_.convert(parser_.problem_mark);
            break;
        default: error.kind = YAMLError::Kind::Unspecified; break;
    }
    return error;
}

}  // namespace corvane::yaml
