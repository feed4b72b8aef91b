/*
 * Pairs each supplementary character of a tree with an unused private-use one, so that texts can
 * pass through the emitter and be turned back afterwards. The constructor fills two mirrored maps,
 * shield reads one and restore the other, so both calls must go to the same object. When the maps
 * are empty, both methods leave their text alone.
 */
#include "core/yaml/internal/SupplementaryShield.h"

#include "core/yaml/UTF8.h"

#include <set>
#include <vector>

namespace corvane::yaml {

namespace {

// The range has 6400 characters; those the tree already uses reduce how many can be replaced.
constexpr char32_t firstPrivateUse = 0xE000;
constexpr char32_t lastPrivateUse = 0xF8FF;

bool isPrivateUse(char32_t value) { return value >= firstPrivateUse && value <= lastPrivateUse; }

struct CharacterCensus {
    std::set<char32_t> supplementary;
    std::set<char32_t> privateUse;

    void take(std::string_view text) {
        // decode moves `at` past the character, so the loop has no step of its own.
        for (std::size_t at = 0; at < text.size();) {
            const char32_t value = UTF8::decode(text, at);
            if (value >= 0x10000) supplementary.insert(value);
            if (isPrivateUse(value)) privateUse.insert(value);
        }
    }
};

}  // namespace

SupplementaryShield::SupplementaryShield(const Node& root) {
    CharacterCensus census;
    // An explicit stack keeps deep nesting off the call stack; visiting order doesn't matter
    // because the census only fills sets.
    std::vector<const Node*> pending{&root};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        census.take(node->scalar());
        census.take(node->tag());
        for (const Pair& pair : node->writtenPairs()) {
            pending.push_back(pair.key);
            pending.push_back(pair.value);
        }
        for (const Node* item : node->items()) pending.push_back(item);
    }
    if (census.supplementary.empty()) return;

    char32_t candidate = firstPrivateUse;
    for (char32_t original : census.supplementary) {
        while (candidate <= lastPrivateUse && census.privateUse.contains(candidate)) ++candidate;
        if (candidate > lastPrivateUse) {
            // Too many distinct characters to stand in for: libyaml escapes them, which
            // reads back the same.
            standIns_.clear();
            originals_.clear();
            return;
        }
        standIns_.emplace(original, candidate);
        originals_.emplace(candidate, original);
        ++candidate;
    }
}

// The result views `text` or `buffer`, so it is valid only while the one it views stays unchanged.
std::string_view SupplementaryShield::shield(std::string_view text, std::string& buffer) const {
    if (!active()) return text;
    bool replaced = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        auto found = standIns_.find(UTF8::decode(text, at));
        if (found != standIns_.end()) {
            // Copying starts at the first replacement, with everything before it; texts without
            // one are never copied.
            if (!replaced) buffer.assign(text.substr(0, start));
            replaced = true;
            UTF8::append(found->second, buffer);
        } else if (replaced) {
            buffer.append(text.substr(start, at - start));
        }
    }
    return replaced ? std::string_view(buffer) : text;
}

void SupplementaryShield::restore(std::string& output) const {
    if (!active()) return;
    std::string restored;
    restored.reserve(output.size());
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t start = at;
        const char32_t value = UTF8::decode(output, at);
        // Private-use characters from the tree itself have no entry here, so they are copied
        // through unchanged.
        auto found = isPrivateUse(value) ? originals_.find(value) : originals_.end();
        if (found != originals_.end()) {
            UTF8::append(found->second, restored);
        } else {
            restored.append(output, start, at - start);
        }
    }
    output = std::move(restored);
}

}  // namespace corvane::yaml
