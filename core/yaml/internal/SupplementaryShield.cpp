#include "core/yaml/internal/SupplementaryShield.h"

#include <set>
#include <vector>

namespace corvane::yaml {

namespace {

constexpr char32_t firstPrivateUse = 0xE000;
constexpr char32_t lastPrivateUse = 0xF8FF;

// Length of the UTF-8 sequence starting with `lead`, or 0 for a continuation byte.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Decodes the well-formed sequence at `at`; returns 0 when it is cut off or malformed.
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t length) {
    if (length == 0 || at + length > text.size()) return 0;
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1) return lead;
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if ((byte & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    return value;
}

void appendUtf8(std::string& out, char32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

bool isPrivateUse(char32_t value) { return value >= firstPrivateUse && value <= lastPrivateUse; }

struct CharacterCensus {
    std::set<char32_t> supplementary;
    std::set<char32_t> privateUse;

    void take(std::string_view text) {
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length = sequenceLength(static_cast<unsigned char>(text[at]));
            const char32_t value = decodeAt(text, at, length);
            if (value >= 0x10000) supplementary.insert(value);
            if (isPrivateUse(value)) privateUse.insert(value);
            at += length == 0 ? 1 : length;
        }
    }
};

}  // namespace

SupplementaryShield::SupplementaryShield(const Node& root) {
    CharacterCensus census;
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

std::string_view SupplementaryShield::shield(std::string_view text, std::string& buffer) const {
    if (!active()) return text;
    bool replaced = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text[at]));
        const char32_t value = length == 4 ? decodeAt(text, at, length) : 0;
        auto found = value != 0 ? standIns_.find(value) : standIns_.end();
        if (found != standIns_.end()) {
            if (!replaced) buffer.assign(text.substr(0, at));
            replaced = true;
            appendUtf8(buffer, found->second);
        } else if (replaced) {
            buffer.append(text.substr(at, length == 0 ? 1 : length));
        }
        at += length == 0 ? 1 : length;
    }
    return replaced ? std::string_view(buffer) : text;
}

void SupplementaryShield::restore(std::string& output) const {
    if (!active()) return;
    std::string restored;
    restored.reserve(output.size());
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(output[at]));
        const char32_t value = length == 3 ? decodeAt(output, at, length) : 0;
        auto found = isPrivateUse(value) ? originals_.find(value) : originals_.end();
        if (found != originals_.end()) {
            appendUtf8(restored, found->second);
            at += length;
        } else {
            restored += output[at];
            ++at;
        }
    }
    output = std::move(restored);
}

}  // namespace corvane::yaml
