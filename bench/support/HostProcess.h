#pragma once

// The built corvane-host program on a home folder of its own, as a user starts it, and a phone
// that pairs with it over a real WebSocket: for the benchmarks that measure the whole host
// (start-up, memory, an edit or an outside save until the phones hear of it). Header only: the
// benchmark support library does not link Qt.

#include "bench/support/BenchApplications.h"
#include "core/codec/JSONText.h"
#include "core/codec/JSONValue.h"
#include "core/model/CryptoHelper.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtWebSockets/QWebSocket>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace corvane::bench {

// Runs the event loop until the condition holds; false after `seconds` without it. Between
// events it sleeps: processEvents with a time limit never waits for events, and a wait that
// spins takes a core from the host it measures.
inline bool waitUntil(const std::function<bool()>& condition, int seconds = 120) {
    QDeadlineTimer deadline(seconds * 1000);
    // Wakes the wait now and then, so that the deadline is seen even when nothing happens.
    QTimer tick;
    tick.start(50);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for `milliseconds`, sleeping between events.
inline void serveEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A port on 127.0.0.1 that nothing listens on right now. Nothing holds it afterwards: a program
// given it must be ready to find it taken (HostProcess::startServing).
inline int unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

[[noreturn]] inline void giveUp(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

class HostProcess {
public:
    static constexpr const char* pairingCode = "572913";

    // The deck file of a host serving on `port`.
    using DeckOnPort = std::function<std::string(int port)>;

    // The host with `deck` as its deck file (none: the starter deck it writes itself), not started.
    // It may be started again after it stopped, as a user starts it again: in the same home.
    explicit HostProcess(std::optional<std::string> deck) {
        if (deck) writeDeck(std::move(*deck));
        setUp();
    }

    // The host with the deck `deckOn` gives for a port that is free now, not started; it may
    // move to another port when it starts (startServing).
    explicit HostProcess(DeckOnPort deckOn) : deckOn_(std::move(deckOn)) {
        moveToUnusedPort();
        setUp();
    }

    ~HostProcess() { stop(); }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    QString deckPath() const { return home_.filePath(".corvane/buttons.yaml"); }
    // The port the deck names (DeckOnPort form), and the deck's text as last written.
    int port() const { return port_; }
    const std::string& deck() const { return deck_; }

    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home_.path());
        environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
        environment.insert("XDG_DATA_HOME", applications_.dataFolder());
        environment.insert("XDG_CACHE_HOME", home_.filePath(".cache"));
        environment.insert("XDG_STATE_HOME", home_.filePath(".local/state"));
        // A runtime folder of its own: without one, libpulse makes a new /tmp/pulse-* folder at
        // every start, trying each earlier one's name first, so each start is slower than the last.
        environment.insert("XDG_RUNTIME_DIR", runtimeFolder());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bench-bus");
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bench-bus");
        // Any logging rules make the host show its info lines, where it says that it serves.
        environment.insert("QT_LOGGING_RULES", "corvane.*.debug=false");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        process_.setProcessEnvironment(environment);
        log_.clear();
        process_.setStandardOutputFile(QProcess::nullDevice());
        // The host ends with the benchmark, even one that gives up without stopping it.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        clock_.start();
        process_.start(program(), {QStringLiteral("--test-mode")});
        if (!process_.waitForStarted()) giveUp("corvane-host did not start");
    }

    // Waits until the host has logged `line`; the seconds from start() until then.
    double waitForLog(const QString& line) {
        if (!waitUntil([&] { return log_.contains(line) || process_.state() == QProcess::NotRunning; }) ||
            !log_.contains(line)) {
            giveUp("corvane-host did not log \"" + line.toStdString() + "\":\n" + log_.toStdString());
        }
        return static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
    }

    // Started, and serving phones.
    double waitUntilServing() { return waitForLog(servingLine); }

    // Starts the host and waits until it serves; the seconds from its start until then. The
    // deck's port was free when it was picked, but nothing held it for the host: when another
    // program took it first, the host says so, and it is started again with the deck moved to
    // a port that is free now (the DeckOnPort form only; the others give up).
    double startServing() {
        for (int attempt = 1;; ++attempt) {
            start();
            const auto said = [&] { return log_.contains(servingLine) || log_.contains(portTakenLine); };
            if (!waitUntil([&] { return said() || process_.state() == QProcess::NotRunning; }) || !said()) {
                giveUp("corvane-host did not serve:\n" + log_.toStdString());
            }
            if (log_.contains(servingLine)) return static_cast<double>(clock_.nsecsElapsed()) * 1e-9;
            stop();
            if (!deckOn_ || attempt == portAttempts) giveUp("another program holds port " + std::to_string(port_));
            std::fprintf(stderr, "Port %d was taken before corvane-host listened on it; trying another\n", port_);
            moveToUnusedPort();
        }
    }

    // Waits until the host has used no CPU time for a tenth of a second (the work a start or
    // an edit leaves for its threads has ended, such as indexing the deck or freeing a replaced
    // file), serving the event loop meanwhile; false when it is still busy after `seconds`.
    bool waitUntilIdle(int seconds = 60) {
        QDeadlineTimer deadline(seconds * 1000);
        double used = cpuSeconds();
        while (!deadline.hasExpired()) {
            serveEventsFor(100);
            const double now = cpuSeconds();
            if (now == used) return true;
            used = now;
        }
        return false;
    }

    // The CPU time the process has used so far (user and system, all its threads), in seconds.
    double cpuSeconds() const {
        const QList<QByteArray> fields = statFields();
        const double ticks = static_cast<double>(fields[11].toLongLong() + fields[12].toLongLong());
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

    // The page faults the process has taken so far (minor and major, all its threads).
    std::int64_t pageFaults() const {
        const QList<QByteArray> fields = statFields();
        return fields[7].toLongLong() + fields[9].toLongLong();
    }

    // The resident memory of the process, in bytes.
    std::int64_t residentBytes() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
        }
        return 0;
    }

    // Stops the host as Ctrl+C would.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
        if (!process_.waitForFinished(30000)) process_.kill();
        process_.waitForFinished(5000);
    }

    // The host program: the one built beside the benchmarks, or another build named by
    // CORVANE_BENCH_HOST (an older one, to compare before and after in the same conditions).
    static QString program() {
        const QString other = qEnvironmentVariable("CORVANE_BENCH_HOST");
        return other.isEmpty() ? QStringLiteral(CORVANE_HOST_BINARY) : other;
    }

