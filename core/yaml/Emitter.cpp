/*
 * Writes a node tree as YAML text through libyaml and, when asked, parses that text again to check
 * that it still means the same tree. The writer walks the tree depth first and turns each node
 * into events; the first failure is stored as an error and unwinds the walk as false. The
 * comparison then walks both trees side by side. Writer and comparison take mapping pairs from the
 * same ordering function, so sorted output is checked in the order it was written. The text tests
 * at the top decide which scalars without a style need quotes.
 */
#include "core/yaml/Emitter.h"

#include "core/yaml/MergeKey.h"
#include "core/yaml/Parser.h"
#include "core/yaml/ScalarWords.h"
#include "core/yaml/internal/SupplementaryShield.h"

#include <yaml.h>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace corvane::yaml {

namespace {

// ---- Texts that a plain scalar would turn into another type ----

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of one base (with "_" separators), at least one digit.
bool isRadixNumber(std::string_view digits, std::string_view alphabet) {
    // Separators alone do not make a number: the "_" left of "0x_" is skipped and no digit is
    // seen.
    bool sawDigit = false;
    for (char c : digits) {
        if (c == '_') continue;
        if (alphabet.find(c) == std::string_view::npos) return false;
        sawDigit = true;
    }
    return sawDigit;
}

// Integers and floats of YAML 1.1 and 1.2 together, read generously: decimal with "_"
// separators, old octal, sexagesimal groups (1:20), a fraction (1.5, .5, 1.), an exponent
// (1e3, 1.0e+3), "0x", "0o", "0b" numbers and the special floats.
bool isNumberText(std::string_view text) {
    if (ScalarWords::isNonFiniteFloat(text)) return true;
    // One sign is dropped, so "-0x1F" is judged as "0x1F". A lone "-" leaves nothing and is a
    // text.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    // More than two characters means that something follows the prefix. A failed match falls
    // through to the decimal scan, which stops at the letter: "0b12" ends there with `at` 1 of 4
    // and is a text.
    if (text.size() > 2 && text[0] == '0') {
        const std::string_view rest = text.substr(2);
        switch (text[1]) {
            case 'x':
            case 'X':
                if (isRadixNumber(rest, "0123456789abcdefABCDEF")) return true;
                break;
            case 'o':
            case 'O':
                if (isRadixNumber(rest, "01234567")) return true;
                break;
            case 'b':
            case 'B':
                if (isRadixNumber(rest, "01")) return true;
                break;
            default: break;
        }
    }

    std::size_t at = 0;
    std::size_t digits = 0;
    // Moves `at` over digits and the allowed separators but counts only the digits, so the test
    // below can refuse texts made of separators.
    auto skip = [&](std::string_view allowed) {
        while (at < text.size() && (isDigit(text[at]) || allowed.find(text[at]) != std::string_view::npos)) {
            if (isDigit(text[at])) ++digits;
            ++at;
        }
    };
    // "1:20" is used up here whole, with 3 digits counted. Old octal such as "017" needs no case
    // of its own, being plain digits.
    skip("_:");
    if (at < text.size() && text[at] == '.') {
        ++at;
        skip("_.");
    }
    // Digits on either side of the point will do: "1." and ".5" pass, "." does not.
    if (digits == 0) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        const std::size_t exponentStart = at;
        while (at < text.size() && isDigit(text[at])) ++at;
        // An exponent needs a digit of its own, so "1e" and "1e+" are texts.
        if (at == exponentStart) return false;
    }
    // Anything left over makes it a text: "12px" stops at 2 of 4.
    return at == text.size();
}

// A date (2001-12-14), alone or followed by a time (2001-12-14t21:59:43.10-05:00,
// 2001-12-14 21:59:43.10 -5).
bool isTimestampText(std::string_view text) {
    std::size_t at = 0;
    // Takes at most `most` digits and leaves further ones in place, so the next check trips over
    // them: in "2001-12-145" the 5 is neither the end nor a separator.
    auto digitsRun = [&](std::size_t least, std::size_t most) {
        std::size_t count = 0;
        while (at < text.size() && count < most && isDigit(text[at])) ++at, ++count;
        return count >= least;
    };
    // The size test has to come before text[at++], which reads the hyphen and steps past it in one
    // go.
    if (!digitsRun(4, 4) || at >= text.size() || text[at++] != '-') return false;
    if (!digitsRun(1, 2) || at >= text.size() || text[at++] != '-') return false;
    if (!digitsRun(1, 2)) return false;
    if (at == text.size()) return true;
    if (text[at] != 'T' && text[at] != 't' && text[at] != ' ' && text[at] != '\t') return false;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at < text.size() && (text[at] == 'T' || text[at] == 't')) ++at;
    // Only the first digit of the time is looked at, so "2001-12-14 2 apples" counts as a
    // timestamp too. For a text without a style that costs no more than a pair of quotes.
    return at < text.size() && isDigit(text[at]);
}

