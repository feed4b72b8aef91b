/*
 * Carries Unix signals out of the asynchronous handler and into the event loop through a socket
 * pair. The handler writes one byte, the notifier on the other end runs readPending, and that
 * emits the number. The socket array is shared by the whole file, so a second live watcher would
 * overwrite the first one's descriptors.
 */
#include "host/platform/process/UnixSignalWatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace corvane {

namespace {

// [0] is written by the handler, [1] read on the event loop.
int signalSockets[2] = {-1, -1};

extern "C" void forwardSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // The socket is non-blocking, so a full buffer drops the byte instead of hanging the
    // interrupted thread.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &number, 1);
    errno = savedErrno;
}

}  // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), signalNumbers_(signalNumbers) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
        throw std::runtime_error("cannot create the signal socket pair");
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalSockets[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readPending);

    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Installed last, once the sockets and the notifier can take what the handler writes.
    for (int number : signalNumbers) ::sigaction(number, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher() {
    // Handlers go before the sockets close, so a later signal cannot write to a closed descriptor.
    for (int number : signalNumbers_) ::signal(number, SIG_DFL);
    notifier_.reset();
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void UnixSignalWatcher::readPending() {
    unsigned char number = 0;
    while (::read(signalSockets[1], &number, 1) == 1) Q_EMIT received(number);
}

}  // namespace corvane
