#include "host/platform/keyboard/X11KeyEvents.h"

#include "host/platform/keyboard/CharacterSymbols.h"
#include "host/platform/keyboard/SpareKeys.h"
#include "host/platform/keyboard/X11BorrowedKeys.h"
#include "host/platform/x11/X11Requests.h"
#include "host/platform/x11/X11WindowManagerRoundTrip.h"

#include <QtCore/QList>

#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace corvane {

namespace {

using namespace std::chrono_literals;

// The least time between a spare key's last press and its new meaning: a program may still be
// reading the key's previous mapping for a character just typed on it, as X programs fetch a
// new mapping once they get to its notice, and then read the keys queued before it with it
// (xterm on a busy machine took more than 20 ms and typed the wrong characters; beside a whole
// test suite and other builds, more than 150 ms). Only texts with more new symbols than the
// server has spare keys wait for it.
constexpr std::chrono::milliseconds spareKeyRest{1000};
// How long a text waits for the window manager to handle the last keyboard-mapping change
// before it makes the next.
constexpr std::chrono::milliseconds windowManagerLimit{10000};

// The symbols of the deck's virtual key codes (ANSI positions).
std::optional<xkb_keysym_t> keysymForKeyCode(std::uint16_t keyCode) {
    static const std::map<std::uint16_t, xkb_keysym_t> table = {
        {0, XKB_KEY_a},
        {1, XKB_KEY_s},
        {2, XKB_KEY_d},
        {3, XKB_KEY_f},
        {4, XKB_KEY_h},
        {5, XKB_KEY_g},
        {6, XKB_KEY_z},
        {7, XKB_KEY_x},
        {8, XKB_KEY_c},
        {9, XKB_KEY_v},
        {11, XKB_KEY_b},
        {12, XKB_KEY_q},
        {13, XKB_KEY_w},
        {14, XKB_KEY_e},
        {15, XKB_KEY_r},
        {16, XKB_KEY_y},
        {17, XKB_KEY_t},
        {31, XKB_KEY_o},
        {32, XKB_KEY_u},
        {34, XKB_KEY_i},
        {35, XKB_KEY_p},
        {37, XKB_KEY_l},
        {38, XKB_KEY_j},
        {40, XKB_KEY_k},
        {45, XKB_KEY_n},
        {46, XKB_KEY_m},
        {18, XKB_KEY_1},
        {19, XKB_KEY_2},
        {20, XKB_KEY_3},
        {21, XKB_KEY_4},
        {23, XKB_KEY_5},
        {22, XKB_KEY_6},
        {26, XKB_KEY_7},
        {28, XKB_KEY_8},
        {25, XKB_KEY_9},
        {29, XKB_KEY_0},
        {27, XKB_KEY_minus},
        {24, XKB_KEY_equal},
        {33, XKB_KEY_bracketleft},
        {30, XKB_KEY_bracketright},
        {42, XKB_KEY_backslash},
        {41, XKB_KEY_semicolon},
        {39, XKB_KEY_apostrophe},
        {43, XKB_KEY_comma},
        {47, XKB_KEY_period},
        {44, XKB_KEY_slash},
        {50, XKB_KEY_grave},
        {49, XKB_KEY_space},
        {36, XKB_KEY_Return},
        {48, XKB_KEY_Tab},
        {51, XKB_KEY_BackSpace},
        {117, XKB_KEY_Delete},
        {53, XKB_KEY_Escape},
        {123, XKB_KEY_Left},
        {124, XKB_KEY_Right},
        {125, XKB_KEY_Down},
        {126, XKB_KEY_Up},
        {114, XKB_KEY_Insert},
        {115, XKB_KEY_Home},
        {119, XKB_KEY_End},
        {116, XKB_KEY_Prior},
        {121, XKB_KEY_Next},
        {122, XKB_KEY_F1},
        {120, XKB_KEY_F2},
        {99, XKB_KEY_F3},
        {118, XKB_KEY_F4},
        {96, XKB_KEY_F5},
        {97, XKB_KEY_F6},
        {98, XKB_KEY_F7},
        {100, XKB_KEY_F8},
        {101, XKB_KEY_F9},
        {109, XKB_KEY_F10},
        {103, XKB_KEY_F11},
        {111, XKB_KEY_F12},
    };
    const auto found = table.find(keyCode);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace

struct X11KeyEvents::Keyboard {
    // Where a symbol is in the layout: its key, and whether Shift must be held for it.
    struct Place {
        xcb_keycode_t key = 0;
        bool shift = false;
    };

    xcb_connection_t* xcb = nullptr;
    bool trusted = false;
    // Why the keyboard cannot be driven, for the user; empty once it can.
    std::string problem;
    xkb_context* context = nullptr;
    std::int32_t deviceId = -1;
    xcb_keycode_t minKey = 0;
    xcb_keycode_t maxKey = 0;
    std::uint8_t symsPerKey = 0;

    std::unordered_map<xkb_keysym_t, Place> layout;
    std::chrono::steady_clock::time_point layoutRead{};
    bool layoutValid = false;
    // Key codes without symbols that we map to characters the layout lacks.
    std::vector<xcb_keycode_t> spareKeyCodes;
    std::optional<SpareKeys> spareKeys;
    std::unique_ptr<X11BorrowedKeys> borrowed;
    std::unique_ptr<X11WindowManagerRoundTrip> windowManager;
    // A keyboard-mapping change the window manager has not been seen to handle yet.
    bool mappingUnseen = false;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t windowManagerCheck = XCB_ATOM_NONE;
    // The window the server last said has the input focus.
    xcb_window_t focus = XCB_NONE;
    // Why the last typing stopped, in the user's words.
    std::string failure;

    Keyboard() {
        const std::string cannot = "Corvane Host cannot send keyboard events: ";
        xcb = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(xcb)) {
            problem = cannot + (std::getenv("DISPLAY")
                                    ? "the X display named by DISPLAY cannot be opened."
                                    : "there is no X display (DISPLAY is not set). Start it from a desktop "
                                      "session.");
            return;
        }
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(xcb, &xcb_test_id);
        if (!xtest || !xtest->present) {
            problem = cannot + "the X server lacks the XTest extension.";
            return;
        }
        if (!xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
            problem = cannot + "the X server lacks the XKEYBOARD extension.";
            return;
        }
        deviceId = xkb_x11_get_core_keyboard_device_id(xcb);
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (deviceId < 0 || !context) {
            problem = cannot + "the X server reports no core keyboard.";
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(xcb);
        minKey = setup->min_keycode;
        maxKey = setup->max_keycode;
        // Key codes an earlier host left borrowed are spare again.
        borrowed = std::make_unique<X11BorrowedKeys>(xcb);
        borrowed->reclaimOrphans();
        findSpareKeys();
        windowManager = std::make_unique<X11WindowManagerRoundTrip>(xcb);
        activeWindow = X11Requests::internAtom(xcb, "_NET_ACTIVE_WINDOW");
        windowManagerCheck = X11Requests::internAtom(xcb, "_NET_SUPPORTING_WM_CHECK");
        trusted = true;
    }

    ~Keyboard() {
        windowManager.reset();
        borrowed.reset();
        if (context) xkb_context_unref(context);
        xcb_disconnect(xcb);
    }

    void findSpareKeys() {
        const std::uint8_t count = static_cast<std::uint8_t>(maxKey - minKey + 1);
        auto cookie = xcb_get_keyboard_mapping(xcb, minKey, count);
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(xcb, cookie, nullptr);
        if (!reply) return;
        symsPerKey = reply->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int index = 0; index < count; ++index) {
            const xcb_keysym_t* keySyms = syms + index * symsPerKey;
            if (std::all_of(keySyms, keySyms + symsPerKey, [](xcb_keysym_t sym) { return sym == 0; }))
                spareKeyCodes.push_back(static_cast<xcb_keycode_t>(minKey + index));
        }
        std::free(reply);
        spareKeys.emplace(std::vector<std::uint32_t>(spareKeyCodes.begin(), spareKeyCodes.end()), spareKeyRest);
    }

    bool isSpare(xcb_keycode_t key) const { return std::ranges::find(spareKeyCodes, key) != spareKeyCodes.end(); }

    // Reads the layout again when it may have changed since (at most once a second).
    void refreshLayout() {
        const auto now = std::chrono::steady_clock::now();
        if (layoutValid && now - layoutRead < 1s) return;
        xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, xcb, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap) return;
        xkb_state* state = xkb_x11_state_new_from_device(keymap, xcb, deviceId);
        const xkb_layout_index_t group = state ? xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
        const xkb_mod_mask_t shiftMask = 1u << xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
        layout.clear();
        for (xkb_keycode_t key = minKey; key <= maxKey; ++key) {
            if (isSpare(static_cast<xcb_keycode_t>(key))) continue;
            const xkb_layout_index_t keyGroup = group < xkb_keymap_num_layouts_for_key(keymap, key) ? group : 0;
            // Level 0 needs no modifier; level 1 is used when Shift alone reaches it.
            for (xkb_level_index_t level = 0; level < 2 && level < xkb_keymap_num_levels_for_key(keymap, key, keyGroup);
                 ++level) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap, key, keyGroup, level, &syms) != 1) continue;
                if (level == 1) {
                    xkb_mod_mask_t masks[8];
                    const std::size_t n = xkb_keymap_key_get_mods_for_level(keymap, key, keyGroup, level, masks, 8);
                    if (std::find(masks, masks + n, shiftMask) == masks + n) continue;
                }
                layout.try_emplace(syms[0], Place{static_cast<xcb_keycode_t>(key), level == 1});
            }
        }
        if (state) xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        layoutRead = now;
        layoutValid = true;
    }

    // Where the symbol is now: on a key of the layout, or on a spare key.
    std::optional<Place> placeOf(xkb_keysym_t keysym) {
        refreshLayout();
        if (const auto found = layout.find(keysym); found != layout.end()) return found->second;
        if (spareKeys)
            if (const auto spare = spareKeys->keyOf(keysym)) return Place{static_cast<xcb_keycode_t>(*spare), false};
        return std::nullopt;
    }

    // Gives spare keys to the symbols the layout lacks, from the first on, as many as rested
    // keys take, waiting for keys to rest until the first symbols (`needed` of them) have keys;
    // the mapping changes at once. False, with the reason, when they cannot have keys.
    bool layOut(const std::vector<xkb_keysym_t>& keysyms, std::size_t needed) {
        refreshLayout();
        std::vector<xkb_keysym_t> lacking;
        std::size_t lackingNeeded = 0;
        for (std::size_t index = 0; index < keysyms.size(); ++index) {
            if (layout.contains(keysyms[index])) continue;
            lacking.push_back(keysyms[index]);
            if (index < needed) lackingNeeded = lacking.size();
        }
        if (lackingNeeded == 0) return true;
        if (!spareKeys || spareKeys->size() == 0 || symsPerKey == 0) {
            failure = "the keyboard layout has no spare key code for characters it lacks";
            return false;
        }
        std::map<std::uint32_t, xkb_keysym_t> changes;
        const auto placed = [&] {
            return std::all_of(lacking.begin(), lacking.begin() + static_cast<std::ptrdiff_t>(lackingNeeded),
                               [&](xkb_keysym_t keysym) { return spareKeys->keyOf(keysym).has_value(); });
        };
        while (true) {
            const auto now = std::chrono::steady_clock::now();
            for (const SpareKeys::Change& change : spareKeys->lend(lacking, now)) changes[change.key] = change.keysym;
            if (placed()) break;
            const auto rested = spareKeys->nextRested(now);
            if (!rested) {
                failure = "a character needs more symbols than the keyboard layout has spare key codes";
                return false;
            }
            std::this_thread::sleep_until(*rested);
        }
        return changes.empty() || remap(changes);
    }

    // Maps the spare keys anew in one change, once the window manager handled the last one.
    bool remap(const std::map<std::uint32_t, xkb_keysym_t>& changes) {
        if (mappingUnseen && !windowManager->wait(windowManagerLimit)) {
            failure = "the window manager did not take the last keyboard-mapping change within " +
                      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(windowManagerLimit).count()) +
                      " s";
            return false;
        }
        std::vector<std::pair<xcb_keycode_t, std::uint32_t>> keys;
        for (const auto& [key, keysym] : changes) keys.emplace_back(static_cast<xcb_keycode_t>(key), keysym);
        borrowed->borrow(keys);
        mappingUnseen = true;
        return true;
    }

    // Once the window manager handled the last keyboard-mapping change, within a bound.
    void letWindowManagerCatchUp() {
        if (mappingUnseen) windowManager->wait(windowManagerLimit);
        mappingUnseen = false;
    }

    std::optional<Place> placeFor(xkb_keysym_t keysym) {
        if (const auto place = placeOf(keysym)) return place;
        if (!layOut({keysym}, 1)) return std::nullopt;
        return placeOf(keysym);
    }

    // A window that the root window's property names; absent when it names none.
    std::optional<xcb_window_t> rootWindowProperty(xcb_atom_t property) {
        const X11Requests::Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(xcb,
                                   xcb_get_property(xcb, 0, xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root,
                                                    property, XCB_ATOM_WINDOW, 0, 1),
                                   nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }

    // The window that has the keyboard focus now, or why none has: no input focus, the window
    // manager's own window holding it (as openbox's does when no window is focused), or the
    // window manager naming no active window.
    std::expected<xcb_window_t, std::string> focusedWindow() {
        if (!sync()) return std::unexpected(std::string("the X display did not answer"));
        const std::string none = "no window has the keyboard focus";
        if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT) return std::unexpected(none);
        if (rootWindowProperty(windowManagerCheck) == focus) return std::unexpected(none);
        if (rootWindowProperty(activeWindow) == XCB_NONE) return std::unexpected(none);
        return focus;
    }

    // A key that gives the symbol without Shift, for modifiers.
    std::optional<xcb_keycode_t> unshiftedKeyFor(xkb_keysym_t keysym) {
        refreshLayout();
        const auto found = layout.find(keysym);
        if (found == layout.end() || found->second.shift) return std::nullopt;
        return found->second.key;
    }

    void fake(std::uint8_t type, xcb_keycode_t key) {
        xcb_test_fake_input(xcb, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // Sends the queued requests and waits until the server has handled them; `focus` is then
    // the window that had the input focus.
    bool sync() {
        const X11Requests::Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
        if (reply) focus = reply->focus;
        return reply && !xcb_connection_has_error(xcb);
    }

    // Presses the key with the modifier keys held, then releases all in reverse order.
    bool press(xcb_keycode_t key, const std::vector<xcb_keycode_t>& modifiers) {
        for (xcb_keycode_t modifier : modifiers) fake(XCB_KEY_PRESS, modifier);
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
            fake(XCB_KEY_RELEASE, *modifier);
        return sync();
    }
};

X11KeyEvents::X11KeyEvents() : keyboard_(std::make_unique<Keyboard>()) {}

X11KeyEvents::~X11KeyEvents() = default;

bool X11KeyEvents::isTrusted() const { return keyboard_->trusted; }

std::string X11KeyEvents::missingRoute() const { return keyboard_->problem; }

bool X11KeyEvents::postKey(KeyCombination combination) {
    auto& keyboard = *keyboard_;
    const auto keysym = keysymForKeyCode(combination.keyCode);
    if (!keyboard.trusted || !keysym) return false;
    static constexpr std::pair<std::uint64_t, xkb_keysym_t> modifierKeys[] = {
        {ModifierFlag::control, XKB_KEY_Control_L},
        {ModifierFlag::option, XKB_KEY_Alt_L},
        {ModifierFlag::shift, XKB_KEY_Shift_L},
        {ModifierFlag::command, XKB_KEY_Super_L},
    };
    std::vector<xcb_keycode_t> modifiers;
    for (const auto& [flag, modifierKeysym] : modifierKeys) {
        if (!(combination.flags & flag)) continue;
        const auto key = keyboard.unshiftedKeyFor(modifierKeysym);
        if (!key) return false;
        modifiers.push_back(*key);
    }
    const auto place = keyboard.placeFor(*keysym);
    if (!place) return false;
    // A symbol on the shifted level is sent with Shift unless the combination holds it already.
    if (place->shift && !(combination.flags & ModifierFlag::shift)) {
        const auto shift = keyboard.unshiftedKeyFor(XKB_KEY_Shift_L);
        if (!shift) return false;
        modifiers.push_back(*shift);
    }
    return keyboard.press(place->key, modifiers);
}

std::string X11KeyEvents::lastFailure() const {
    if (!isTrusted()) return missingRoute();
    return keyboard_->failure.empty() ? "check that the X display is still reachable" : keyboard_->failure;
}

bool X11KeyEvents::typeCharacter(const QString& character) { return typeCharacters({character}) == 1; }

void X11KeyEvents::beginText(const QStringList& characters) {
    auto& keyboard = *keyboard_;
    text_ = characters;
    textTyped_ = 0;
    textWindow_.reset();
    inText_ = true;
    keyboard.failure.clear();
    if (!keyboard.trusted) return;
    const auto focused = keyboard.focusedWindow();
    if (focused) textWindow_ = *focused;
    else keyboard.failure = focused.error();
}

void X11KeyEvents::endText() {
    inText_ = false;
    text_.clear();
    // The window manager has handled the keyboard's mappings when the press ends: it maps and
    // focuses the user's next window at once.
    if (keyboard_->trusted) keyboard_->letWindowManagerCatchUp();
}

qsizetype X11KeyEvents::typeCharacters(const QStringList& characters) {
    auto& keyboard = *keyboard_;
    const bool ownText = !inText_;
    if (ownText) beginText(characters);
    const qsizetype offset = textTyped_;
    qsizetype typed = 0;
    if (keyboard.trusted && textWindow_) {
        keyboard.failure.clear();
        for (const QString& character : characters) {
            if (!typeOne(character, offset + typed)) break;
            ++typed;
            textTyped_ = offset + typed;
            // The window that had the focus when the text began had it when the server handled
            // the keys: the answer to the round trip after them tells.
            if (keyboard.focus != *textWindow_) {
                keyboard.failure = "the window being typed into lost the keyboard focus after " +
                                   std::to_string(textTyped_ - 1) + " characters";
                --typed;
                break;
            }
            std::this_thread::sleep_for(characterPause);
        }
    }
    textTyped_ = offset + typed;
    if (ownText) endText();
    return typed;
}

bool X11KeyEvents::typeOne(const QString& character, qsizetype ahead) {
    auto& keyboard = *keyboard_;
    const auto keysyms = keysymsOfCharacter(character);
    if (!keysyms) {
        keyboard.failure = "the character U+" +
                           QString::number(character.toUcs4().value(0), 16).toUpper().toStdString() +
                           " has no key symbol";
        return false;
    }
    if (!std::ranges::all_of(*keysyms, [&](xkb_keysym_t keysym) { return keyboard.placeOf(keysym).has_value(); })) {
        // One mapping change gives keys to the symbols ahead in the text that rested keys take.
        std::vector<xkb_keysym_t> ahead_ = *keysyms;
        for (qsizetype index = ahead + 1; index < text_.size(); ++index) {
            const auto more = keysymsOfCharacter(text_[index]);
            if (!more) break;
            ahead_.insert(ahead_.end(), more->begin(), more->end());
        }
        if (!keyboard.layOut(ahead_, keysyms->size())) return false;
    }
    for (const xkb_keysym_t keysym : *keysyms) {
        const auto place = keyboard.placeOf(keysym);
        if (!place) return false;
        std::vector<xcb_keycode_t> modifiers;
        if (place->shift) {
            const auto shift = keyboard.unshiftedKeyFor(XKB_KEY_Shift_L);
            if (!shift) return false;
            modifiers.push_back(*shift);
        }
        if (!keyboard.press(place->key, modifiers)) return false;
        if (keyboard.spareKeys) keyboard.spareKeys->pressed(keysym, std::chrono::steady_clock::now());
    }
    return true;
}

}  // namespace corvane
