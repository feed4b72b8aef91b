/*
 * Keeps track of which spare key holds which symbol and decides which key to give away next.
 * lend() assigns symbols, pressed() records when a key was used, and nextRested() tells a caller
 * whose symbols found no key how long to wait before calling lend() again. holders_ maps a symbol
 * to an index into keys_, which keeps its size after construction, so the indexes stay valid.
 */
#include "host/platform/keyboard/SpareKeys.h"

#include <algorithm>
#include <ranges>

namespace corvane {

SpareKeys::SpareKeys(std::vector<std::uint32_t> keys, std::chrono::milliseconds rest) : rest_(rest) {
    for (const std::uint32_t key : keys)
        keys_.push_back({.key = key, .keysym = XKB_KEY_NoSymbol, .lastUse = 0, .lastPress = std::nullopt});
}

std::optional<std::uint32_t> SpareKeys::keyOf(xkb_keysym_t keysym) const {
    const auto found = holders_.find(keysym);
    if (found == holders_.end()) return std::nullopt;
    return keys_[found->second].key;
}

xkb_keysym_t SpareKeys::symbolOf(std::uint32_t key) const {
    const auto found = std::ranges::find(keys_, key, &Key::key);
    return found == keys_.end() ? XKB_KEY_NoSymbol : found->keysym;
}

void SpareKeys::pressed(xkb_keysym_t keysym, Time at) {
    const auto found = holders_.find(keysym);
    if (found == holders_.end()) return;
    Key& key = keys_[found->second];
    key.lastPress = at;
    key.lastUse = ++uses_;
}

std::vector<SpareKeys::Change> SpareKeys::lend(std::span<const xkb_keysym_t> keysyms, Time now) {
    // Every key given here counts as used after those of earlier calls.
    const std::uint64_t firstUse = uses_ + 1;
    std::vector<Change> changes;
    for (const xkb_keysym_t keysym : keysyms) {
        if (keysym == XKB_KEY_NoSymbol) break;
        if (const auto held = holders_.find(keysym); held != holders_.end()) {
            // Refreshing the use number also keeps this key from being taken by a later symbol of
            // the same call.
            keys_[held->second].lastUse = ++uses_;
            continue;
        }
        const auto free = [&](const Key& key) { return key.lastUse < firstUse && rested(key, now); };
        auto candidates = keys_ | std::views::filter(free);
        // Keys never used have 0 and go first, in the order given; after them, a key last used at
        // 2 goes before one at 4.
        const auto chosen = std::ranges::min_element(candidates, {}, &Key::lastUse);
        if (chosen == candidates.end()) break;
        Key& key = *chosen;
        // Otherwise keyOf() would still name this key for a symbol it no longer gives.
        if (key.keysym != XKB_KEY_NoSymbol) holders_.erase(key.keysym);
        key.keysym = keysym;
        key.lastUse = ++uses_;
        // Its presses of the old symbol are past their rest; the new one has none yet.
        key.lastPress.reset();
        holders_[keysym] = static_cast<std::size_t>(&key - keys_.data());
        changes.push_back({key.key, keysym});
    }
    return changes;
}

std::optional<SpareKeys::Time> SpareKeys::nextRested(Time now) const {
    std::optional<Time> earliest;
    // With a rest of 500 ms and presses at 100 and 300, a call at 400 returns 600.
    for (const Key& key : keys_)
        if (!rested(key, now) && (!earliest || *key.lastPress + rest_ < *earliest)) earliest = *key.lastPress + rest_;
    return earliest;
}

std::vector<SpareKeys::Change> SpareKeys::held() const {
    std::vector<Change> held;
    for (const Key& key : keys_)
        if (key.keysym != XKB_KEY_NoSymbol) held.push_back({key.key, key.keysym});
    return held;
}

}  // namespace corvane
