/*
 * Builds the layout text of a virtual keyboard from two fixed tables plus whatever symbols the
 * spare keys hold at the moment. The tables settle three things: where a symbol sits, which input
 * codes are left over for `spareKeys_`, and the key definitions that source() writes. placeAll()
 * changes what the spare keys hold, so text() has to be fetched again after it returns true, or
 * the places placeOf() reports will not match the layout in use. Lookups try the fixed keys first
 * and the spare ones second.
 */
#include "host/platform/keyboard/VirtualKeymap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <span>

namespace corvane {

namespace {

// A deck key code, its key's Linux input code and the key's symbols without and with Shift.
struct KeymapKey {
    std::uint16_t keyCode;
    std::uint32_t key;
    xkb_keysym_t symbol;
    xkb_keysym_t shifted;
};

// The first two columns are separate number spaces: 125 is the Down arrow as a deck code but the
// left Super key as an input code. Input codes must stay unique here and across `modifierKeys`,
// because source() defines one key for each row. The size must follow the rows: a missing row
// would be zero-filled and add a key with input code 0 and no symbol.
constexpr std::array<KeymapKey, 74> keymapKeys = {{
    {0, 30, XKB_KEY_a, XKB_KEY_A},
    {1, 31, XKB_KEY_s, XKB_KEY_S},
    {2, 32, XKB_KEY_d, XKB_KEY_D},
    {3, 33, XKB_KEY_f, XKB_KEY_F},
    {4, 35, XKB_KEY_h, XKB_KEY_H},
    {5, 34, XKB_KEY_g, XKB_KEY_G},
    {6, 44, XKB_KEY_z, XKB_KEY_Z},
    {7, 45, XKB_KEY_x, XKB_KEY_X},
    {8, 46, XKB_KEY_c, XKB_KEY_C},
    {9, 47, XKB_KEY_v, XKB_KEY_V},
    {11, 48, XKB_KEY_b, XKB_KEY_B},
    {12, 16, XKB_KEY_q, XKB_KEY_Q},
    {13, 17, XKB_KEY_w, XKB_KEY_W},
    {14, 18, XKB_KEY_e, XKB_KEY_E},
    {15, 19, XKB_KEY_r, XKB_KEY_R},
    {16, 21, XKB_KEY_y, XKB_KEY_Y},
    {17, 20, XKB_KEY_t, XKB_KEY_T},
    {31, 24, XKB_KEY_o, XKB_KEY_O},
    {32, 22, XKB_KEY_u, XKB_KEY_U},
    {34, 23, XKB_KEY_i, XKB_KEY_I},
    {35, 25, XKB_KEY_p, XKB_KEY_P},
    {37, 38, XKB_KEY_l, XKB_KEY_L},
    {38, 36, XKB_KEY_j, XKB_KEY_J},
    {40, 37, XKB_KEY_k, XKB_KEY_K},
    {45, 49, XKB_KEY_n, XKB_KEY_N},
    {46, 50, XKB_KEY_m, XKB_KEY_M},
    {18, 2, XKB_KEY_1, XKB_KEY_exclam},
    {19, 3, XKB_KEY_2, XKB_KEY_at},
    {20, 4, XKB_KEY_3, XKB_KEY_numbersign},
    {21, 5, XKB_KEY_4, XKB_KEY_dollar},
    {23, 6, XKB_KEY_5, XKB_KEY_percent},
    {22, 7, XKB_KEY_6, XKB_KEY_asciicircum},
    {26, 8, XKB_KEY_7, XKB_KEY_ampersand},
    {28, 9, XKB_KEY_8, XKB_KEY_asterisk},
    {25, 10, XKB_KEY_9, XKB_KEY_parenleft},
    {29, 11, XKB_KEY_0, XKB_KEY_parenright},
    {27, 12, XKB_KEY_minus, XKB_KEY_underscore},
    {24, 13, XKB_KEY_equal, XKB_KEY_plus},
    {33, 26, XKB_KEY_bracketleft, XKB_KEY_braceleft},
    {30, 27, XKB_KEY_bracketright, XKB_KEY_braceright},
    {42, 43, XKB_KEY_backslash, XKB_KEY_bar},
    {41, 39, XKB_KEY_semicolon, XKB_KEY_colon},
    {39, 40, XKB_KEY_apostrophe, XKB_KEY_quotedbl},
    {43, 51, XKB_KEY_comma, XKB_KEY_less},
    {47, 52, XKB_KEY_period, XKB_KEY_greater},
    {44, 53, XKB_KEY_slash, XKB_KEY_question},
    {50, 41, XKB_KEY_grave, XKB_KEY_asciitilde},
    {49, 57, XKB_KEY_space, XKB_KEY_NoSymbol},
    {36, 28, XKB_KEY_Return, XKB_KEY_NoSymbol},
    {48, 15, XKB_KEY_Tab, XKB_KEY_NoSymbol},
    {51, 14, XKB_KEY_BackSpace, XKB_KEY_NoSymbol},
    {117, 111, XKB_KEY_Delete, XKB_KEY_NoSymbol},
    {53, 1, XKB_KEY_Escape, XKB_KEY_NoSymbol},
    {123, 105, XKB_KEY_Left, XKB_KEY_NoSymbol},
    {124, 106, XKB_KEY_Right, XKB_KEY_NoSymbol},
    {125, 108, XKB_KEY_Down, XKB_KEY_NoSymbol},
    {126, 103, XKB_KEY_Up, XKB_KEY_NoSymbol},
    {115, 102, XKB_KEY_Home, XKB_KEY_NoSymbol},
    {119, 107, XKB_KEY_End, XKB_KEY_NoSymbol},
    // Insert sits where the ANSI layout has Help; the xterm family pastes the selection with
    // Shift+Insert.
    {114, 110, XKB_KEY_Insert, XKB_KEY_NoSymbol},
    {116, 104, XKB_KEY_Prior, XKB_KEY_NoSymbol},
    {121, 109, XKB_KEY_Next, XKB_KEY_NoSymbol},
    {122, 59, XKB_KEY_F1, XKB_KEY_NoSymbol},
    {120, 60, XKB_KEY_F2, XKB_KEY_NoSymbol},
    {99, 61, XKB_KEY_F3, XKB_KEY_NoSymbol},
    {118, 62, XKB_KEY_F4, XKB_KEY_NoSymbol},
    {96, 63, XKB_KEY_F5, XKB_KEY_NoSymbol},
    {97, 64, XKB_KEY_F6, XKB_KEY_NoSymbol},
    {98, 65, XKB_KEY_F7, XKB_KEY_NoSymbol},
    {100, 66, XKB_KEY_F8, XKB_KEY_NoSymbol},
    {101, 67, XKB_KEY_F9, XKB_KEY_NoSymbol},
    {109, 68, XKB_KEY_F10, XKB_KEY_NoSymbol},
    {103, 87, XKB_KEY_F11, XKB_KEY_NoSymbol},
    {111, 88, XKB_KEY_F12, XKB_KEY_NoSymbol},
}};

// An input code, the name of the symbol it gives, and the real modifier that source() binds it to
// with a modifier_map statement.
struct ModifierKey {
    std::uint32_t key;
    const char* symbol;
    const char* modifier;
};

// The modifiers must agree with the masks in the class: XKB orders the real ones Shift, Lock,
// Control, Mod1 to Mod5, so Mod1 is bit 3 (`altMask`) and Mod4 is bit 6 (`superMask`).
constexpr std::array<ModifierKey, 4> modifierKeys = {{
    {42, "Shift_L", "Shift"},
    {29, "Control_L", "Control"},
    {56, "Alt_L", "Mod1"},
    {125, "Super_L", "Mod4"},
}};

// The last input code an X program under XWayland can read (XKB key codes end at 255).
constexpr std::uint32_t lastKey = 247;
// Keys that programs may take for what they are on a PC keyboard whatever symbol they carry:
// Caps Lock, Num Lock and Scroll Lock, the right-hand Shift, Control, Alt and Super, and Menu.
constexpr std::array<std::uint32_t, 8> keptKeys = {58, 69, 70, 54, 97, 100, 126, 127};

// XKB numbers keys by their input code plus 8.
std::string keyName(std::uint32_t key) { return "<K" + std::to_string(key + 8) + ">"; }

std::string symbolName(xkb_keysym_t keysym) {
    char name[64];
    // A keysym without a name becomes NoSymbol, so its key definition still parses instead of
    // spoiling the whole layout.
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return "NoSymbol";
    return name;
}

// Input codes from 1 to `lastKey`, ascending, that none of the three tables claims: 247 less 74, 4
// and 8 leaves 161. Skipping the claimed ones also keeps source() from defining a key twice.
std::vector<std::uint32_t> spareInputCodes() {
    std::vector<std::uint32_t> spare;
    for (std::uint32_t key = 1; key <= lastKey; ++key) {
        const bool taken = std::ranges::find(keymapKeys, key, &KeymapKey::key) != keymapKeys.end() ||
                           std::ranges::find(modifierKeys, key, &ModifierKey::key) != modifierKeys.end() ||
                           std::ranges::find(keptKeys, key) != keptKeys.end();
        if (!taken) spare.push_back(key);
    }
    return spare;
}

std::optional<VirtualKeymap::Place> placeOnOwnKey(xkb_keysym_t keysym) {
    // Rows without a shifted symbol hold NoSymbol there, so without this check NoSymbol would be
    // found as Shift+space, the first such row.
    if (keysym == XKB_KEY_NoSymbol) return std::nullopt;
    for (const KeymapKey& key : keymapKeys) {
        if (key.symbol == keysym) return VirtualKeymap::Place{key.key, false};
        // For example, XKB_KEY_A matches the first row's shifted symbol and gives input code 30
        // with Shift.
        if (key.shifted == keysym) return VirtualKeymap::Place{key.key, true};
    }
    return std::nullopt;
}

}  // namespace

VirtualKeymap::VirtualKeymap(std::chrono::milliseconds spareKeyRest) : spareKeys_(spareInputCodes(), spareKeyRest) {}

std::size_t VirtualKeymap::spareKeyCount() {
    static const std::size_t count = spareInputCodes().size();
    return count;
}

std::optional<VirtualKeymap::Place> VirtualKeymap::keyForKeyCode(std::uint16_t keyCode) {
    const auto found = std::ranges::find(keymapKeys, keyCode, &KeymapKey::keyCode);
    if (found == keymapKeys.end()) return std::nullopt;
    // Shift is left out since a deck code names a key, not a symbol. Code 0 is valid, the A key.
    return Place{found->key, false};
}

std::optional<VirtualKeymap::Place> VirtualKeymap::placeOf(xkb_keysym_t keysym) const {
    if (const auto own = placeOnOwnKey(keysym)) return own;
    // A spare key carries its symbol on its only level, so it needs no Shift.
    if (const auto spare = spareKeys_.keyOf(keysym)) return Place{*spare, false};
    return std::nullopt;
}

bool VirtualKeymap::placeAll(std::span<const xkb_keysym_t> keysyms, SpareKeys::Time now) {
    std::vector<xkb_keysym_t> lacking;
    for (const xkb_keysym_t keysym : keysyms) {
        // NoSymbol ends the list, so a caller may pass a fixed-size buffer with unused entries at
        // its end.
        if (keysym == XKB_KEY_NoSymbol) break;
        if (!placeOnOwnKey(keysym)) lacking.push_back(keysym);
    }
    // False means only that no key changed, not that each symbol got one; placeOf() tells that.
    return !spareKeys_.lend(lacking, now).empty();
}

std::string VirtualKeymap::source() const {
    std::string keycodes = "xkb_keycodes \"corvane\" {\n minimum = 8;\n maximum = 255;\n";
    std::string symbols = "xkb_symbols \"corvane\" {\n";
    // Writes both halves of a key's definition, keeping them in step: input code 30 becomes `<K38>
    // = 38;` and `key <K38> { [ a, A ] };`.
    const auto addKey = [&](std::uint32_t key, const std::string& levels) {
        keycodes += " " + keyName(key) + " = " + std::to_string(key + 8) + ";\n";
        symbols += " key " + keyName(key) + " { [ " + levels + " ] };\n";
    };
    for (const KeymapKey& key : keymapKeys) {
        std::string levels = symbolName(key.symbol);
        if (key.shifted != XKB_KEY_NoSymbol) levels += ", " + symbolName(key.shifted);
        addKey(key.key, levels);
    }
    for (const ModifierKey& modifier : modifierKeys) {
        addKey(modifier.key, modifier.symbol);
        symbols += std::string(" modifier_map ") + modifier.modifier + " { " + keyName(modifier.key) + " };\n";
    }
    for (const SpareKeys::Change& spare : spareKeys_.held()) addKey(spare.key, symbolName(spare.keysym));
    return "xkb_keymap {\n" + keycodes + "};\n" + "xkb_types \"corvane\" { include \"complete\" };\n" +
           "xkb_compat \"corvane\" { include \"complete\" };\n" + symbols + "};\n};\n";
}

std::string VirtualKeymap::text() const {
    const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                             &xkb_context_unref);
    if (!context) return {};
    // Compiling the source and printing it back replaces the "complete" includes with their
    // contents, so the reader needs no XKB data files of its own. It also catches a layout that
    // does not compile before it is sent.
    const std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_keymap_new_from_string(context.get(), source().c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                   XKB_KEYMAP_COMPILE_NO_FLAGS),
        &xkb_keymap_unref);
    if (!keymap) return {};
    // The library allocates this string with malloc, hence std::free; it is copied into the result
    // before being released.
    const std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    return text ? std::string(text.get()) : std::string();
}

}  // namespace corvane
