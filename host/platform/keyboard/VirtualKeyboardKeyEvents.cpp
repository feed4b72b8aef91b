#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"

#include "host/platform/keyboard/CharacterSymbols.h"

#include "host/platform/wayland/CompositorBacklog.h"
#include "host/platform/wayland/WaylandDisplay.h"

#include <wayland-client.h>
#include <wayland-protocols/virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-protocols/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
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

}  // namespace

// The compositor's windows as its foreign toplevel protocol lists them, on the keyboard's own
// connection: which one has the focus, and which closed. Absent where the compositor does not
// offer the protocol; then the text is not followed.
struct VirtualKeyboardKeyEvents::Focus {
    struct Toplevel {
        Focus* focus = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::uint64_t id = 0;
        std::string name;
        bool activated = false;
        bool pendingActivated = false;
    };

    explicit Focus(zwlr_foreign_toplevel_manager_v1* bound) : manager(bound) {
        static const zwlr_foreign_toplevel_manager_v1_listener listener = {
            .toplevel = [](void* data, zwlr_foreign_toplevel_manager_v1*,
                           zwlr_foreign_toplevel_handle_v1* handle) { static_cast<Focus*>(data)->add(handle); },
            .finished = [](void* data,
                           zwlr_foreign_toplevel_manager_v1*) { static_cast<Focus*>(data)->finished = true; },
        };
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &listener, this);
    }
    ~Focus() {
        for (const auto& toplevel : toplevels) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
        // Whatever the compositor still says of the list goes to an object no longer there.
        if (!finished) zwlr_foreign_toplevel_manager_v1_stop(manager);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
    }

    void add(zwlr_foreign_toplevel_handle_v1* handle) {
        static const zwlr_foreign_toplevel_handle_v1_listener listener = {
            .title = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                        const char* title) { static_cast<Toplevel*>(data)->name = title ? title : ""; },
            .app_id = [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
            .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
            .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
            .state =
                [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
                    auto* toplevel = static_cast<Toplevel*>(data);
                    toplevel->pendingActivated = false;
                    const auto* state = static_cast<const std::uint32_t*>(states->data);
                    for (std::size_t index = 0; index < states->size / sizeof(std::uint32_t); ++index)
                        if (state[index] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                            toplevel->pendingActivated = true;
                },
            .done =
                [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                    auto* toplevel = static_cast<Toplevel*>(data);
                    toplevel->activated = toplevel->pendingActivated;
                },
            .closed =
                [](void* data, zwlr_foreign_toplevel_handle_v1*) {
                    auto* toplevel = static_cast<Toplevel*>(data);
                    toplevel->focus->remove(toplevel);
                },
            .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
        };
        auto toplevel = std::make_unique<Toplevel>();
        toplevel->focus = this;
        toplevel->handle = handle;
        toplevel->id = ++lastId;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, toplevel.get());
        toplevels.push_back(std::move(toplevel));
    }

    void remove(Toplevel* toplevel) {
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
        std::erase_if(toplevels, [toplevel](const auto& listed) { return listed.get() == toplevel; });
    }

    const Toplevel* find(std::uint64_t id) const {
        const auto found = std::ranges::find_if(toplevels, [id](const auto& toplevel) { return toplevel->id == id; });
        return found == toplevels.end() ? nullptr : found->get();
    }

    const Toplevel* active() const {
        const auto found = std::ranges::find_if(toplevels, [](const auto& toplevel) { return toplevel->activated; });
        return found == toplevels.end() ? nullptr : found->get();
    }

    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels;
    std::uint64_t lastId = 0;
    bool finished = false;
};

VirtualKeyboardKeyEvents::VirtualKeyboardKeyEvents(std::string socket, std::chrono::milliseconds readingLimit)
    : socket_(std::move(socket)), readingLimit_(readingLimit) {
    ready();
}

VirtualKeyboardKeyEvents::~VirtualKeyboardKeyEvents() { disconnect(); }

std::string VirtualKeyboardKeyEvents::missingRoute() const {
    if (!running_)
        return "Wayland virtual keyboard: the Wayland compositor is not running (nothing answers at " +
               WaylandDisplay::socketName(socket_) +
               "), so the host cannot type text or press shortcuts; presses that need keys fail until it is back.";
    return "This Wayland compositor offers no virtual keyboard to other programs (zwp_virtual_keyboard_v1), "
           "so the host cannot type text or press shortcuts in its windows; presses that need keys fail.";
}