// ---- Writing ----

bool hasLineBreak(std::string_view text) {
    // YAML 1.1 breaks lines at NEL, LS and PS as well as at CR and LF, so they are searched for by
    // their UTF-8 bytes.
    return text.find_first_of("\n\r") != std::string_view::npos ||
           text.find("\xC2\x85") != std::string_view::npos ||      // NEL
           text.find("\xE2\x80\xA8") != std::string_view::npos ||  // LS
           text.find("\xE2\x80\xA9") != std::string_view::npos;    // PS
}

// Whether the merge keys of a parsed mapping were expanded: its pairs are then kept apart
// from the written ones. Built mappings never merge; a "<<" key in them is a text.
bool mergesKeys(const Node& mapping) {
    // Comparing address and length tells one shared array from two separate ones without looking
    // at a single pair.
    return mapping.pairs().data() != mapping.writtenPairs().data() ||
           mapping.pairs().size() != mapping.writtenPairs().size();
}

// The written pairs of a mapping in the order they are emitted: as written, or with the
// scalar keys in ascending code-point order (UTF-8 byte order is code-point order) and the
// other keys after them.
std::vector<const Pair*> emittedOrder(const Node& mapping, bool sortKeys) {
    // Pointers into the node's own pairs: sorting moves these and leaves the tree as it is, but
    // they are valid only while the tree lives.
    std::vector<const Pair*> order;
    order.reserve(mapping.writtenPairs().size());
    for (const Pair& pair : mapping.writtenPairs()) order.push_back(&pair);
    if (sortKeys) {
        // The sort is stable, so keys that compare equal, such as two collections, keep their
        // written order and a second call gives the same result. An alias key is sorted by the
        // text of the node it refers to.
        std::stable_sort(order.begin(), order.end(), [](const Pair* a, const Pair* b) {
            const Node& left = a->key->resolved();
            const Node& right = b->key->resolved();
            if (left.isScalar() != right.isScalar()) return left.isScalar();
            // Two keys that are not scalars compare as equal; std::stable_sort needs such a
            // consistent ordering.
            return left.isScalar() && left.scalar() < right.scalar();
        });
    }
    return order;
}

// libyaml takes anchors and tags as C strings, and a string_view promises no closing NUL. Callers
// keep the copy in a local until the event is initialised, which makes libyaml's own copy.
std::string nulTerminated(std::string_view text) { return std::string(text); }

// Null tells libyaml that there is no anchor or tag; an empty string would be taken as one with an
// empty name.
const yaml_char_t* optionalText(const std::string& text) {
    return text.empty() ? nullptr : reinterpret_cast<const yaml_char_t*>(text.c_str());
}

YAMLError emitterFailure(YAMLError::Kind kind, std::string problem) {
    YAMLError error;
    error.kind = kind;
    error.problem = std::move(problem);
    return error;
}

// libyaml's write handler, called whenever its buffer is flushed, so pieces are appended. 1
// reports success.
int writeToString(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
}

// Drives libyaml's emitter with the events of one node tree.
class EventWriter {
public:
    EventWriter(const EmitOptions& options, const SupplementaryShield& shield) : options_(options), shield_(shield) {
        // Initialising clears the whole struct, so it comes before the settings. The emitter then
        // holds the address of `output_`, which a copied writer would leave pointing at the first
        // object.
        yaml_emitter_initialize(&emitter_);
        yaml_emitter_set_output(&emitter_, writeToString, &output_);
        yaml_emitter_set_unicode(&emitter_, 1);
        // A negative width switches line folding off, so long texts are not wrapped.
        yaml_emitter_set_width(&emitter_, -1);
        yaml_emitter_set_indent(&emitter_, options.indent);
        yaml_emitter_set_break(&emitter_, YAML_LN_BREAK);
    }
    ~EventWriter() { yaml_emitter_delete(&emitter_); }
    EventWriter(const EventWriter&) = delete;
    EventWriter& operator=(const EventWriter&) = delete;