private:
    static constexpr QLatin1StringView servingLine{"WebSocket server started on port"};

    // The fields of /proc/<pid>/stat after the program's name, which may hold spaces, in
    // parentheses: the state is the first (index 0), minor faults at 7, major faults at 9,
    // user and system time at 11 and 12, in clock ticks.
    QList<QByteArray> statFields() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process_.processId()));
        if (!stat.open(QIODevice::ReadOnly)) giveUp("cannot read the host's /proc/<pid>/stat");
        const QByteArray line = stat.readAll();
        QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) giveUp("cannot read the host's /proc/<pid>/stat");
        return fields;
    }

    // What the host says when its port is taken ("Port N is in use. Change port in config ...").
    static constexpr QLatin1StringView portTakenLine{" is in use. Change port in config"};
    static constexpr int portAttempts = 5;

    void setUp() {
        // A fixed pairing code, and no keyring or mDNS responder to reach.
        writeFile(".config/Corvane/Corvane Host.conf",
                  std::string("[General]\ntestModePairingCode=") + pairingCode + "\n");
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { log_ += QString::fromUtf8(process_.readAllStandardError()); });
    }

    void moveToUnusedPort() {
        port_ = unusedPort();
        writeDeck(deckOn_(port_));
    }

    void writeDeck(std::string text) {
        writeFile(".corvane/buttons.yaml", text);
        deck_ = std::move(text);
    }

    QString runtimeFolder() const {
        const QString path = home_.filePath(".run");
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    void writeFile(const QString& relative, const std::string& text) const {
        const QString path = home_.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
            giveUp("cannot write " + path.toStdString());
        }
    }

    QTemporaryDir home_;
    DeckOnPort deckOn_;
    int port_ = 0;
    std::string deck_;
    BenchApplications applications_;
    QProcess process_;
    QElapsedTimer clock_;
    QString log_;
};

// A phone on the host's phone link that has answered the pairing challenge and received the deck.
class PairedPhone {
public:
    explicit PairedPhone(int port) {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { frames_.push_back(text); });
        socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        const QString challenge = waitFor(QStringLiteral("event.auth_challenge"));
        const auto parsed = parseJSON(challenge.toStdString());
        const std::string nonce = parsed->find("params")->find("nonce")->asString();
        send(
            QStringLiteral(R"({"jsonrpc":"2.0","id":"auth","method":"client.authenticate","params":{"response":"%1"}})")
                .arg(QString::fromStdString(CryptoHelper::computeAuthResponse(nonce, HostProcess::pairingCode))));
        if (!waitFor(QStringLiteral("\"id\":\"auth\"")).contains("\"success\":true")) giveUp("the phone was refused");
        waitFor(QStringLiteral("event.manifest"));
        sincePing_.start();
    }

    // Keeps the session as a phone does, with a ping (which the host counts as activity); false
    // when the phone was quiet so long that the host may have ended its session (as it does
    // after 5 minutes: a phone that only hears of edits sends nothing), and it must pair again.
    // Without it such a phone, still connected but no longer authenticated, waited in vain for
    // the diffs of a long run's later edits.
    bool keepSession() {
        if (sincePing_.hasExpired(quietSessionMs)) return false;
        static int pings = 0;
        const QString id = QStringLiteral("keep-%1").arg(++pings);
        send(QStringLiteral(R"({"jsonrpc":"2.0","id":"%1","method":"client.ping"})").arg(id));
        if (!waitFor(QStringLiteral("\"id\":\"%1\"").arg(id)).contains("\"pong\":true")) return false;
        sincePing_.start();
        return true;
    }

    void send(const QString& frame) { socket_.sendTextMessage(frame); }

    // Whether the host still holds the connection open.
    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

    // Waits for the first frame from now on whose text holds `marker`, and returns it.
    QString waitFor(const QString& marker) {
        std::optional<QString> found;
        if (!waitUntil([&] { return (found = arrived(marker)).has_value(); })) {
            giveUp("no frame with " + marker.toStdString() + " arrived");
        }
        return *found;
    }

    // The first frame from now on whose text holds `marker`, when one has arrived; the frames
    // before it are passed over. Does not wait.
    std::optional<QString> arrived(const QString& marker) {
        while (!frames_.empty()) {
            QString frame = std::move(frames_.front());
            frames_.pop_front();
            if (frame.contains(marker)) return frame;
        }
        return std::nullopt;
    }

    // Forgets the frames received so far.
    void skipReceived() {
        QCoreApplication::processEvents();
        frames_.clear();
    }

private:
    // Well within the host's 5 minutes.
    static constexpr qint64 quietSessionMs = 240'000;

    QWebSocket socket_;
    // The frames not passed over yet: an edit's answer carries the deck's manifest, so frames
    // read are dropped rather than kept for the whole run.
    std::deque<QString> frames_;
    QElapsedTimer sincePing_;
};

}  // namespace corvane::bench
