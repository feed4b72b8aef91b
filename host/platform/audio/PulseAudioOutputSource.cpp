/*
 * Follows the default output's name across two threads. On libpulse's thread a ready connection
 * subscribes to changes and asks for the server's default sink, then for that sink's description;
 * the answer is queued to the main thread, which stores it and notifies observers when it differs.
 * A failed or ended connection is queued the same way, clears the name and schedules another
 * attempt.
 */
#include "host/platform/audio/PulseAudioOutputSource.h"

#include "core/model/ProductInfo.h"
#include "host/platform/internal/PulseLibrary.h"
#include "host/platform/time/Clock.h"

#include <string>
#include <utility>

namespace corvane {

// The libpulse side. Its callbacks run on the library's thread with the loop locked and post
// what they learn to the main thread by value.
class PulseAudioOutputSource::Loop {
public:
    // A library that does not open, or a loop that cannot be created or started, leaves
    // `mainloop_` null; the other methods take that as nothing to connect or tear down.
    Loop(PulseAudioOutputSource& owner, std::string server)
        : owner_(owner), server_(std::move(server)), pulse_(PulseLibrary::open()) {
        if (!pulse_) return;
        mainloop_ = pulse_->pa_threaded_mainloop_new();
        if (!mainloop_) return;
        if (pulse_->pa_threaded_mainloop_start(mainloop_) < 0) {
            pulse_->pa_threaded_mainloop_free(std::exchange(mainloop_, nullptr));
            return;
        }
        connect();
    }

    ~Loop() {
        if (!mainloop_) return;
        pulse_->pa_threaded_mainloop_lock(mainloop_);
        dropContext();
        // Unlocked before the stop, which waits for the library's thread to end; that thread needs
        // the lock to finish, so holding it here would deadlock.
        pulse_->pa_threaded_mainloop_unlock(mainloop_);
        pulse_->pa_threaded_mainloop_stop(mainloop_);
        pulse_->pa_threaded_mainloop_free(mainloop_);
    }

    bool running() const { return mainloop_ != nullptr; }