    // Serves one call per writer, since the output is moved out at the end.
    std::expected<std::string, YAMLError> write(const Node& root) {
        // One variable serves all events here: yaml_emitter_emit takes over an event's content and
        // frees it even when it fails.
        yaml_event_t event;
        // Each step runs only if the one before succeeded. The 1 passed to the document events
        // makes them implicit, which asks for no "---" or "..." markers.
        const bool written = yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING) && emit(event) &&
                             yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1) &&
                             emit(event) && emitNode(root, 0, false) && yaml_document_end_event_initialize(&event, 1) &&
                             emit(event) && yaml_stream_end_event_initialize(&event) && emit(event) &&
                             (yaml_emitter_flush(&emitter_) || emitterError());
        if (!written) {
            // Emitter failures and refusals have filled `error_` by now. If it is empty, an event
            // could not be initialised, which reports no reason itself.
            if (!error_) error_ = emitterFailure(YAMLError::Kind::Memory, "could not create an event");
            return std::unexpected(std::move(*error_));
        }
        // Undoes on the whole output what shield() did to single scalars, so it has to wait for
        // the flush above.
        shield_.restore(output_);
        return std::move(output_);
    }

private:
    // `depth` counts the collections around the node.
    bool emitNode(const Node& node, std::size_t depth, bool asMergeKey) {
        const bool collection = node.isMapping() || node.isSequence();
        // Scalars are exempt: with a limit of 2, [[x]] passes and [[[x]]] is refused at its
        // innermost list. The test also bounds the recursion.
        if (collection && depth >= ParseLimits{}.maxDepth) {
            return refused("the tree is nested deeper than " + std::to_string(ParseLimits{}.maxDepth) +
                           " levels, which cannot be read back");
        }
        switch (node.kind()) {
            case NodeKind::Scalar: return emitScalar(node, asMergeKey);
            case NodeKind::Sequence: return emitSequence(node, depth);
            case NodeKind::Mapping: return emitMapping(node, depth);
            case NodeKind::Alias: return emitAlias(node);
        }
        return false;
    }

    bool emitScalar(const Node& node, bool asMergeKey) {
        const std::string anchor = nulTerminated(node.anchor());
        const std::string tag = nulTerminated(node.tag());
        // `text` may point into this string, so it has to stay alive until the event is
        // initialised.
        std::string shielded;
        const std::string_view text = shield_.shield(node.scalar(), shielded);
        // Without a tag both flags are 1 and libyaml may leave the tag out for plain and quoted
        // styles alike. With a tag both are 0, so it is written.
        const int implicit = tag.empty() ? 1 : 0;
        yaml_event_t event;
        // An empty view may have null data, which libyaml does not accept as a value, hence the ""
        // in its place.
        if (!yaml_scalar_event_initialize(&event, optionalText(anchor), optionalText(tag),
                                          reinterpret_cast<const yaml_char_t*>(text.empty() ? "" : text.data()),
                                          static_cast<int>(text.size()), implicit, implicit,
                                          scalarStyle(node, asMergeKey))) {
            return refused("a text, tag or anchor is not valid UTF-8");
        }
        return emit(event);
    }

    bool emitSequence(const Node& node, std::size_t depth) {
        const std::string anchor = nulTerminated(node.anchor());
        const std::string tag = nulTerminated(node.tag());
        yaml_event_t event;
        // Only Flow asks for brackets; a sequence without a style is written as a block.
        if (!yaml_sequence_start_event_initialize(&event, optionalText(anchor), optionalText(tag), tag.empty(),
                                                  node.collectionStyle() == CollectionStyle::Flow
                                                      ? YAML_FLOW_SEQUENCE_STYLE
                                                      : YAML_BLOCK_SEQUENCE_STYLE)) {
            return refused("a tag or anchor is not valid UTF-8");
        }
        if (!emit(event)) return false;
        for (const Node* item : node.items()) {
            if (!emitNode(*item, depth + 1, false)) return false;
        }
        return yaml_sequence_end_event_initialize(&event) && emit(event);
    }

    bool emitMapping(const Node& node, std::size_t depth) {
        const std::string anchor = nulTerminated(node.anchor());
        const std::string tag = nulTerminated(node.tag());
        yaml_event_t event;
        if (!yaml_mapping_start_event_initialize(
                &event, optionalText(anchor), optionalText(tag), tag.empty(),
                node.collectionStyle() == CollectionStyle::Flow ? YAML_FLOW_MAPPING_STYLE : YAML_BLOCK_MAPPING_STYLE)) {
            return refused("a tag or anchor is not valid UTF-8");
        }
        if (!emit(event)) return false;
        // When nothing was merged, a "<<" key gets the ordinary style choice, which quotes it if
        // it has no style of its own.
        const bool merges = mergesKeys(node);
        for (const Pair* pair : emittedOrder(node, options_.sortKeys)) {
            // libyaml reads the events inside a mapping as key, value, key, value, so a pair's two
            // nodes must follow each other directly.
            if (!emitNode(*pair->key, depth + 1, merges && isMergeKey(*pair->key))) return false;
            if (!emitNode(*pair->value, depth + 1, false)) return false;
        }
        return yaml_mapping_end_event_initialize(&event) && emit(event);
    }

    bool emitAlias(const Node& node) {
        // Only the name is written, never the target's content; the name is all that ties the
        // alias to its anchor.
        if (node.anchor().empty()) return refused("an alias has no anchor name");
        const std::string anchor = nulTerminated(node.anchor());
        yaml_event_t event;
        if (!yaml_alias_event_initialize(&event, reinterpret_cast<const yaml_char_t*>(anchor.c_str()))) {
            return refused("an anchor name is not valid UTF-8");
        }
        return emit(event);
    }

    // A scalar of no particular style is a text: quoted whenever plain would read back as
    // another type. A plain scalar stays plain, since that is what it was read as (and how a
    // number, flag or null is built). libyaml falls back to a quoted style where the chosen
    // one cannot hold the text. A merge key stays plain, or it would no longer merge.
    static yaml_scalar_style_t scalarStyle(const Node& node, bool asMergeKey) {
        if (asMergeKey) return YAML_PLAIN_SCALAR_STYLE;
        const std::string_view text = node.scalar();
        const bool quote = plainScalarNeedsQuotes(text);
        switch (node.scalarStyle()) {
            // The text "true" without a style comes out as 'true', while the same text in Plain
            // style is the flag and stays bare. Where no quotes are needed, line breaks select a
            // literal block and the rest is left to libyaml.
            case ScalarStyle::Any:
                if (quote) return YAML_SINGLE_QUOTED_SCALAR_STYLE;
                return hasLineBreak(text) ? YAML_LITERAL_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE;
            case ScalarStyle::Plain: return YAML_PLAIN_SCALAR_STYLE;
            case ScalarStyle::SingleQuoted: return YAML_SINGLE_QUOTED_SCALAR_STYLE;
            case ScalarStyle::DoubleQuoted: return YAML_DOUBLE_QUOTED_SCALAR_STYLE;
            case ScalarStyle::Literal: return YAML_LITERAL_SCALAR_STYLE;
            case ScalarStyle::Folded: return YAML_FOLDED_SCALAR_STYLE;
        }
        return YAML_ANY_SCALAR_STYLE;
    }

    // libyaml holds some events back until it has seen the following ones, so a failure may show
    // up at a later event than the one that caused it.
    bool emit(yaml_event_t& event) { return yaml_emitter_emit(&emitter_, &event) || emitterError(); }

    bool emitterError() {
        // `problem` can be null, for instance when memory ran out, and a std::string must not be
        // built from a null pointer.
        const std::string problem = emitter_.problem != nullptr ? emitter_.problem : "";
        switch (emitter_.error) {
            case YAML_MEMORY_ERROR: error_ = emitterFailure(YAMLError::Kind::Memory, problem); break;
            case YAML_WRITER_ERROR: error_ = emitterFailure(YAMLError::Kind::Writer, problem); break;
            case YAML_EMITTER_ERROR: error_ = emitterFailure(YAMLError::Kind::Emitter, problem); break;
            default: error_ = emitterFailure(YAMLError::Kind::Unspecified, problem); break;
        }
        return false;
    }

    // Returns false so that a caller can record the reason and stop the walk in one statement.
    bool refused(std::string problem) {
        error_ = emitterFailure(YAMLError::Kind::Representer, std::move(problem));
        return false;
    }

    // Held by reference: options and shield have to outlive the writer.
    const EmitOptions& options_;
    const SupplementaryShield& shield_;
    yaml_emitter_t emitter_;
    std::string output_;
    std::optional<YAMLError> error_;
};

