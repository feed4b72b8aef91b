#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"

#include "host/platform/wayland/WaylandDisplay.h"

#include <wayland-client.h>
#include <wayland-protocols/virtual-keyboard-unstable-v1-client-protocol.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace corvane {

namespace {

constexpr std::uint32_t keymapFormatXkbV1 = 1;
constexpr std::uint32_t keyReleased = 0;
constexpr std::uint32_t keyPressed = 1;

std::uint32_t eventTime() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint32_t modifierMask(std::uint64_t flags) {
    std::uint32_t mask = 0;
    if (flags & ModifierFlag::shift) mask |= VirtualKeymap::shiftMask;
    if (flags & ModifierFlag::control) mask |= VirtualKeymap::controlMask;
    if (flags & ModifierFlag::option) mask |= VirtualKeymap::altMask;
    if (flags & ModifierFlag::command) mask |= VirtualKeymap::superMask;
    return mask;
}

// Line breaks are Return, not Linefeed.
xkb_keysym_t keysymOfCodePoint(char32_t codePoint) {
    if (codePoint == U'\n' || codePoint == U'\r') return XKB_KEY_Return;
    return xkb_utf32_to_keysym(codePoint);
}

// The key symbols that type the character, one per code point; absent when one of its code
// points has none.
std::optional<std::vector<xkb_keysym_t>> keysymsOf(const QString& character) {
    // A CR LF pair is one line break.
    const QString text = character == QStringLiteral("\r\n") ? QStringLiteral("\n") : character;
    std::vector<xkb_keysym_t> keysyms;
    for (const char32_t codePoint : text.toUcs4()) {
        keysyms.push_back(keysymOfCodePoint(codePoint));
        if (keysyms.back() == XKB_KEY_NoSymbol) return std::nullopt;
    }
    return keysyms;
}

}  // namespace

VirtualKeyboardKeyEvents::VirtualKeyboardKeyEvents(std::string socket) : socket_(std::move(socket)) { ready(); }

VirtualKeyboardKeyEvents::~VirtualKeyboardKeyEvents() { disconnect(); }

std::string VirtualKeyboardKeyEvents::missingRoute() const {
    return "This Wayland compositor offers no virtual keyboard to other programs (zwp_virtual_keyboard_v1), "
           "so the host cannot type text or press shortcuts in its windows; presses that need keys fail.";
}

void VirtualKeyboardKeyEvents::disconnect() {
    if (keyboard_) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (manager_) zwp_virtual_keyboard_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    keyboard_ = nullptr;
    manager_ = nullptr;
    seat_ = nullptr;
    if (display_) display_->flush();
    display_.reset();
    keymapSent_ = false;
}

bool VirtualKeyboardKeyEvents::ready() {
    // The globals may have changed since the last post: what the compositor said meanwhile is
    // read on the way, without waiting for it (the post itself ends with a wait).
    if (display_ && display_->dispatchAvailable() && keyboard_ &&
        display_->global(zwp_virtual_keyboard_manager_v1_interface.name)) {
        offered_ = true;
        return true;
    }
    disconnect();
    display_ = std::make_unique<WaylandDisplay>(socket_);
    seat_ = static_cast<wl_seat*>(display_->bind(wl_seat_interface.name, &wl_seat_interface, 1));
    manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        display_->bind(zwp_virtual_keyboard_manager_v1_interface.name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    if (seat_ && manager_) keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    // A compositor that refuses this client the keyboard ends the connection with an error.
    offered_ = keyboard_ && display_->roundtrip();
    if (!offered_) disconnect();
    return offered_;
}

bool VirtualKeyboardKeyEvents::sendKeymap() {
    const std::string text = keymap_.text();
    if (text.empty()) return false;
    const int fd = ::memfd_create("corvane-keymap", MFD_CLOEXEC);
    if (fd < 0) return false;
    // The size counts the final NUL, as clients map it.
    const auto size = static_cast<std::uint32_t>(text.size() + 1);
    bool written = ::write(fd, text.c_str(), size) == static_cast<ssize_t>(size);
    if (written) zwp_virtual_keyboard_v1_keymap(keyboard_, keymapFormatXkbV1, fd, size);
    ::close(fd);
    keymapSent_ = written;
    if (written) ++layoutsSent_;
    return written;
}

void VirtualKeyboardKeyEvents::sendPress(VirtualKeymap::Place place, std::uint32_t modifiers) {
    if (place.shift) modifiers |= VirtualKeymap::shiftMask;
    if (modifiers) zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard_, eventTime(), place.key, keyPressed);
    zwp_virtual_keyboard_v1_key(keyboard_, eventTime(), place.key, keyReleased);
    if (modifiers) zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
}

