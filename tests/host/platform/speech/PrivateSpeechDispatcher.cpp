/*
 * Starts a speech-dispatcher of the test's own and points `SPEECHD_ADDRESS` at its socket, so that
 * speech clients in this process reach it. The configuration is written before the start because
 * the daemon reads it then; afterwards `listening_` tells whether it came up. The destructor puts
 * the variable back and ends the daemon. `Unreachable` changes the same variable for its own
 * lifetime, and since the environment belongs to the whole process, nested changes have to be
 * undone in reverse order.
 */
#include "tests/host/platform/speech/PrivateSpeechDispatcher.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

namespace corvane::host_test {

namespace {

constexpr const char* addressVariable = "SPEECHD_ADDRESS";

// espeak-ng writes WAV to standard output and speech-dispatcher plays it with the player of its
// audio output method ("aplay" for ALSA).
constexpr const char* speechdConfiguration = R"(AudioOutputMethod "alsa"
AudioALSADevice "default"
AddModule "espeak-ng-generic" "sd_generic" "espeak-ng-generic.conf"
DefaultModule "espeak-ng-generic"
DefaultLanguage "en"
LogLevel 3
)";

// The text goes through `printf %s`, so percent signs and backslashes in it are not taken for a
// format.
constexpr const char* moduleConfiguration =
    R"(GenericExecuteSynth "printf %s \'$DATA\' | espeak-ng -v $VOICE -s $RATE -p $PITCH --stdin --stdout | $PLAY_COMMAND"
GenericCmdDependency "espeak-ng"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "en"
AddVoice "en" "FEMALE1" "en+f3"
DefaultVoice "en"
GenericRateAdd 170
GenericRateMultiply 170
GenericRateForceInteger 1
GenericPitchAdd 50
GenericPitchMultiply 50
GenericPitchForceInteger 1
)";

// Returns the old value for `restoreVariable`. `nullopt` means the variable was not set, which an
// empty value could not tell.
std::optional<QByteArray> replaceVariable(const char* name, const QByteArray& value) {
    std::optional<QByteArray> previous = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    qputenv(name, value);
    return previous;
}

void restoreVariable(const char* name, const std::optional<QByteArray>& previous) {
    if (previous) qputenv(name, *previous);
    else qunsetenv(name);
}

}  // namespace

PrivateSpeechDispatcher::PrivateSpeechDispatcher(const TemporaryHome& home) {
    home.writeFile(QStringLiteral(".config/speech-dispatcher/speechd.conf"), speechdConfiguration);
    home.writeFile(QStringLiteral(".config/speech-dispatcher/modules/espeak-ng-generic.conf"), moduleConfiguration);
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // `mkpath` leaves the access rights to the umask; a runtime folder is meant for its owner
    // alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = runtime + QStringLiteral("/speechd.sock");

    // A copy: the changes below reach the daemon but not the test process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // speech-dispatcher stops at start-up on a locale the machine lacks.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    daemon_.setProcessEnvironment(environment);
    // Joins standard error to standard output, so `log()` gets both with one read.
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start(QStringLiteral("speech-dispatcher"),
                  {QStringLiteral("--run-single"), QStringLiteral("--timeout"), QStringLiteral("0"),
                   QStringLiteral("--communication-method"), QStringLiteral("unix_socket"),
                   QStringLiteral("--socket-path"), socket});
    // Set even when the daemon fails to start, so the destructor has a previous value to restore
    // in either case.
    previousAddress_ = replaceVariable(addressVariable, "unix_socket:" + socket.toUtf8());
    // The wait also ends when the daemon dies, rather than running its full time for a socket that
    // will not come. The last check is needed because the socket file may exist although the
    // daemon has stopped.
    listening_ = daemon_.waitForStarted(5000) &&
                 waitUntil([&] { return QFile::exists(socket) || daemon_.state() == QProcess::NotRunning; }) &&
                 daemon_.state() == QProcess::Running;
}

PrivateSpeechDispatcher::~PrivateSpeechDispatcher() {
    // Before the early return below, as the variable must be restored even when the daemon has
    // already ended.
    restoreVariable(addressVariable, previousAddress_);
    if (daemon_.state() == QProcess::NotRunning) return;
    // Asks first and kills after 5 s, so the destructor waits about 7 s at most.
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000)) {
        daemon_.kill();
        daemon_.waitForFinished(2000);
    }
}

// Reading empties the process's buffer, so the text is gathered in `log_` and each call returns
// everything so far.
QString PrivateSpeechDispatcher::log() {
    log_ += QString::fromUtf8(daemon_.readAll());
    return log_;
}

// The folder in this address does not exist, so a client finds no socket to connect to.
PrivateSpeechDispatcher::Unreachable::Unreachable()
    : previous_(replaceVariable(addressVariable, "unix_socket:/nonexistent/corvane-test/speechd.sock")) {}

PrivateSpeechDispatcher::Unreachable::~Unreachable() { restoreVariable(addressVariable, previous_); }

}  // namespace corvane::host_test