// ---- Reading back ----

// Whether the tree read back from the output holds what the tree given meant: scalars by
// text and tag, collections by structure, aliases by the node they refer to. Mapping pairs
// are compared in the order they were written.
class TreeComparison {
public:
    // Needs the same `sortKeys` as the writer had, or the pairs would be matched in the wrong
    // order.
    explicit TreeComparison(bool sortKeys) : sortKeys_(sortKeys) {}

    bool same(const Node& meant, const Node& read) {
        if (meant.kind() != read.kind() || meant.tag() != read.tag()) return false;
        // Recorded before the children are compared, so an alias inside the anchored node finds it
        // already. Aliases are left out because their anchor name only refers to a node. Keying by
        // address keeps two nodes apart that use the same name.
        if (!meant.anchor().empty() && !meant.isAlias()) counterparts_[&meant] = &read;
        switch (meant.kind()) {
            case NodeKind::Scalar: return meant.scalar() == read.scalar();
            case NodeKind::Alias: {
                auto found = counterparts_.find(meant.target());
                // In [&a x, *a] the first item records its counterpart, and the alias matches only
                // if it refers to that very node in the text read back. Anchor names themselves
                // are not compared.
                return found != counterparts_.end() && found->second == read.target();
            }
            case NodeKind::Sequence: return sameSequences(meant, read);
            case NodeKind::Mapping: return sameMappings(meant, read);
        }
        return false;
    }

private:
    bool sameSequences(const Node& meant, const Node& read) {
        if (meant.items().size() != read.items().size()) return false;
        for (std::size_t i = 0; i < meant.items().size(); ++i) {
            if (!same(*meant.items()[i], *read.items()[i])) return false;
        }
        return true;
    }

