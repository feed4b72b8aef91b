#pragma once

#include <qcoro/qcorotask.h>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace corvane {

// Modifier flags of a key combination, with the values the deck's key tables use. On X11,
// Command is the Super key and Option the Alt key.
namespace ModifierFlag {
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t control = 0x40000;
}  // namespace ModifierFlag

// One key pressed with modifiers. Key codes are the deck's virtual key codes (the positions of
// the ANSI layout: 0 is A, 9 is V, 36 is Return, 49 is Space, …).
struct KeyCombination {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;

    bool operator==(const KeyCombination&) const = default;
};

// Synthetic key events sent to whatever window has the keyboard focus. `isTrusted()` may be
// asked from any thread; the posting calls are made from one thread at a time and may block
// it briefly.
class KeyEvents {
public:
    virtual ~KeyEvents() = default;

    // Whether this process may post key events at all (on X11: a display with XTest).
    virtual bool isTrusted() const = 0;

    // The way key events leave in this session, as the health check names it; empty where it
    // needs no name.
    virtual std::string route() const { return {}; }
    // Why no key events can be posted, in the user's words, while isTrusted() is false; empty
    // for the general sentence.
    virtual std::string missingRoute() const { return {}; }

    // Why key events cannot be posted, as a sentence for the user; empty while they can.
    std::string unavailableReason() const {
        if (isTrusted()) return {};
        std::string missing = missingRoute();
        if (!missing.empty()) return missing;
        return "Corvane Host cannot send keyboard events: it needs an X display with the XTest extension.";
    }

    // Why the last post or typing failed, as this route saw it, in the user's words ("the
    // compositor did not answer within 20 s"); empty when it has nothing to add. Asked by the
    // thread that posted, after the post.
    virtual std::string lastFailure() const { return {}; }

    // The sentence that follows the first in a failed press's description: the route that
    // failed and why ("Wayland virtual keyboard: the compositor did not answer within 20 s.").
    virtual std::string failureDetail() const {
        const std::string via = route();
        std::string why = lastFailure();
        if (via.empty() && why.empty()) return {};
        if (why.empty()) why = "the key events were not taken";
        if (why.ends_with('.')) why.pop_back();
        return (via.empty() ? std::string() : via + ": ") + why + ".";
    }

    // A text typed in several calls of typeCharacters() lies between these two, with all its
    // characters given first: a route may follow the window it goes to, pace its keys over the
    // whole text and make keys for the symbols ahead a batch at a time.
    virtual void beginText(const QStringList& /*characters*/) {}
    virtual void endText() {}

    // Presses and releases the key with its modifiers held. False when the events cannot be
    // made; then nothing was posted.
    virtual bool postKey(KeyCombination combination) = 0;

    // Types one user-perceived character (possibly several code points, such as an emoji
    // sequence or a letter with a combining accent) as it is, whatever the keyboard layout.
    // False when the key-down event cannot be made.
    virtual bool typeCharacter(const QString& character) = 0;

    // The pause after each typed character where the receiving program may need it to keep up.
    static constexpr std::chrono::microseconds characterPause{1000};

    // Types the characters in order, as typeCharacter() types each; the number typed before the
    // first whose events could not be made. By default each is typed on its own and followed by
    // `characterPause`; a route that knows when the events were handled sends them together.
    virtual qsizetype typeCharacters(const QStringList& characters) {
        qsizetype typed = 0;
        for (const QString& character : characters) {
            if (!typeCharacter(character)) break;
            ++typed;
            std::this_thread::sleep_for(characterPause);
        }
        return typed;
    }

    // Whether typing these characters needs nothing that blocks the thread (no wait for a
    // display server's answer, no layout to build), so the event loop's own thread may type
    // them with typeCharactersWithoutBlocking(). Asked between posts, by the thread that types
    // them next; it may read what the display server said meanwhile.
    virtual bool typesWithoutBlocking(const QStringList&) { return false; }

    // Types the characters as typeCharacters() does, without blocking the calling thread: the
    // task ends once the route has handled their events, with the number typed. Called only
    // where typesWithoutBlocking() holds; by default typeCharacters() types them.
    virtual QCoro::Task<qsizetype> typeCharactersWithoutBlocking(QStringList characters) {
        co_return typeCharacters(characters);
    }

    // Whether posting this combination needs nothing that blocks the thread, so the event
    // loop's own thread may post it with postKeyWithoutBlocking(). Asked as
    // typesWithoutBlocking() is.
    virtual bool postsKeyWithoutBlocking(KeyCombination) { return false; }

    // Posts the combination as postKey() does, without blocking the calling thread: the task
    // ends once the route has taken its events (a route that handles a connection's events in
    // order need not be waited for). Called only where postsKeyWithoutBlocking() holds; by
    // default postKey() posts it.
    virtual QCoro::Task<bool> postKeyWithoutBlocking(KeyCombination combination) { co_return postKey(combination); }
};

}  // namespace corvane