void VirtualKeyboardKeyEvents::disconnect() {
    focus_.reset();
    backlog_.reset();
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
    // A connection that failed mid-text loses the window the text went to: the text fails.
    const bool lostMidText = inText_ && display_;
    disconnect();
    display_ = std::make_unique<WaylandDisplay>(socket_);
    seat_ = static_cast<wl_seat*>(display_->bind(wl_seat_interface.name, &wl_seat_interface, 1));
    manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        display_->bind(zwp_virtual_keyboard_manager_v1_interface.name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    if (seat_ && manager_) keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    if (auto* windows = static_cast<zwlr_foreign_toplevel_manager_v1*>(display_->bind(
            zwlr_foreign_toplevel_manager_v1_interface.name, &zwlr_foreign_toplevel_manager_v1_interface, 3)))
        focus_ = std::make_unique<Focus>(windows);
    running_ = display_->display() != nullptr;
    // A compositor that refuses this client the keyboard ends the connection with an error.
    offered_ = keyboard_ && display_->roundtrip();
    if (!offered_) {
        failure_ = display_->connected() ? "the compositor offers no virtual keyboard" : display_->failure();
        disconnect();
        return false;
    }
    backlog_ = std::make_unique<CompositorBacklog>(wl_display_get_fd(display_->display()));
    if (lostMidText) {
        failure_ = "the connection to the compositor was lost while typing";
        return false;
    }
    return true;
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
    return written;
}

void VirtualKeyboardKeyEvents::sendPress(VirtualKeymap::Place place, std::uint32_t modifiers) {
    if (place.shift) modifiers |= VirtualKeymap::shiftMask;
    if (modifiers) zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard_, eventTime(), place.key, keyPressed);
    zwp_virtual_keyboard_v1_key(keyboard_, eventTime(), place.key, keyReleased);
    if (modifiers) zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
    lastKeys_ = std::chrono::steady_clock::now();
}

bool VirtualKeyboardKeyEvents::settle() {
    if (display_->roundtrip()) return true;
    failure_ = display_->failure();
    return false;
}

bool VirtualKeyboardKeyEvents::postKey(KeyCombination combination) {
    failure_.clear();
    const auto place = VirtualKeymap::keyForKeyCode(combination.keyCode);
    if (!place) {
        failure_ = "its layout has no key for key code " + std::to_string(combination.keyCode);
        return false;
    }
    if (!ready()) return false;
    if (!keymapSent_ && !sendKeymap()) {
        failure_ = "its layout could not be built";
        return false;
    }
    sendPress(*place, modifierMask(combination.flags));
    return settle();
}

bool VirtualKeyboardKeyEvents::hasKeys(const QString& character) const {
    const auto keysyms = keysymsOfCharacter(character);
    return keysyms && std::ranges::all_of(*keysyms, [this](xkb_keysym_t keysym) { return keymap_.gives(keysym); });
}

bool VirtualKeyboardKeyEvents::layOutFor(const QString& character, qsizetype ahead) {
    if (keymapSent_ && hasKeys(character)) return true;
    // Within a text, layouts come no closer than this, so that each gives keys to all the
    // symbols ahead that rested keys can take.
    if (laidOutInText_) std::this_thread::sleep_until(lastLayout_ + layoutInterval);
    std::vector<xkb_keysym_t> keysyms;
    for (qsizetype index = ahead; index < text_.size(); ++index) {
        const auto ofCharacter = keysymsOfCharacter(text_[index]);
        if (!ofCharacter) break;
        keysyms.insert(keysyms.end(), ofCharacter->begin(), ofCharacter->end());
    }
    bool changed = !keymapSent_;
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        changed = keymap_.placeAll(keysyms, now) || changed;
        if (hasKeys(character)) break;
        // Its symbols wait for keys pressed a moment ago to rest.
        const auto rested = keymap_.spareKeys().nextRested(now);
        if (!rested) {
            failure_ = "the character U+" + QString::number(character.toUcs4().value(0), 16).toUpper().toStdString() +
                       " needs more keys than the layout has to spare";
            return false;
        }
        std::this_thread::sleep_until(*rested);
    }
    if (!changed) return true;
    lastLayout_ = std::chrono::steady_clock::now();
    laidOutInText_ = true;
    if (sendKeymap()) return true;
    failure_ = "its layout could not be built";
    return false;
}

