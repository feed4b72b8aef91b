#pragma once

#include "host/platform/keyboard/KeyEvents.h"
#include "host/platform/keyboard/VirtualKeymap.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace corvane {

class WaylandDisplay;

// Key events in a Wayland session through the compositor's virtual keyboard
// (zwp_virtual_keyboard_v1, offered by wlroots compositors such as sway). The keyboard has a
// layout of its own (`VirtualKeymap`), sent again whenever a character needs a spare key. The
// connection is its own and is used only by the thread that posts; each post waits until the
// compositor has handled the events. Typed characters go in batches, each ended by one such
// wait: the compositor handles the keys, and the layouts sent between them, in the order they
// were sent, so no pause between characters is needed. A batch whose characters all have keys
// in the layout the compositor already has can also be sent from the event loop's thread,
// waiting there for the compositor without blocking; so can a key combination once the
// compositor has the layout, which needs no wait at all once its requests have left (the next
// post reads what the compositor said meanwhile). A compositor that stops offering the
// protocol, or a lost connection, makes the next post connect again.
class VirtualKeyboardKeyEvents final : public KeyEvents {
public:
    // `socket`: the compositor's socket; empty for the one named by WAYLAND_DISPLAY.
    explicit VirtualKeyboardKeyEvents(std::string socket = {});
    ~VirtualKeyboardKeyEvents() override;

    // Whether the compositor offered the virtual keyboard when last asked (at start and at
    // each post).
    bool isTrusted() const override { return offered_.load(); }
    // The session's own connection saw the compositor start or stop offering the virtual
    // keyboard: the routes and the health check follow at once, before the next post.
    void compositorOffers(bool offered) { offered_ = offered; }
    std::string route() const override { return "Wayland virtual keyboard"; }
    std::string missingRoute() const override;
    bool postKey(KeyCombination combination) override;
    bool typeCharacter(const QString& character) override;
    qsizetype typeCharacters(const QStringList& characters) override;
    // Up to one batch, connected, with no layout to build or send.
    bool typesWithoutBlocking(const QStringList& characters) override;
    QCoro::Task<qsizetype> typeCharactersWithoutBlocking(QStringList characters) override;
    // Connected, with the layout sent: every combination's key is in it.
    bool postsKeyWithoutBlocking(KeyCombination combination) override;
    QCoro::Task<bool> postKeyWithoutBlocking(KeyCombination combination) override;

    // The most characters sent before waiting for the compositor, so that a batch's requests
    // always fit the socket's buffers.
    static constexpr qsizetype batchSize = 64;
    // The most layouts sent before waiting for the compositor: the compositor and the focused
    // client each compile every one, which on a busy machine takes long enough that a batch of
    // characters each needing a new layout (CJK, emoji) could outlast the compositor's answer time.
    static constexpr std::uint64_t layoutsPerBatch = 4;

private:
    bool ready();
    // Connected, the compositor still offering the keyboard and holding our layout: what a
    // post from the event loop needs.
    bool readyWithoutBlocking();
    void disconnect();
    bool sendKeymap();
    void sendPress(VirtualKeymap::Place place, std::uint32_t modifiers);
    bool sendCharacter(const QString& character);

    std::string socket_;
    std::unique_ptr<WaylandDisplay> display_;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    VirtualKeymap keymap_;
    bool keymapSent_ = false;
    std::uint64_t layoutsSent_ = 0;
    std::atomic<bool> offered_ = false;
};

}  // namespace corvane
