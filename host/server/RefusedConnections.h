#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTimer>

#include <chrono>
#include <cstddef>
#include <deque>

namespace corvane {

// Connections the phone link refused, closed a moment after their refusal instead of at once.
// A client that connects again as soon as it is closed would otherwise make the host accept and
// close as fast as its loop runs, hundreds of times a second, and every turn takes the main
// thread from the paired phones; held, each refused client costs one turn per `closeDelay`.
// Nothing is read from a held connection. At most `maxHeld` wait: beyond that the oldest is
// closed at once. The delay is real time, as it paces real sockets. Main thread only.
class RefusedConnections {
public:
    static constexpr std::chrono::milliseconds closeDelay{250};
    static constexpr std::size_t maxHeld = 32;

    RefusedConnections();
    // Closes every connection still held.
    ~RefusedConnections();
    RefusedConnections(const RefusedConnections&) = delete;
    RefusedConnections& operator=(const RefusedConnections&) = delete;

    // Takes the refused socket's descriptor and closes it after `closeDelay`.
    void refuse(qintptr descriptor);
    std::size_t heldCount() const { return held_.size(); }

private:
    struct Held {
        qintptr descriptor;
        QDeadlineTimer due;
    };

    void closeDue();
    void closeOldest();

    std::deque<Held> held_;
    QTimer timer_;
};

}  // namespace corvane
