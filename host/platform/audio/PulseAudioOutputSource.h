#pragma once

#include "host/platform/base/KeptNameSource.h"

#include <QtCore/QObject>

#include <chrono>

namespace corvane {

class Clock;
class ScheduledCall;

// The default output device of the PulseAudio sound server (or of PipeWire's server for
// PulseAudio clients), through libpulse. The library runs its own thread, follows the
// server's changes of the default output and of the outputs, and hands each new name to the
// main thread, which keeps it: the output's description, else its name. Without a server, or when it goes away, the
// name is absent and connecting is tried again after a while; a server that stalls only delays the next name.
class PulseAudioOutputSource final : public KeptNameSource {
public:
    static constexpr std::chrono::milliseconds defaultRetryInterval{10'000};

    // `server` as libpulse names servers ("unix:/run/user/1000/pulse/native"); empty for the
    // user's default server. The server is never started from here.
    explicit PulseAudioOutputSource(Clock& clock, std::string server = {},
                                    std::chrono::milliseconds retryInterval = defaultRetryInterval);
    ~PulseAudioOutputSource() override;

    // Opens the library and asks the server once the event loop runs again; until then (and
    // without a call) the name is absent. The host calls it once it serves phones: loading
    // libpulse and its codecs is no part of a start. Later calls do nothing.
    void start();

    std::optional<std::string> name() const override { return name_; }
    std::unique_ptr<Observation> observe(std::function<void()> observer) override {
        return observers_.observe(std::move(observer));
    }

private:
    class Loop;

    void received(std::optional<std::string> name);
    void disconnected();

    Clock& clock_;
    std::string server_;
    std::chrono::milliseconds retryInterval_;
    std::optional<std::string> name_;
    ObserverList<> observers_;
    std::unique_ptr<ScheduledCall> retry_;
    bool started_ = false;
    // Names posted from the library's thread are delivered through this object, so none
    // arrives once it is gone.
    QObject receiver_;
    std::unique_ptr<Loop> loop_;
};

}  // namespace corvane
