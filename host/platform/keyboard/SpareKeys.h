#pragma once

#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace corvane {

// The keys that lend themselves to the symbols a keyboard layout lacks, one symbol each, for
// typing. A new layout is costly for everyone who reads it (every program of the display
// compiles it, a window manager grabs its key bindings anew), so symbols are given keys a batch
// at a time: as many of those ahead in the text as there are keys to spare.
//
// A key takes a new symbol only once it has rested since its last press: a program reads a new
// layout as soon as it comes, possibly before the key events still queued ahead of it (an X
// program under XWayland or on an X server, with the layout it fetches only when it gets to the
// change), and would read the key's new symbol for them.
class SpareKeys {
public:
    using Time = std::chrono::steady_clock::time_point;

    struct Change {
        std::uint32_t key = 0;
        xkb_keysym_t keysym = XKB_KEY_NoSymbol;

        bool operator==(const Change&) const = default;
    };

    SpareKeys(std::vector<std::uint32_t> keys, std::chrono::milliseconds rest);

    std::size_t size() const { return keys_.size(); }
    std::chrono::milliseconds rest() const { return rest_; }

    // The key that holds the symbol now.
    std::optional<std::uint32_t> keyOf(xkb_keysym_t keysym) const;
    // The symbol the key holds now; NoSymbol for a key that holds none (or none of ours).
    xkb_keysym_t symbolOf(std::uint32_t key) const;
    // The key holding the symbol was pressed at that time: it keeps the symbol for its rest.
    void pressed(xkb_keysym_t keysym, Time at);

    // Gives each of the symbols a key, in order, and returns the keys whose symbol changed. A
    // symbol already held keeps its key; a new one takes a key that holds nothing or has rested
    // by `now`, the one used longest ago, never one that an earlier symbol of the same call was
    // given. Stops at a symbol with no name (NoSymbol) or once no key is left to give.
    std::vector<Change> lend(std::span<const xkb_keysym_t> keysyms, Time now);
    // When the next key pressed before `now` will have rested; absent when none is resting.
    std::optional<Time> nextRested(Time now) const;

    // Every key with the symbol it holds, in the order the keys were given.
    std::vector<Change> held() const;

private:
    struct Key {
        std::uint32_t key = 0;
        xkb_keysym_t keysym = XKB_KEY_NoSymbol;
        // The order of use, for the one used longest ago; 0 for never.
        std::uint64_t lastUse = 0;
        std::optional<Time> lastPress;
    };

    bool rested(const Key& key, Time now) const { return !key.lastPress || *key.lastPress + rest_ <= now; }

    std::vector<Key> keys_;
    std::unordered_map<xkb_keysym_t, std::size_t> holders_;
    std::chrono::milliseconds rest_;
    std::uint64_t uses_ = 0;
};

}  // namespace corvane
