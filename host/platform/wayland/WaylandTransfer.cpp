/*
 * Moves data through file descriptors, with a time limit in both directions. send() hands the work
 * to an object that lives on the event loop and deletes itself, while receive() holds the calling
 * thread in a poll loop that also serves the display. Both take over the descriptor and close it
 * at the end.
 */
#include "host/platform/wayland/WaylandTransfer.h"

#include "host/platform/wayland/WaylandDisplay.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace corvane::WaylandTransfer {

namespace {

// One write in progress; deletes itself when it ends.
class PipeSend final : public QObject {
public:
    PipeSend(int fd, QByteArray data, std::function<void(bool)> done)
        : fd_(fd), data_(std::move(data)), done_(std::move(done)), notifier_(fd, QSocketNotifier::Write) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        connect(&notifier_, &QSocketNotifier::activated, this, &PipeSend::writeSome);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { finish(false); });
        timer_.start(timeLimit);
        // Data that fits at once finishes here, so the callback may run before send() returns;
        // deletion is deferred, which keeps the object alive through its constructor.
        writeSome();
    }

private:
    void writeSome() {
        while (written_ < data_.size()) {
            const ssize_t count =
                ::write(fd_, data_.constData() + written_, static_cast<size_t>(data_.size() - written_));
            if (count > 0) {
                written_ += count;
                continue;
            }
            // A full pipe or an interrupted write ends only this pass; the notifier calls again
            // when there is room, and written_ keeps the place. If 65536 of 100000 bytes went out,
            // the next write starts at offset 65536.
            if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
            return finish(false);
        }
        finish(true);
    }

    // Reached from the writer or the timer; the flag lets only the first outcome close the
    // descriptor and report.
    void finish(bool complete) {
        if (finished_) return;
        finished_ = true;
        // Stops watching before the descriptor is closed, as its number may be reused at once.
        notifier_.setEnabled(false);
        timer_.stop();
        ::close(fd_);
        if (done_) done_(complete);
        deleteLater();
    }

    int fd_;
    QByteArray data_;
    qsizetype written_ = 0;
    std::function<void(bool)> done_;
    QSocketNotifier notifier_;
    QTimer timer_;
    bool finished_ = false;
};

}  // namespace

void send(int fd, QByteArray data, std::function<void(bool)> done) {
    new PipeSend(fd, std::move(data), std::move(done));
}

std::optional<QByteArray> receive(int fd, WaylandDisplay& display, std::chrono::milliseconds limit) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    QByteArray data;
    bool ended = false;
    bool failed = false;
    const QDeadlineTimer deadline(limit);
    const auto readSome = [&] {
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count > 0) {
                data.append(buffer, count);
                continue;
            }
            // Zero means that every writer has closed its end, which completes the data; an empty
            // pipe sets neither flag and sends the loop back to poll.
            if (count == 0) ended = true;
            else if (errno != EAGAIN && errno != EINTR) failed = true;
            return;
        }
    };
    // The display's events are handled between reads, so a write this program owes (its own
    // offer being read) is not stuck behind the wait.
    while (!ended && !failed && !deadline.hasExpired() && display.flush()) {
        pollfd descriptors[2] = {{.fd = fd, .events = POLLIN, .revents = 0},
                                 {.fd = wl_display_get_fd(display.display()), .events = POLLIN, .revents = 0}};
        // Kept from going below zero because poll takes a negative timeout as no limit.
        const auto remaining = std::max<qint64>(deadline.remainingTime(), 0);
        if (::poll(descriptors, 2, static_cast<int>(remaining)) < 0 && errno != EINTR) break;
        // Any event counts, a hangup included: the read then finds the end of the data.
        if (descriptors[0].revents) readSome();
        if (descriptors[1].revents && !display.dispatchAvailable()) break;
    }
    ::close(fd);
    // Partial data is discarded, while a transfer that ends without a byte gives an empty array,
    // not an absent one.
    if (!ended || failed) return std::nullopt;
    return data;
}

}  // namespace corvane::WaylandTransfer
