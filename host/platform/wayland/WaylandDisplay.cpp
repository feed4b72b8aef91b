#include "host/platform/wayland/WaylandDisplay.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <coroutine>
#include <cstdlib>
#include <memory>
#include <utility>

namespace corvane {

namespace {

void onSyncDone(void* data, wl_callback* callback, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener syncListener = {.done = onSyncDone};

}  // namespace

// Awaits, on the event loop, that the notifier's descriptor becomes readable or the time limit
// passes; true when it became readable. The awaiting coroutine is resumed from the event loop,
// never from inside the notifier's signal, so it may end and take the notifier with it. (QCoro's
// signal awaiter queues the signal's arguments, which binds QSocketNotifier's private-signal
// tag to null.)
class WaylandReadableWait {
public:
    WaylandReadableWait(QSocketNotifier& notifier, std::chrono::milliseconds timeLimit)
        : notifier_(notifier), timeLimit_(timeLimit) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        awaiting_ = awaiting;
        // Both resume through the timer, which goes with this wait: a call still queued then is
        // dropped.
        QObject::connect(
            &notifier_, &QSocketNotifier::activated, timer_.get(), [this] { finish(true); }, Qt::QueuedConnection);
        QObject::connect(
            timer_.get(), &QTimer::timeout, timer_.get(), [this] { finish(false); }, Qt::QueuedConnection);
        timer_->setSingleShot(true);
        timer_->start(timeLimit_);
        notifier_.setEnabled(true);
    }
    bool await_resume() const noexcept { return readable_; }

private:
    void finish(bool readable) {
        if (!awaiting_) return;
        readable_ = readable;
        notifier_.setEnabled(false);
        timer_->stop();
        QObject::disconnect(&notifier_, nullptr, timer_.get(), nullptr);
        std::exchange(awaiting_, {}).resume();
    }

    QSocketNotifier& notifier_;
    std::chrono::milliseconds timeLimit_;
    std::unique_ptr<QTimer> timer_ = std::make_unique<QTimer>();
    std::coroutine_handle<> awaiting_;
    bool readable_ = false;
};

WaylandDisplay::WaylandDisplay(const std::string& socket) : socket_(socket) { connectTo(); }

bool WaylandDisplay::connectTo() {
    display_ = wl_display_connect(socket_.empty() ? nullptr : socket_.c_str());
    if (!display_) return false;
    static const wl_registry_listener listener = {.global = &WaylandDisplay::onGlobal,
                                                  .global_remove = &WaylandDisplay::onGlobalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    if (!roundtrip()) fail();
    started_ = true;
    return connected();
}

bool WaylandDisplay::reconnect() {
    if (connected()) return true;
    notifier_.reset();
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
    registry_ = nullptr;
    display_ = nullptr;
    globals_.clear();
    failed_ = false;
    answerMissed_ = false;
    // The first answer fills the globals without a signal for each; one follows them all.
    started_ = false;
    if (!connectTo()) {
        // Ready to try again; nothing of this attempt is kept.
        if (registry_) wl_registry_destroy(registry_);
        if (display_) wl_display_disconnect(display_);
        registry_ = nullptr;
        display_ = nullptr;
        globals_.clear();
        failed_ = true;
        return false;
    }
    if (watched_) watch();
    Q_EMIT globalsChanged();
    return true;
}

WaylandDisplay::~WaylandDisplay() {
    notifier_.reset();
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
}

bool WaylandDisplay::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return (type && std::string_view(type) == "wayland") || (display && *display);
}

std::string WaylandDisplay::socketName(const std::string& socket) {
    if (!socket.empty()) return socket;
    const char* named = std::getenv("WAYLAND_DISPLAY");
    return named && *named ? named : "wayland-0";
}

bool WaylandDisplay::connected() const { return display_ && !failed_ && wl_display_get_error(display_) == 0; }

std::string WaylandDisplay::failure() const {
    if (connected()) return {};
    if (!display_) return "the Wayland compositor is not running: nothing answers at " + socketName(socket_);
    if (answerMissed_)
        return "the compositor did not answer within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(answerTimeLimit).count()) + " s";
    return "the connection to the compositor was lost";
}

std::optional<WaylandDisplay::Global> WaylandDisplay::global(std::string_view interface) const {
    const auto found = std::ranges::find(globals_, interface, &Global::interface);
    if (found == globals_.end()) return std::nullopt;
    return *found;
}

void* WaylandDisplay::bind(std::string_view interface, const wl_interface* type, std::uint32_t version) {
    const auto offered = global(interface);
    if (!offered) return nullptr;
    return bindGlobal(*offered, type, version);
}

void* WaylandDisplay::bindGlobal(const Global& global, const wl_interface* type, std::uint32_t version) {
    if (!connected()) return nullptr;
    return wl_registry_bind(registry_, global.name, type, std::min(version, global.version));
}

void WaylandDisplay::onGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                              std::uint32_t version) {
    auto* self = static_cast<WaylandDisplay*>(data);
    self->globals_.push_back({name, interface, version});
    if (self->started_) Q_EMIT self->globalsChanged();
}

