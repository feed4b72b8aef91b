#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// The keyboard layout a virtual keyboard types with. The deck's key codes sit at their places
// on a PC keyboard with their US symbols (so shortcuts reach programs that look at key
// positions as well as those that look at symbols), next to the four modifiers; spare keys
// take the characters no other key gives, each until it is needed for another.
class VirtualKeymap {
public:
    // Where a symbol is: the key's Linux input code (the evdev code the protocols carry) and
    // whether Shift must be held for it.
    struct Place {
        std::uint32_t key = 0;
        bool shift = false;

        bool operator==(const Place&) const = default;
    };

    // The real modifier masks of the layout's modifier keys.
    static constexpr std::uint32_t shiftMask = 1u << 0;
    static constexpr std::uint32_t controlMask = 1u << 2;
    static constexpr std::uint32_t altMask = 1u << 3;
    static constexpr std::uint32_t superMask = 1u << 6;
    static constexpr std::size_t spareKeyCount = 100;

    VirtualKeymap();

    // The key of a deck key code, absent for a code the deck does not know.
    static std::optional<Place> keyForKeyCode(std::uint16_t keyCode);
    // The key that gives the symbol; a symbol no key gives takes the spare key used longest ago,
    // and `changed` is set because the layout's text changed.
    Place placeFor(xkb_keysym_t keysym, bool& changed);
    // Gives each of the symbols a key, in order, with at most one change of the layout: spare
    // keys go to the symbols no key gives, taken from those used longest ago but never from
    // another symbol of the same call. The number of symbols placed, from the first; it stops
    // at a symbol with no name (NoSymbol) or once every spare key holds one of them. `changed`
    // is set when the layout's text changed.
    std::size_t placeAll(std::span<const xkb_keysym_t> keysyms, bool& changed);
    // Whether a key of the layout as it is gives the symbol (placeFor() would not change it).
    bool gives(xkb_keysym_t keysym) const;
    // The whole layout, self-contained (nothing left to include), as clients compile it; empty
    // when it does not compile.
    std::string text() const;

private:
    struct SpareKey {
        std::uint32_t key = 0;
        xkb_keysym_t keysym = XKB_KEY_NoSymbol;
        std::uint64_t lastUse = 0;
    };

    std::string source() const;

    std::vector<SpareKey> spareKeys_;
    std::uint64_t uses_ = 0;
};

}  // namespace corvane