bool VirtualKeyboardKeyEvents::postKey(KeyCombination combination) {
    const auto place = VirtualKeymap::keyForKeyCode(combination.keyCode);
    if (!place || !ready()) return false;
    if (!keymapSent_ && !sendKeymap()) return false;
    sendPress(*place, modifierMask(combination.flags));
    return display_->roundtrip();
}

// Queues the character's keys, and the layout first where it needs a spare key; nothing when
// one of its code points has no key symbol.
bool VirtualKeyboardKeyEvents::sendCharacter(const QString& character) {
    const auto keysyms = keysymsOf(character);
    if (!keysyms) return false;
    for (const xkb_keysym_t keysym : *keysyms) {
        bool changed = !keymapSent_;
        const VirtualKeymap::Place place = keymap_.placeFor(keysym, changed);
        if (changed && !sendKeymap()) return false;
        sendPress(place, 0);
    }
    return true;
}

bool VirtualKeyboardKeyEvents::typeCharacter(const QString& character) { return typeCharacters({character}) == 1; }

qsizetype VirtualKeyboardKeyEvents::typeCharacters(const QStringList& characters) {
    if (!ready()) return 0;
    qsizetype typed = 0;
    while (typed < characters.size()) {
        const qsizetype batchEnd = std::min(characters.size(), typed + batchSize);
        const std::uint64_t layoutsBefore = layoutsSent_;
        qsizetype sent = typed;
        bool unsendable = false;
        while (sent < batchEnd && layoutsSent_ - layoutsBefore < layoutsPerBatch) {
            unsendable = !sendCharacter(characters[sent]);
            if (unsendable) break;
            ++sent;
        }
        // A batch counts once the compositor has handled it.
        if (!display_->roundtrip()) break;
        typed = sent;
        if (unsendable) break;
    }
    return typed;
}

bool VirtualKeyboardKeyEvents::readyWithoutBlocking() {
    if (!keymapSent_ || !keyboard_) return false;
    // A compositor that withdrew the keyboard meanwhile is left to ready(), which connects again.
    return display_->dispatchAvailable() && display_->global(zwp_virtual_keyboard_manager_v1_interface.name);
}

bool VirtualKeyboardKeyEvents::typesWithoutBlocking(const QStringList& characters) {
    if (characters.size() > batchSize || !readyWithoutBlocking()) return false;
    return std::ranges::all_of(characters, [this](const QString& character) {
        const auto keysyms = keysymsOf(character);
        return keysyms && std::ranges::all_of(*keysyms, [this](xkb_keysym_t keysym) { return keymap_.gives(keysym); });
    });
}

QCoro::Task<qsizetype> VirtualKeyboardKeyEvents::typeCharactersWithoutBlocking(QStringList characters) {
    qsizetype sent = 0;
    while (sent < characters.size() && sendCharacter(characters[sent])) ++sent;
    // The characters count once the compositor has handled them.
    if (!co_await display_->roundtripOnEventLoop()) co_return 0;
    co_return sent;
}

bool VirtualKeyboardKeyEvents::postsKeyWithoutBlocking(KeyCombination combination) {
    return VirtualKeymap::keyForKeyCode(combination.keyCode) && readyWithoutBlocking();
}

QCoro::Task<bool> VirtualKeyboardKeyEvents::postKeyWithoutBlocking(KeyCombination combination) {
    const auto place = VirtualKeymap::keyForKeyCode(combination.keyCode);
    if (!place) co_return false;
    sendPress(*place, modifierMask(combination.flags));
    // The compositor handles a connection's requests in order, and the keyboard already has its
    // layout: the combination counts once its requests have left, with no wait for the
    // compositor's answer. Whatever the compositor says meanwhile (an error, a withdrawn
    // keyboard) is read before the next post. Only requests still queued are waited for.
    if (display_->sendAll()) co_return true;
    co_return co_await display_->roundtripOnEventLoop();
}

}  // namespace corvane