    bool sameMappings(const Node& meant, const Node& read) {
        // Equal written counts keep the index below in range. The counts of merged pairs catch a
        // "<<" that merges in one tree and is a mere text in the other.
        if (meant.writtenPairs().size() != read.writtenPairs().size() || meant.pairs().size() != read.pairs().size()) {
            return false;
        }
        const std::vector<const Pair*> order = emittedOrder(meant, sortKeys_);
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Taken as they stand, without sorting: the output already has its keys in emitted
            // order.
            const Pair& written = read.writtenPairs()[i];
            if (!same(*order[i]->key, *written.key) || !same(*order[i]->value, *written.value)) return false;
        }
        return true;
    }

    bool sortKeys_;
    // Anchored nodes of the tree given and the nodes read back in their place.
    std::unordered_map<const Node*, const Node*> counterparts_;
};

}  // namespace

bool plainScalarNeedsQuotes(std::string_view text) {
    // Covers only texts that would change type, such as "12" or "2001-12-14". Characters that
    // clash with YAML syntax are left to libyaml. In YAML 1.1 a plain "<<" is the merge key and a
    // plain "=" the default value key.
    return ScalarWords::isNull(text) || ScalarWords::isAnyBool(text) || isNumberText(text) || isTimestampText(text) ||
           text == "<<" || text == "=";
}

std::expected<std::string, YAMLError> emit(const Node& root, const EmitOptions& options) {
    // Made from the whole tree before anything is written, and kept until the writer has restored
    // the output.
    const SupplementaryShield shield(root);
    auto written = EventWriter(options, shield).write(root);
    // A failed write is returned with its own error, and without `verify` the text goes out
    // unread.
    if (!written || !options.verify) return written;
    auto readBack = parse(*written);
    if (!readBack) {
        return std::unexpected(emitterFailure(YAMLError::Kind::Emitter,
                                              "the written text does not read back: " + readBack.error().describe()));
    }
    // A new comparison for each call, since the recorded counterparts hold for one pair of trees
    // only.
    if (!TreeComparison(options.sortKeys).same(root, (*readBack)->root())) {
        return std::unexpected(
            emitterFailure(YAMLError::Kind::Emitter, "the written text reads back as a different document"));
    }
    return written;
}

}  // namespace corvane::yaml
