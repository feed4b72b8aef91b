#pragma once

#include "host/platform/keyboard/KeyEvents.h"
#include "host/platform/keyboard/VirtualKeymap.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace corvane {

class WaylandDisplay;

// Key events in a Wayland session through the compositor's virtual keyboard
// (zwp_virtual_keyboard_v1, offered by wlroots compositors such as sway). The keyboard has a
// layout of its own (`VirtualKeymap`), sent again whenever characters need spare keys: one
// layout gives keys to every new symbol of the characters ahead that the spare keys hold. The
// connection is its own and is used only by the thread that posts.
//
// The compositor hands the keys on to the focused program, which must read them in time: a
// program whose events pile up beyond its connection's buffer is disconnected by the
// compositor, and the compositor's own answers say nothing of how far the program read. So a
// long text is paced: `keysPerSecond` key presses a second, well below what a terminal (foot)
// or a Qt text field keeps up with on a busy machine, in runs of `keysPerRun` that each end once
// the compositor handled them, with `layoutPause` before each new layout (the compositor and
// the program each compile it, and an X program under XWayland must see the old one's keys
// first). The window that had the focus when the text began is followed: when it closes or
// loses the focus, typing stops and fails, with the reason in lastFailure(). A short text whose
// characters all have keys in the layout the compositor already has can also be sent from the
// event loop's thread, waiting there for the compositor without blocking; so can a key
// combination once the compositor has the layout, which needs no wait at all once its requests
// have left (the next post reads what the compositor said meanwhile). A compositor that stops
// offering the protocol, or a lost connection, makes the next post connect again.
class VirtualKeyboardKeyEvents final : public KeyEvents {
public:
    // `socket`: the compositor's socket; empty for the one named by WAYLAND_DISPLAY.
    explicit VirtualKeyboardKeyEvents(std::string socket = {});
    ~VirtualKeyboardKeyEvents() override;

    // Whether the compositor offered the virtual keyboard when last asked (at start and at
    // each post).
    bool isTrusted() const override { return offered_.load(); }
    // The session's own connection saw the compositor start or stop offering the virtual
    // keyboard, or stop answering at all: the routes and the health check follow at once,
    // before the next post.
    void compositorOffers(bool offered) {
        running_ = true;
        offered_ = offered;
    }
    void compositorStopped() {
        running_ = false;
        offered_ = false;
    }
    // False once nothing answered at the compositor's socket, until something does again.
    bool compositorRunning() const { return running_.load(); }
    std::string route() const override { return "Wayland virtual keyboard"; }
    std::string missingRoute() const override;
    std::string lastFailure() const override { return failure_; }
    void beginText() override;
    void endText() override;
    bool postKey(KeyCombination combination) override;
    bool typeCharacter(const QString& character) override;
    qsizetype typeCharacters(const QStringList& characters) override;
    // Up to `shortText` characters, connected, with no layout to build or send.
    bool typesWithoutBlocking(const QStringList& characters) override;
    QCoro::Task<qsizetype> typeCharactersWithoutBlocking(QStringList characters) override;
    // Connected, with the layout sent: every combination's key is in it.
    bool postsKeyWithoutBlocking(KeyCombination combination) override;
    QCoro::Task<bool> postKeyWithoutBlocking(KeyCombination combination) override;

    // The pace of a long text, in key presses (a character of several code points takes one
    // for each).
    static constexpr int keysPerSecond = 1000;
    // The most key presses sent before waiting for the compositor.
    static constexpr qsizetype keysPerRun = 16;
    // The least time between keys and a new layout after them.
    static constexpr std::chrono::milliseconds layoutPause{40};
    // The most characters sent at once, unpaced, from the event loop.
    static constexpr qsizetype shortText = 32;
    // How far ahead a new layout looks for symbols that need spare keys.
    static constexpr qsizetype layoutLookahead = 400;

private:
    struct Focus;

    bool ready();
    // Connected, the compositor still offering the keyboard and holding our layout: what a
    // post from the event loop needs.
    bool readyWithoutBlocking();
    void disconnect();
    bool sendKeymap();
    void sendPress(VirtualKeymap::Place place, std::uint32_t modifiers);
    // Gives the symbols of the characters from `first` on keys, as many as one layout holds,
    // and sends the layout where it changed; false when the character at `first` has none.
    bool layOut(const QStringList& characters, qsizetype first);
    // Sends the keys of a character whose symbols all have keys; the number of key presses.
    qsizetype sendCharacter(const QString& character);
    // The compositor handled what was sent; false, with the reason, when it did not answer.
    bool settle();
    // Why the text must stop: the window it went to closed or lost the focus; empty otherwise.
    std::string focusLost() const;
    void waitFor(std::chrono::steady_clock::duration budget);

    std::string socket_;
    std::unique_ptr<WaylandDisplay> display_;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::unique_ptr<Focus> focus_;
    VirtualKeymap keymap_;
    bool keymapSent_ = false;
    std::atomic<bool> offered_ = false;
    std::atomic<bool> running_ = true;
    std::string failure_;

    // The text being typed: its window (absent when no window had the focus), when its pace
    // began and how long its keys sent so far are given.
    bool inText_ = false;
    std::optional<std::uint64_t> textWindow_;
    std::chrono::steady_clock::time_point paceStart_;
    std::chrono::steady_clock::duration paceBudget_{};
    qsizetype textTyped_ = 0;
    // When the last keys were sent, typed or pressed.
    std::chrono::steady_clock::time_point lastKeys_;
};

}  // namespace corvane
