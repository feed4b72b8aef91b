#pragma once

#include "host/platform/keyboard/KeyEvents.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThreadPool>

#include <string>

#include <atomic>
#include <coroutine>
#include <deque>

namespace corvane {

// The one way key events leave the host. Presses take turns: a press holds its turn while it
// writes the clipboard and pastes, or types its whole text, so the keys of two presses never
// interleave; the others wait for theirs in order. Typing runs on a worker thread, so a
// long text never blocks the event loop, and so are key combinations whose posting may block;
// a combination or a text the route sends without blocking leaves from the event loop, unless
// the worker still has events to send. Used from the main thread.
class KeyboardLane {
public:
    // A press's turn; it passes to the next waiting press when destroyed.
    class Turn {
    public:
        Turn(Turn&& other) noexcept : lane_(std::exchange(other.lane_, nullptr)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        friend class KeyboardLane;
        explicit Turn(KeyboardLane* lane) : lane_(lane) {}
        KeyboardLane* lane_;
    };

    // How far typing got.
    struct Typing {
        qsizetype typed = 0;
        // False when a character's events could not be made; the ones before it stay typed.
        bool complete = true;
        // Which route failed and why, as a sentence; empty when complete.
        std::string failure{};
    };

    explicit KeyboardLane(KeyEvents& keys);
    // Waits for the worker's job in progress; typing stops at its next character.
    ~KeyboardLane();
    KeyboardLane(const KeyboardLane&) = delete;
    KeyboardLane& operator=(const KeyboardLane&) = delete;

    // Whether key events can be posted at all.
    bool isTrusted() const { return keys_.isTrusted(); }
    std::string unavailableReason() const { return keys_.unavailableReason(); }

    // `co_await lane.waitForTurn()` gives the press its turn, at once when the lane is free.
    class TurnAwaiter {
    public:
        bool await_ready() const noexcept { return !lane_.busy_; }
        void await_suspend(std::coroutine_handle<> waiting) { lane_.waiting_.push_back(waiting); }
        Turn await_resume() noexcept {
            lane_.busy_ = true;
            return Turn(&lane_);
        }

    private:
        friend class KeyboardLane;
        explicit TurnAwaiter(KeyboardLane& lane) : lane_(lane) {}
        KeyboardLane& lane_;
    };
    TurnAwaiter waitForTurn() { return TurnAwaiter(*this); }

    // Which route the last failed combination took and why it failed, as a sentence (see
    // KeyEvents::failureDetail()).
    std::string failureDetail() const { return keys_.failureDetail(); }

    // Presses the combination; false when its events could not be made.
    QCoro::Task<bool> postKey(const Turn& turn, KeyCombination combination);
    // Types the characters in order, as the key events' route paces them.
    QCoro::Task<Typing> type(const Turn& turn, QStringList characters);

    // The user-perceived characters of a text (a letter with its accents, a whole emoji).
    static QStringList characters(const QString& text);

private:
    void passTurn();
    template <class Job>
    auto onWorker(Job job);

    KeyEvents& keys_;
    // One thread, so the key events of a press leave in order from a single connection.
    QThreadPool worker_;
    // Jobs handed to the worker and not yet finished.
    std::atomic<int> workerJobs_ = 0;
    // Set when the lane goes: a long text is not typed to its end while the host quits.
    std::atomic<bool> stopping_ = false;
    QObject context_;
    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
};

}  // namespace corvane