    // Called from the main thread: a fresh connection in place of the old one.
    void connect() {
        if (!mainloop_) return;
        // The lock keeps callbacks from running while the context is replaced, and they stay held
        // off until the new one is set up.
        pulse_->pa_threaded_mainloop_lock(mainloop_);
        dropContext();
        context_ =
            pulse_->pa_context_new(pulse_->pa_threaded_mainloop_get_api(mainloop_), ProductInfo::displayName.data());
        if (context_) {
            pulse_->pa_context_set_state_callback(context_, &Loop::stateChanged, this);
            if (pulse_->pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(),
                                           PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
                postDisconnected();
        } else {
            postDisconnected();
        }
        pulse_->pa_threaded_mainloop_unlock(mainloop_);
    }

private:
    // Needs the loop locked. The callbacks go first because disconnecting moves the context to its
    // terminated state, which would otherwise be reported as a lost server and cause a needless
    // retry.
    void dropContext() {
        if (!context_) return;
        pulse_->pa_context_set_state_callback(context_, nullptr, nullptr);
        pulse_->pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pulse_->pa_context_disconnect(context_);
        pulse_->pa_context_unref(std::exchange(context_, nullptr));
    }

    static void stateChanged(pa_context* context, void* userdata) {
        auto* loop = static_cast<Loop*>(userdata);
        switch (loop->pulse_->pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                loop->pulse_->pa_context_set_subscribe_callback(context, &Loop::serverEvent, loop);
                loop->release(loop->pulse_->pa_context_subscribe(
                    context,
                    static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
                    nullptr, nullptr));
                // The subscription reports only later changes, so the present default has to be
                // asked for once.
                loop->askDefaultOutput(context);
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED: loop->postDisconnected(); break;
            default: break;
        }
    }

    static void serverEvent(pa_context* context, pa_subscription_event_type_t, std::uint32_t, void* userdata) {
        // A new default output, or an output renamed, added or removed: ask again.
        static_cast<Loop*>(userdata)->askDefaultOutput(context);
    }

    // First of two steps: the server's info gives only the sink's name, and `serverInfo` then
    // looks up the sink by it for the readable description.
    void askDefaultOutput(pa_context* context) {
        release(pulse_->pa_context_get_server_info(context, &Loop::serverInfo, this));
    }

    static void serverInfo(pa_context* context, const pa_server_info* info, void* userdata) {
        auto* loop = static_cast<Loop*>(userdata);
        if (!info || !info->default_sink_name || !*info->default_sink_name) {
            loop->post(std::nullopt);
            return;
        }
        loop->release(
            loop->pulse_->pa_context_get_sink_info_by_name(context, info->default_sink_name, &Loop::sinkInfo, loop));
    }

    // A successful lookup calls this twice: with the sink and `last` 0, which posts the name, then
    // with null info and a positive `last`, which must not clear it. A negative `last` is a
    // failure.
    static void sinkInfo(pa_context*, const pa_sink_info* info, int last, void* userdata) {
        auto* loop = static_cast<Loop*>(userdata);
        if (last < 0) loop->post(std::nullopt);  // the output went away meanwhile
        if (!info) return;
        const char* name = info->description && *info->description ? info->description : info->name;
        loop->post(name ? std::optional<std::string>(name) : std::nullopt);
    }

    // Gives up only this side's reference; the request goes on and its callback still comes. The
    // operation is null when the request could not be made.
    void release(pa_operation* operation) const {
        if (operation) pulse_->pa_operation_unref(operation);
    }

    // Takes its own copy of the name, since the strings in libpulse's info structures are valid
    // only during the callback.
    void post(std::optional<std::string> name) {
        PulseAudioOutputSource* owner = &owner_;
        QMetaObject::invokeMethod(
            &owner_.receiver_, [owner, name = std::move(name)] { owner->received(name); }, Qt::QueuedConnection);
    }

    void postDisconnected() {
        PulseAudioOutputSource* owner = &owner_;
        QMetaObject::invokeMethod(
            &owner_.receiver_, [owner] { owner->disconnected(); }, Qt::QueuedConnection);
    }

    PulseAudioOutputSource& owner_;
    std::string server_;
    const PulseLibrary* pulse_;
    pa_threaded_mainloop* mainloop_ = nullptr;
    // Replaced and dropped only with the loop locked.
    pa_context* context_ = nullptr;
};

PulseAudioOutputSource::PulseAudioOutputSource(Clock& clock, std::string server,
                                               std::chrono::milliseconds retryInterval)
    : clock_(clock), server_(std::move(server)), retryInterval_(retryInterval) {}

void PulseAudioOutputSource::start() {
    // Sets the flag and tests its old value in one step, so a second call before the queued one
    // has run does not create another loop.
    if (std::exchange(started_, true)) return;
    QMetaObject::invokeMethod(
        &receiver_, [this] { loop_ = std::make_unique<Loop>(*this, server_); }, Qt::QueuedConnection);
}

// The library's thread ends first, so nothing is posted to a receiver that is going away.
PulseAudioOutputSource::~PulseAudioOutputSource() { loop_.reset(); }

void PulseAudioOutputSource::received(std::optional<std::string> name) {
    // Sink events also come for changes such as the volume; the repeated question then yields the
    // same name and ends here without waking observers.
    if (name_ == name) return;
    name_ = std::move(name);
    observers_.notify();
}

// Arrives as a queued call, so even a failure inside the loop's constructor is handled after
// `loop_` has been assigned.
void PulseAudioOutputSource::disconnected() {
    received(std::nullopt);
    // One failed attempt may be posted more than once; while a retry is pending, the further posts
    // schedule nothing.
    if (!loop_->running() || retry_) return;
    retry_ = clock_.schedule(retryInterval_, [this] {
        // Empties `retry_` before connecting, so that a failure of this attempt can schedule the
        // next one. With the default 10,000 ms, a server that stays away is tried about every ten
        // seconds.
        const auto retry = std::move(retry_);
        loop_->connect();
    });
}

}  // namespace corvane