qsizetype VirtualKeyboardKeyEvents::sendCharacter(const QString& character) {
    const auto keysyms = keysymsOfCharacter(character);
    qsizetype presses = 0;
    for (const xkb_keysym_t keysym : *keysyms) {
        sendPress(*keymap_.placeOf(keysym), 0);
        keymap_.pressed(keysym, lastKeys_);
        ++presses;
    }
    return presses;
}

bool VirtualKeyboardKeyEvents::typeCharacter(const QString& character) { return typeCharacters({character}) == 1; }

void VirtualKeyboardKeyEvents::beginText(const QStringList& characters) {
    inText_ = true;
    text_ = characters;
    laidOutInText_ = false;
    textTyped_ = 0;
    paceStart_ = std::chrono::steady_clock::now();
    paceBudget_ = {};
    textWindow_.reset();
    failure_.clear();
    if (!ready()) return;
    display_->roundtrip();
    backlogAtStart_.clear();
    for (const CompositorBacklog::Connection& connection : backlog_->connections())
        backlogAtStart_[connection.id] = connection.unread;
    backlogRead_ = std::chrono::steady_clock::now();
    if (focus_)
        if (const Focus::Toplevel* active = focus_->active()) textWindow_ = active->id;
}

void VirtualKeyboardKeyEvents::endText() {
    inText_ = false;
    text_.clear();
    textWindow_.reset();
}

std::string VirtualKeyboardKeyEvents::focusLost() const {
    if (!textWindow_ || !focus_) return {};
    const Focus::Toplevel* window = focus_->find(*textWindow_);
    if (!window) return "the window being typed into closed";
    if (!window->activated && focus_->active())
        return "the window being typed into (" + window->name + ") lost the keyboard focus";
    return {};
}

bool VirtualKeyboardKeyEvents::stillTypingInto() {
    if (!settle()) return false;
    if (const std::string lost = focusLost(); !lost.empty()) {
        failure_ = lost + " after " + std::to_string(textTyped_) + " characters";
        return false;
    }
    return true;
}

bool VirtualKeyboardKeyEvents::windowKeepsReading() {
    // A look at every socket of the system costs a little: one in a while is enough, as a
    // quarter of a connection holds several hundred keys.
    constexpr std::chrono::milliseconds lookEvery{50};
    constexpr std::chrono::milliseconds lookAgain{20};
    const auto since = std::chrono::steady_clock::now();
    if (!backlog_ || since - backlogRead_ < lookEvery) return true;
    while (true) {
        backlogRead_ = std::chrono::steady_clock::now();
        const auto behind = std::ranges::any_of(backlog_->connections(), [this](const auto& connection) {
            const auto start = backlogAtStart_.find(connection.id);
            const bool grew = start == backlogAtStart_.end() || connection.unread > start->second;
            return grew && connection.unread > connection.capacity / 4;
        });
        if (!behind) return true;
        if (backlogRead_ - since >= readingLimit_) {
            failure_ = "the window being typed into stopped reading its keys for " +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(readingLimit_).count()) +
                       " s after " + std::to_string(textTyped_) + " characters";
            return false;
        }
        std::this_thread::sleep_for(lookAgain);
    }
}

void VirtualKeyboardKeyEvents::waitFor(std::chrono::steady_clock::duration budget) {
    // Time lost to a slow compositor is not made up in a burst beyond a few runs' worth: the
    // program it hands the keys to may be just as slow.
    constexpr std::chrono::milliseconds catchUp{50};
    const auto now = std::chrono::steady_clock::now();
    if (paceStart_ + paceBudget_ < now - catchUp) paceBudget_ = now - catchUp - paceStart_;
    paceBudget_ += budget;
    std::this_thread::sleep_until(paceStart_ + paceBudget_);
}

