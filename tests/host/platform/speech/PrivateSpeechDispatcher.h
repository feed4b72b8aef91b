#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QProcess>
#include <QtCore/QString>

#include <optional>

namespace corvane::host_test {

class TemporaryHome;

// A speech-dispatcher for one test, with a user configuration in the test's home: output to
// ALSA (the home's .asoundrc) and espeak-ng as its synthesizer, through speech-dispatcher's
// generic module. This process reaches it through SPEECHD_ADDRESS while the object exists; it
// is stopped by its process id when the object is destroyed.
class PrivateSpeechDispatcher {
public:
    explicit PrivateSpeechDispatcher(const TemporaryHome& home);
    ~PrivateSpeechDispatcher();
    PrivateSpeechDispatcher(const PrivateSpeechDispatcher&) = delete;
    PrivateSpeechDispatcher& operator=(const PrivateSpeechDispatcher&) = delete;

    // Whether it started and listens.
    bool isListening() const { return listening_; }
    // What it logged so far, for a failing test.
    QString log();

    // Points SPEECHD_ADDRESS at a socket nobody listens on, until destroyed.
    class Unreachable {
    public:
        Unreachable();
        ~Unreachable();
        Unreachable(const Unreachable&) = delete;
        Unreachable& operator=(const Unreachable&) = delete;

    private:
        std::optional<QByteArray> previous_;
    };

private:
    QProcess daemon_;
    QString log_;
    bool listening_ = false;
    std::optional<QByteArray> previousAddress_;
};

}  // namespace corvane::host_test
