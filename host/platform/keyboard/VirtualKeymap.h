#pragma once

#include "host/platform/keyboard/SpareKeys.h"

#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// The keyboard layout a virtual keyboard types with. The deck's key codes sit at their places
// on a PC keyboard with their US symbols (so shortcuts reach programs that look at key
// positions as well as those that look at symbols), next to the four modifiers; every other key
// an X program can read (up to input code 247, XKB's 255) lends itself to the characters no
// other key gives (SpareKeys), except the lock keys and the right-hand modifiers, which
// programs may take for what they are whatever their symbol.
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

    // `spareKeyRest`: how long a spare key keeps its symbol after its last press.
    explicit VirtualKeymap(std::chrono::milliseconds spareKeyRest);

    // How many keys lend themselves to new symbols.
    static std::size_t spareKeyCount();
    // The key of a deck key code, absent for a code the deck does not know.
    static std::optional<Place> keyForKeyCode(std::uint16_t keyCode);
    // The key that gives the symbol in the layout as it is; absent when none does.
    std::optional<Place> placeOf(xkb_keysym_t keysym) const;
    bool gives(xkb_keysym_t keysym) const { return placeOf(keysym).has_value(); }
    // The symbol's key was pressed then.
    void pressed(xkb_keysym_t keysym, SpareKeys::Time at) { spareKeys_.pressed(keysym, at); }
    // Gives spare keys to the symbols no key gives, as SpareKeys::lend does; true when the
    // layout's text changed.
    bool placeAll(std::span<const xkb_keysym_t> keysyms, SpareKeys::Time now);
    const SpareKeys& spareKeys() const { return spareKeys_; }
    // The whole layout, self-contained (nothing left to include), as clients compile it; empty
    // when it does not compile.
    std::string text() const;

private:
    std::string source() const;

    SpareKeys spareKeys_;
};

}  // namespace corvane
