#pragma once

#include "host/platform/keyboard/KeyEvents.h"
#include "host/platform/keyboard/VirtualKeymap.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace corvane {

class CompositorBacklog;
class WaylandDisplay;

// Key events in a Wayland session through the compositor's virtual keyboard
// (zwp_virtual_keyboard_v1, offered by wlroots compositors such as sway). The keyboard has a
// layout of its own (`VirtualKeymap`), sent again whenever characters need spare keys: one
// layout gives keys to every new symbol of the text ahead that the spare keys hold, and a key
// takes a new symbol only once it has rested since its last press (an X program under XWayland
// reads a new layout before the keys still queued ahead of it). The connection is its own and
// is used only by the thread that posts.
//
// The compositor hands the keys on to the focused program, which must read them in time: a
// program whose events pile up beyond its connection's buffer is disconnected by the
// compositor, and the compositor's own answers say nothing of how far the program read. So a
// long text is paced: `keysPerSecond` key presses a second, well below what a terminal (foot)
// or a Qt text field keeps up with on a busy machine, in runs of at most `keysPerRun`, and
// waits while the kernel tells that a program holds a growing backlog of the compositor's
// events (`CompositorBacklog`): a window that stops reading for a few seconds is waited for,
// one that stops for `readingLimit` fails the press, before the compositor would disconnect it. The
// window that had the focus when the text began is followed through the foreign toplevel
// protocol on the same connection, and each run leaves only once the compositor handled the one
// before and that window still has the focus; a line break goes in a run of its own, so what
// reaches a window that took the focus in between never completes a line there. When the window
// closes or loses the focus, typing stops and fails, with the reason in lastFailure(). A short
// text on one line whose characters all have keys in the layout the compositor already has can
// also be sent from the event loop's thread, waiting there for the compositor without blocking;
// so can a key combination once the compositor has the layout, which needs no wait at all once
// its requests have left (the next post reads what the compositor said meanwhile). A compositor
// that stops offering the protocol, or a lost connection, makes the next post connect again.
class VirtualKeyboardKeyEvents final : public KeyEvents {
public:
    // How long typing waits for a window that stopped reading its keys before it fails.
    static constexpr std::chrono::milliseconds defaultReadingLimit{20000};

    // `socket`: the compositor's socket; empty for the one named by WAYLAND_DISPLAY.
    explicit VirtualKeyboardKeyEvents(std::string socket = {},
                                      std::chrono::milliseconds readingLimit = defaultReadingLimit);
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
    void beginText(const QStringList& characters) override;
    void endText() override;
    bool postKey(KeyCombination combination) override;
    bool typeCharacter(const QString& character) override;
    qsizetype typeCharacters(const QStringList& characters) override;
    // Up to `shortText` characters on one line, connected, with no layout to build or send.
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
    // How long a spare key keeps its symbol after its last press: longer than an X program
    // under XWayland on a busy machine takes to get from a new layout to the keys before it. A
    // GTK text view on two cores shared with other work was more than a second behind; only a
    // text of more new symbols than there are spare keys waits for it.
    static constexpr std::chrono::milliseconds spareKeyRest{3000};
    // The least time between two layouts of a text: each gives keys to as many symbols as have
    // rested.
    static constexpr std::chrono::milliseconds layoutInterval{250};
    // The most characters sent at once, unpaced, from the event loop.
    static constexpr qsizetype shortText = 32;

private:
    struct Focus;

    bool ready();
    // Connected, the compositor still offering the keyboard and holding our layout: what a
    // post from the event loop needs.
    bool readyWithoutBlocking();
    void disconnect();
    bool sendKeymap();
    void sendPress(VirtualKeymap::Place place, std::uint32_t modifiers);
    // Whether every symbol of the character has a key in the layout the compositor has.
    bool hasKeys(const QString& character) const;
    // Gives the character keys, with as many symbols of the text from `ahead` on as the rested
    // spare keys take, and sends the layout where it changed; false, with the reason, when it
    // cannot have them.
    bool layOutFor(const QString& character, qsizetype ahead);
    // Where the run that begins at `first` ends: before a line break, a character that needs a
    // new layout or the key press past `keysPerRun`; a line break is a run of its own.
    qsizetype runEnd(const QStringList& characters, qsizetype first);
    // Sends the keys of a character whose symbols all have keys; the number of key presses.
    qsizetype sendCharacter(const QString& character);
    // The compositor handled what was sent; false, with the reason, when it did not answer.
    bool settle();
    // Settled, with the window the text began in still focused; false with the reason.
    bool stillTypingInto();
    // Whether the programs the compositor hands keys to read what it holds for them: waits
    // while one whose backlog grew during the text holds more than a quarter of what its
    // connection can; false, with the reason, once it has not read for `readingLimit`.
    bool windowKeepsReading();
    // Why the text must stop: the window it went to closed or lost the focus; empty otherwise.
    std::string focusLost() const;
    void waitFor(std::chrono::steady_clock::duration budget);

    std::string socket_;
    std::chrono::milliseconds readingLimit_;
    std::unique_ptr<WaylandDisplay> display_;
    std::unique_ptr<CompositorBacklog> backlog_;
    // What the compositor held for each of its clients when the text began, and when it was
    // last read.
    std::map<std::uint64_t, std::uint32_t> backlogAtStart_;
    std::chrono::steady_clock::time_point backlogRead_;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::unique_ptr<Focus> focus_;
    VirtualKeymap keymap_{spareKeyRest};
    bool keymapSent_ = false;
    std::atomic<bool> offered_ = false;
    std::atomic<bool> running_ = true;
    std::string failure_;

    // The text being typed: its characters, how many were typed, its window (absent when no
    // window had the focus), when its pace began and how long its keys sent so far are given.
    bool inText_ = false;
    QStringList text_;
    std::optional<std::uint64_t> textWindow_;
    std::chrono::steady_clock::time_point paceStart_;
    std::chrono::steady_clock::duration paceBudget_{};
    qsizetype textTyped_ = 0;
    // When the last keys were sent, typed or pressed, and the last layout.
    std::chrono::steady_clock::time_point lastKeys_;
    std::chrono::steady_clock::time_point lastLayout_;
    bool laidOutInText_ = false;
};

}  // namespace corvane