void WaylandDisplay::onGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WaylandDisplay*>(data);
    std::erase_if(self->globals_, [name](const Global& global) { return global.name == name; });
    if (self->started_) Q_EMIT self->globalsChanged();
}

bool WaylandDisplay::flush() {
    if (!connected()) return false;
    // A full socket buffer sends the rest later; only a broken connection is a failure.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) fail();
    return connected();
}

bool WaylandDisplay::sendAll() {
    if (!connected()) return false;
    if (wl_display_flush(display_) >= 0) return true;
    if (errno != EAGAIN) fail();
    return false;
}

bool WaylandDisplay::roundtrip() {
    if (!connected()) return false;
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &syncListener, &done);
    // The callback points at `done`: a compositor that does not answer in time is given up.
    if (dispatchUntil([&done] { return done; })) return true;
    answerMissed_ = connected();
    fail();
    return false;
}

QCoro::Task<bool> WaylandDisplay::roundtripOnEventLoop() {
    if (!connected()) co_return false;
    bool done = false;
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &syncListener, &done);
    // The requests leave before the wait is set up: the compositor works on them meanwhile.
    flush();
    QSocketNotifier readable(wl_display_get_fd(display_), QSocketNotifier::Read);
    const QDeadlineTimer deadline(answerTimeLimit);
    // Each pass sends what is still queued and handles what has arrived.
    while (dispatchAvailable() && !done) {
        const std::chrono::milliseconds remaining(deadline.remainingTime());
        if (remaining <= std::chrono::milliseconds::zero()) break;
        if (!co_await WaylandReadableWait(readable, remaining)) break;
    }
    if (done) co_return true;
    // The callback points at `done`, which goes with this frame: the connection is given up.
    answerMissed_ = connected();
    fail();
    co_return false;
}

bool WaylandDisplay::dispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds timeLimit) {
    const QDeadlineTimer deadline(timeLimit);
    while (connected()) {
        if (wl_display_dispatch_pending(display_) < 0) break;
        if (done()) return true;
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0) break;
        if (done()) {
            wl_display_cancel_read(display_);
            return true;
        }
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            break;
        }
        pollfd descriptor{.fd = wl_display_get_fd(display_), .events = POLLIN, .revents = 0};
        const auto remaining = deadline.remainingTime();
        if (remaining <= 0 || ::poll(&descriptor, 1, static_cast<int>(remaining)) <= 0) {
            wl_display_cancel_read(display_);
            if (deadline.hasExpired()) return false;
            continue;
        }
        if (wl_display_read_events(display_) < 0) break;
    }
    fail();
    return false;
}

void WaylandDisplay::watch() {
    // Asked once: a display that connects again after failing is watched again, however many
    // attempts that took.
    watched_ = true;
    if (!connected() || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { dispatchAvailable(); });
}

bool WaylandDisplay::dispatchAvailable() {
    if (!connected()) return false;
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    pollfd descriptor{.fd = wl_display_get_fd(display_), .events = POLLIN, .revents = 0};
    if (::poll(&descriptor, 1, 0) > 0) {
        if (wl_display_read_events(display_) < 0) fail();
    } else {
        wl_display_cancel_read(display_);
    }
    if (connected() && wl_display_dispatch_pending(display_) < 0) fail();
    return flush();
}

void WaylandDisplay::fail() {
    if (failed_) return;
    failed_ = true;
    if (notifier_) notifier_->setEnabled(false);
    if (started_) Q_EMIT disconnected();
}

}  // namespace corvane