qsizetype VirtualKeyboardKeyEvents::runEnd(const QStringList& characters, qsizetype first) {
    // A line break goes alone, right after the focus was found where the text began: what may
    // still reach another window that took the focus meanwhile never completes a line there.
    if (isLineBreak(characters[first])) return first + 1;
    qsizetype end = first;
    qsizetype presses = 0;
    while (end < characters.size() && presses < keysPerRun && !isLineBreak(characters[end]) &&
           hasKeys(characters[end])) {
        presses += keysymsOfCharacter(characters[end])->size();
        ++end;
    }
    return end;
}

qsizetype VirtualKeyboardKeyEvents::typeCharacters(const QStringList& characters) {
    // A call outside beginText() and endText() is a text of its own.
    const bool ownText = !inText_;
    if (ownText) beginText(characters);
    else failure_.clear();
    // Where these characters are in the text.
    const qsizetype offset = textTyped_;
    qsizetype typed = 0;
    qsizetype lastRun = 0;
    if (ready()) {
        while (typed < characters.size()) {
            if (!keysymsOfCharacter(characters[typed])) {
                failure_ = "the character U+" +
                           QString::number(characters[typed].toUcs4().value(0), 16).toUpper().toStdString() +
                           " has no key symbol";
                break;
            }
            if (!layOutFor(characters[typed], offset + typed)) break;
            const qsizetype end = runEnd(characters, typed);
            // The window reads its keys, the compositor handled those before, and the window
            // still has the focus.
            if (!windowKeepsReading() || !stillTypingInto()) break;
            qsizetype presses = 0;
            for (qsizetype index = typed; index < end; ++index) presses += sendCharacter(characters[index]);
            if (!display_->flush()) {
                failure_ = display_->failure();
                break;
            }
            lastRun = end - typed;
            typed = end;
            textTyped_ = offset + typed;
            waitFor(std::chrono::microseconds(1000000 * presses / keysPerSecond));
        }
        // The last keys count once the compositor handled them with the window still focused.
        if (typed == characters.size() && typed > 0 && !stillTypingInto()) typed -= lastRun;
    }
    textTyped_ = offset + typed;
    if (ownText) endText();
    return typed;
}

bool VirtualKeyboardKeyEvents::readyWithoutBlocking() {
    if (!keymapSent_ || !keyboard_) return false;
    // A compositor that withdrew the keyboard meanwhile is left to ready(), which connects again.
    return display_->dispatchAvailable() && display_->global(zwp_virtual_keyboard_manager_v1_interface.name);
}

bool VirtualKeyboardKeyEvents::typesWithoutBlocking(const QStringList& characters) {
    if (characters.size() > shortText || !readyWithoutBlocking()) return false;
    // A line break waits for the focus to be checked (typeCharacters()).
    return std::ranges::all_of(
        characters, [this](const QString& character) { return !isLineBreak(character) && hasKeys(character); });
}

QCoro::Task<qsizetype> VirtualKeyboardKeyEvents::typeCharactersWithoutBlocking(QStringList characters) {
    failure_.clear();
    for (const QString& character : characters) sendCharacter(character);
    // The characters count once the compositor has handled them.
    if (!co_await display_->roundtripOnEventLoop()) {
        failure_ = display_->failure();
        co_return 0;
    }
    co_return characters.size();
}

bool VirtualKeyboardKeyEvents::postsKeyWithoutBlocking(KeyCombination combination) {
    return VirtualKeymap::keyForKeyCode(combination.keyCode) && readyWithoutBlocking();
}

QCoro::Task<bool> VirtualKeyboardKeyEvents::postKeyWithoutBlocking(KeyCombination combination) {
    failure_.clear();
    const auto place = VirtualKeymap::keyForKeyCode(combination.keyCode);
    if (!place) co_return false;
    sendPress(*place, modifierMask(combination.flags));
    // The compositor handles a connection's requests in order, and the keyboard already has its
    // layout: the combination counts once its requests have left, with no wait for the
    // compositor's answer. Whatever the compositor says meanwhile (an error, a withdrawn
    // keyboard) is read before the next post. Only requests still queued are waited for.
    if (display_->sendAll()) co_return true;
    if (co_await display_->roundtripOnEventLoop()) co_return true;
    failure_ = display_->failure();
    co_return false;
}

}  // namespace corvane
