// Runs the built corvane-host program on a temporary home folder, as a user would start it.
// Outside scripts/with-test-services the program gets no session or system bus, so it reaches
// neither the user's keyring nor the network's mDNS responder.

#include "host/config/StarterDeck.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/PrivateDBus.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/TestPhone.h"

#include <gtest/gtest.h>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtNetwork/QTcpServer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// How long the program may take to show something, to stop or to end: an upper bound only,
// every wait ends with the event, so it holds for a sanitized build on a busy machine.
constexpr std::chrono::milliseconds programWaitBound = 120s;
constexpr int programWaitBoundMs = static_cast<int>(programWaitBound.count());

// Every file under a folder with its content, to tell whether a run wrote anything.
std::map<QString, QByteArray> snapshotOf(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files[path] = file.readAll();
    }
    return files;
}

// The terminal end of a pseudoterminal that the program writes its output to, as to a
// terminal a person reads.
class Pseudoterminal {
public:
    Pseudoterminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = QString::fromLocal8Bit(::ptsname(master_));
    }
    ~Pseudoterminal() {
        if (master_ >= 0) ::close(master_);
    }
    Pseudoterminal(const Pseudoterminal&) = delete;
    Pseudoterminal& operator=(const Pseudoterminal&) = delete;

    // The device the program opens as its output; empty when none could be made.
    const QString& path() const { return path_; }

    QString readAvailable() {
        QByteArray bytes;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(master_, buffer, sizeof buffer)) > 0) bytes.append(buffer, count);
        return QString::fromUtf8(bytes).remove('\r');
    }

private:
    int master_;
    QString path_;
};

// The program, running.
class HostProgram {
public:
    // A pipe for each of standard output and error; a terminal for standard output; or one
    // pipe for both, in the order the program wrote them.
    enum class Output { pipe, terminal, merged };

    explicit HostProgram(Output output = Output::pipe, const QStringList& arguments = {},
                         const std::map<QString, QString>& variables = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");  // no display needed
        environment.remove("QT_LOGGING_RULES");
        if (!environment.contains("CORVANE_TEST_KEYRING"))
            environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
        if (!environment.contains("CORVANE_TEST_AVAHI_DAEMON"))
            environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
        for (const auto& [name, value] : variables) environment.insert(name, value);
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(output == Output::merged ? QProcess::MergedChannels
                                                                : QProcess::SeparateChannels);
        if (output == Output::terminal) {
            terminal_.emplace();
            program_.setStandardOutputFile(terminal_->path());
        }
        program_.start(QStringLiteral(CORVANE_HOST_BINARY), arguments);
        EXPECT_TRUE(program_.waitForStarted());
    }

    ~HostProgram() {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(programWaitBoundMs);
        }
    }

    // Waits until the output holds the text or the program ended; returns whether it holds it.
    bool waitFor(const QString& text, std::chrono::milliseconds timeout = programWaitBound) {
        return host_test::waitUntil(
                   [&] { return collect().contains(text) || program_.state() == QProcess::NotRunning; }, timeout) &&
               collect().contains(text);
    }

    // Stops the program as Ctrl+C would.
    void interrupt() {
        ::kill(static_cast<pid_t>(program_.processId()), SIGINT);
        EXPECT_TRUE(program_.waitForFinished(programWaitBoundMs));
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.exitCode(), 0);
        collect();
    }

    // Waits for the program to end by itself: its exit status, or -1 when it did not end so.
    int waitForExit() {
        if (!program_.waitForFinished(programWaitBoundMs)) return -1;
        collect();
        return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
    }

    bool isRunning() const { return program_.state() == QProcess::Running; }
    qint64 processId() const { return program_.processId(); }
    const QString& output() { return collect(); }
    // The log lines the program wrote.
    const QString& log() {
        collect();
        return log_;
    }

    // The pairing code on the card; empty when there is none.
    QString pairingCode() {
        const auto match = QRegularExpression(QStringLiteral("Pairing code: (\\d{6})")).match(collect());
        return match.hasMatch() ? match.captured(1) : QString();
    }

private:
    const QString& collect() {
        output_ += terminal_ ? terminal_->readAvailable() : QString::fromUtf8(program_.readAllStandardOutput());
        if (program_.processChannelMode() != QProcess::MergedChannels)
            log_ += QString::fromUtf8(program_.readAllStandardError());
        return output_;
    }

    std::optional<Pseudoterminal> terminal_;
    QProcess program_;
    QString output_;
    QString log_;
};

class CorvaneHostProgramTest : public ::testing::Test {
protected:
    // Starts the program, waits until it has started up, stops it as Ctrl+C would and
    // returns what it printed.
    QString runUntilReady(const QStringList& arguments = {}) {
        HostProgram program(HostProgram::Output::pipe, arguments);
        EXPECT_TRUE(program.waitFor("press Ctrl+C to stop")) << program.output().toStdString();
        EXPECT_TRUE(program.isRunning()) << program.log().toStdString();
        program.interrupt();
        return program.output();
    }

    // Starts the program and waits until the deck has loaded; then stops it as Ctrl+C would
    // unless it stopped by itself (the default port, which the starter deck asks for, may be
    // another program's). Returns what it printed.
    QString runUntilDeckLoaded(const QStringList& arguments = {}) {
        HostProgram program(HostProgram::Output::pipe, arguments);
        EXPECT_TRUE(program.waitFor("Deck loaded: ")) << program.output().toStdString() << program.log().toStdString();
        if (program.isRunning()) program.interrupt();
        return program.output();
    }

    // A port no one listens on right now (another program on this machine may hold the
    // default one).
    static std::uint16_t freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::Any, 0);
        return probe.serverPort();
    }

    // Writes a deck whose phone link listens on a free port and returns the port.
    std::uint16_t writeDeckOnAFreePort() {
        const std::uint16_t port = freePort();
        home.writeFile(
            ".corvane/buttons.yaml",
            QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\npages:\n  - id: home\n    buttons:\n"
                           "      - id: hello\n")
                .arg(port)
                .toUtf8());
        return port;
    }

    // The starter deck, on a free port.
    static QString starterOnAFreePort() {
        const QString starter =
            QString::fromUtf8(StarterDeck::templateText())
                .replace("\ngrid:\n", QStringLiteral("\nserver:\n  port: %1\ngrid:\n").arg(freePort()));
        EXPECT_TRUE(starter.contains("server:"));
        return starter;
    }

    // A one-button deck on a free port, served as the starter deck from the endpoint the
    // settings in `home` name: what a start that finds no deck file writes.
    class ServedStarterDeck {
    public:
        explicit ServedStarterDeck(host_test::TemporaryHome& home) {
            home.writeFile(".config/Corvane/Corvane Host.conf",
                           "[General]\nstarterDeckURL=" + server_.url("/starter.yaml").toEncoded() + "\n");
        }
        const QByteArray& deck() const { return deck_; }
        std::size_t requests() const { return server_.requests().size(); }

    private:
        const QByteArray deck_ = QStringLiteral(
                                     "version: 1\ngrid:\n  columns: 2\nserver:\n  port: %1\npages:\n  - id: only\n"
                                     "    buttons:\n      - id: one\n")
                                     .arg(freePort())
                                     .toUtf8();
        host_test::FakeHttpServer server_{
            [this](const host_test::FakeHttpRequest&) { return host_test::FakeHttpReply::text(200, deck_); }};
    };

    // A phone pairs with the code on the port and receives the deck.
    static void expectPairing(std::uint16_t port, const QString& code) {
        host_test::TestPhone phone(port);
        ASSERT_TRUE(phone.connected());
        EXPECT_EQ(phone.authenticate(code.toStdString()), (JSONObject{{"success", true}}));
        EXPECT_FALSE(phone.notification("event.manifest").empty());
    }

    host_test::TemporaryHome home;
};

TEST_F(CorvaneHostProgramTest, OnAnEmptyHomeItCreatesTheStarterDeckAndLoadsIt) {
    const QString output = runUntilDeckLoaded();
    const QString deck = home.filePath(".corvane/buttons.yaml");
    EXPECT_TRUE(output.contains("Deck: " + deck)) << output.toStdString();
    EXPECT_TRUE(output.contains("Deck loaded: 6 buttons on 2 pages")) << output.toStdString();
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml").toStdString(), StarterDeck::templateText());
}

TEST_F(CorvaneHostProgramTest, TheTerminalShowsWhatAUserNeedsAndTheLogFileTheRest) {
    home.writeFile(".corvane/buttons.yaml", starterOnAFreePort().toUtf8());
    const QString logPath = home.filePath(".local/state/Corvane/corvane-host.log");
    HostProgram program(HostProgram::Output::pipe);
    ASSERT_TRUE(program.waitFor("press Ctrl+C to stop")) << program.output().toStdString();
    program.interrupt();
    EXPECT_TRUE(program.output().contains("Log: " + logPath)) << program.output().toStdString();
    // Start-up's info lines are in the file, not on the terminal; its warnings are in both.
    EXPECT_FALSE(program.log().contains("Loaded config with")) << program.log().toStdString();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(" I corvane.ConfigService: Loaded config with 6 buttons")) << logged.toStdString();
    EXPECT_TRUE(logged.contains(" W corvane.") || !program.log().contains("[corvane."))
        << "a warning on the terminal is in the file too";
    EXPECT_EQ(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// What a new user reads first: the deck, the pairing card, what the session lacks (each once),
// where the log is and "Running", in that order and short; and no error, since nothing failed.
TEST_F(CorvaneHostProgramTest, AStartTellsTheDeckThePairingCardAndWhatTheSessionLacksBeforeRunning) {
    home.writeFile(".corvane/buttons.yaml", starterOnAFreePort().toUtf8());
    const QString logPath = home.filePath(".local/state/Corvane/corvane-host.log");
    HostProgram program(HostProgram::Output::merged, {}, {{"QT_LOGGING_RULES", "qt.*=true"}});
    ASSERT_TRUE(program.waitFor("press Ctrl+C to stop")) << program.output().toStdString();
    program.interrupt();
    const QStringList lines = program.output().split('\n');
    const auto firstStarting = [&lines](const QString& start) {
        const auto found =
            std::ranges::find_if(lines, [&start](const QString& line) { return line.startsWith(start); });
        return found == lines.end() ? qsizetype{-1} : found - lines.begin();
    };
    const qsizetype running = firstStarting("Running; press Ctrl+C to stop.");
    const QStringList start = lines.mid(0, running);
    EXPECT_LE(start.size(), 15) << program.output().toStdString();
    const qsizetype deck = firstStarting("Deck: " + home.filePath(".corvane/buttons.yaml"));
    const qsizetype loaded = firstStarting("Deck loaded: 6 buttons on 2 pages");
    const qsizetype card = firstStarting("Phones: ");
    const qsizetype log = firstStarting("Log: " + logPath);
    EXPECT_TRUE(deck == 0 && loaded > deck && card > loaded && log > card && running == log + 1)
        << program.output().toStdString();
    // Each line once: a capability the session lacks is told once, whoever met it.
    EXPECT_EQ(QSet<QString>(start.begin(), start.end()).size(), start.size()) << program.output().toStdString();
    // Other programs' logging rules do not reach the terminal.
    EXPECT_FALSE(program.output().contains("[qt.")) << program.output().toStdString();

    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(logged.contains(QRegularExpression(QStringLiteral("^\\S+ E "), QRegularExpression::MultilineOption)))
        << logged.toStdString();
}

// An icon is optional: a button without one is no error; one the phone does not know is.
TEST_F(CorvaneHostProgramTest, OnlyANamedIconThePhoneDoesNotKnowIsAnError) {
    home.writeFile(".corvane/buttons.yaml",
                   QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\npages:\n  - id: home\n"
                                  "    buttons:\n      - id: plain\n      - id: odd\n        icon: no.such.symbol\n")
                       .arg(freePort())
                       .toUtf8());
    runUntilReady();
    const QString logged = QString::fromUtf8(home.readFile(".local/state/Corvane/corvane-host.log"));
    EXPECT_TRUE(logged.contains(
        " E corvane.ConfigService: Button 'odd' has invalid SF Symbol icon 'no.such.symbol'. Falling back to"))
        << logged.toStdString();
    EXPECT_FALSE(logged.contains("Button 'plain'")) << logged.toStdString();
}

TEST_F(CorvaneHostProgramTest, TheStarterEndpointIsAUserSetting) {
    const ServedStarterDeck starter(home);
    const QString output = runUntilReady();
    EXPECT_TRUE(output.contains("Deck loaded: 1 button on 1 page")) << output.toStdString();
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), starter.deck());
    EXPECT_EQ(starter.requests(), 1u);
}

TEST_F(CorvaneHostProgramTest, OnABrokenDeckItPrintsTheSentenceAndWritesNothing) {
    home.writeFile(".corvane/buttons.yaml", "version: 1\ngrid:\n  columns: 3\npages:\n  - id: a\n    buttons: none\n");
    const auto before = snapshotOf(home.path());
    const QString output = runUntilReady();
    EXPECT_TRUE(output.contains("Deck: " + home.filePath(".corvane/buttons.yaml"))) << output.toStdString();
    EXPECT_TRUE(
        output.contains("Deck not loaded: Invalid YAML config: Invalid type for pages \u2192 #1 \u2192 buttons: "
                        "expected a YAML list (line 6). Check syntax at ~/.corvane/buttons.yaml.\n"
                        "Fix the file, then start the host again.\n"))
        << output.toStdString();
    // Nothing but the host's own log and the lock it held on the deck.
    auto after = snapshotOf(home.path());
    EXPECT_EQ(after.erase(home.filePath(".local/state/Corvane/corvane-host.log")), 1u);
    EXPECT_EQ(std::erase_if(after,
                            [this](const auto& file) {
                                return file.first.startsWith(home.filePath(".local/state/Corvane/running/deck-"));
                            }),
              1u);
    EXPECT_EQ(after, before);
}

// On the terminal (the printed lines and the log lines shown there) the error is said once,
// naming the file the user gave.
TEST_F(CorvaneHostProgramTest, ABrokenDeckGivenAtLaunchIsToldOnceNamedAsTheUserKnowsIt) {
    home.writeFile("decks/mine.yaml", "version: 1\npages: [\n");
    HostProgram program(HostProgram::Output::pipe, {"--config", home.filePath("decks/mine.yaml")});
    EXPECT_TRUE(program.waitFor("press Ctrl+C to stop")) << program.output().toStdString();
    program.interrupt();
    const QString said = program.output() + program.log();
    EXPECT_EQ(said.count("Check syntax at ~/decks/mine.yaml."), 1) << said.toStdString();
    EXPECT_FALSE(said.contains(".corvane/buttons.yaml.")) << said.toStdString();
}

// A mistyped path gets the starter deck, and the terminal says so and names the folder made.
TEST_F(CorvaneHostProgramTest, ADeckPathThatDoesNotExistIsMadeAndToldOnTheTerminal) {
    const ServedStarterDeck starter(home);
    const QString deck = home.filePath("typo/decks/deck.yaml");
    const QString output = runUntilReady({"--config", deck});
    EXPECT_TRUE(output.contains("Deck: " + deck +
                                "\nNo deck file was there: a starter deck was created, and the "
                                "folder " +
                                home.filePath("typo") + ".\nDeck loaded: 1 button on 1 page\n"))
        << output.toStdString();
    EXPECT_EQ(home.readFile("typo/decks/deck.yaml"), starter.deck());
    // A deck that is there is not told so.
    EXPECT_FALSE(runUntilReady({"--config", deck}).contains("No deck file")) << output.toStdString();
}

// Without a display nothing could start the phone link again: a port in use is told once,
// naming the deck, and the host stops instead of saying it runs.
TEST_F(CorvaneHostProgramTest, AHeadlessHostOnABusyPortSaysSoOnceAndStops) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    home.writeFile("decks/busy.yaml", QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\npages:\n"
                                                     "  - id: home\n    buttons:\n      - id: hello\n")
                                          .arg(taken.serverPort())
                                          .toUtf8());
    HostProgram program(HostProgram::Output::pipe, {"--config", home.filePath("decks/busy.yaml")});
    EXPECT_EQ(program.waitForExit(), 1) << program.output().toStdString();
    const QString said = program.output() + program.log();
    EXPECT_EQ(said.count("in use"), 1) << said.toStdString();
    EXPECT_TRUE(program.output().contains(QStringLiteral("Phone link: Port %1 is already in use. Change the port in "
                                                         "~/decks/busy.yaml or close the conflicting app.\n")
                                              .arg(taken.serverPort())))
        << program.output().toStdString();
    EXPECT_TRUE(program.output().endsWith(
        "Stopped: the phone link cannot listen, and without a tray nothing could start it again.\n"))
        << program.output().toStdString();
    EXPECT_FALSE(said.contains("Running")) << said.toStdString();
}

// A second host on the deck stops before it touches it; one on another deck but the same port
// hears which host holds the port.
TEST_F(CorvaneHostProgramTest, ASecondHostIsToldTheFirstIsRunning) {
    const std::uint16_t port = writeDeckOnAFreePort();
    HostProgram first(HostProgram::Output::pipe);
    ASSERT_TRUE(first.waitFor("press Ctrl+C to stop")) << first.output().toStdString() << first.log().toStdString();
    const QString holder = QStringLiteral("(process %1, deck ~/.corvane/buttons.yaml).").arg(first.processId());

    const auto before = snapshotOf(home.filePath(".corvane"));
    HostProgram sameDeck(HostProgram::Output::pipe, {"--config", home.filePath(".corvane/../.corvane/buttons.yaml")});
    EXPECT_EQ(sameDeck.waitForExit(), 1);
    EXPECT_EQ(sameDeck.log(), "Not started: Corvane Host is already running on this deck " + holder + "\n");
    EXPECT_TRUE(sameDeck.output().isEmpty()) << sameDeck.output().toStdString();
    EXPECT_EQ(snapshotOf(home.filePath(".corvane")), before);

    home.writeFile("decks/other.yaml", home.readFile(".corvane/buttons.yaml"));
    HostProgram samePort(HostProgram::Output::pipe, {"--config", home.filePath("decks/other.yaml")});
    EXPECT_EQ(samePort.waitForExit(), 1);
    EXPECT_TRUE(samePort.output().contains(QStringLiteral("Corvane Host is already running on port %1 ").arg(port) +
                                           holder + "\n"))
        << samePort.output().toStdString();

    EXPECT_TRUE(first.isRunning());
    first.interrupt();
}

TEST_F(CorvaneHostProgramTest, HelpAndVersionAnswerAndAnUnknownOptionIsRefusedWithoutStartingAnything) {
    struct Case {
        QStringList arguments;
        int status;
        QString output;
        QString log;
    };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: corvane-host [--config PATH] [--test-mode]\n", ""},
        {{"--version"}, 0, "Corvane Host ", ""},
        {{"--bogus"}, 2, "", "corvane-host: unknown option '--bogus'\nUsage: corvane-host "},
        {{"--config"}, 2, "", "corvane-host: --config needs the path of a deck file\nUsage: "},
    };
    // Nothing at all where nothing is expected.
    const auto begins = [](const QString& text, const QString& start) {
        return start.isEmpty() ? text.isEmpty() : text.startsWith(start);
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.arguments.join(' ').toStdString());
        HostProgram program(HostProgram::Output::pipe, each.arguments);
        EXPECT_EQ(program.waitForExit(), each.status);
        EXPECT_TRUE(begins(program.output(), each.output)) << program.output().toStdString();
        EXPECT_TRUE(begins(program.log(), each.log)) << program.log().toStdString();
    }
    // No deck was made, nothing was written.
    EXPECT_TRUE(snapshotOf(home.path()).empty());
}

TEST_F(CorvaneHostProgramTest, APhonePairsWithTheCodeTheTerminalShows) {
    const std::uint16_t port = writeDeckOnAFreePort();
    HostProgram program(HostProgram::Output::terminal);
    ASSERT_TRUE(program.waitFor("Pairing code: ")) << program.output().toStdString() << program.log().toStdString();
    const QString code = program.pairingCode();
    ASSERT_EQ(code.size(), 6) << program.output().toStdString();
    EXPECT_TRUE(program.output().contains(
        QRegularExpression(QStringLiteral("Phones: (connect to [0-9.]+:%1|listening on port %1)").arg(port))))
        << program.output().toStdString();
    expectPairing(port, code);
    program.interrupt();
    EXPECT_FALSE(program.log().contains(code)) << program.log().toStdString();
    EXPECT_FALSE(home.readFile(".local/state/Corvane/corvane-host.log").contains(code.toUtf8()));
}

TEST_F(CorvaneHostProgramTest, WithoutATerminalTheCodeIsShownNowhere) {
    const std::uint16_t port = writeDeckOnAFreePort();
    // In test mode the code is the setting's, so the test knows what must not appear.
    home.writeFile(".config/Corvane/Corvane Host.conf", "[General]\ntestModePairingCode=572913\n");
    HostProgram program(HostProgram::Output::pipe, {"--test-mode"});
    ASSERT_TRUE(program.waitFor("Phones: ")) << program.output().toStdString() << program.log().toStdString();
    expectPairing(port, "572913");
    program.interrupt();
    EXPECT_FALSE(program.output().contains("572913")) << program.output().toStdString();
    EXPECT_FALSE(program.output().contains("Pairing code"));
    EXPECT_FALSE(program.log().contains("572913")) << program.log().toStdString();
}

TEST_F(CorvaneHostProgramTest, WithoutASecretServiceTheCodeStaysInForceAndTheTerminalSaysSo) {
    const std::uint16_t port = writeDeckOnAFreePort();
    host_test::PrivateDBus sessionBus;  // a bus on which no keyring runs
    ASSERT_FALSE(sessionBus.address().isEmpty());
    HostProgram program(HostProgram::Output::terminal, {}, {{"DBUS_SESSION_BUS_ADDRESS", sessionBus.address()}});
    ASSERT_TRUE(program.waitFor("Pairing code: ")) << program.output().toStdString() << program.log().toStdString();
    // Told after the card, with what the session lacks.
    EXPECT_TRUE(
        program.waitFor("The pairing code could not be saved in the keyring; it stays in force until the host stops."))
        << program.output().toStdString();
    expectPairing(port, program.pairingCode());
    program.interrupt();
}

TEST_F(CorvaneHostProgramTest, TheKeyringKeepsTheCodeBetweenRuns) {
    if (!qEnvironmentVariableIsSet("CORVANE_TEST_KEYRING"))
        GTEST_SKIP() << "no private keyring; run under scripts/with-test-services";
    const std::uint16_t port = writeDeckOnAFreePort();
    QString first;
    {
        HostProgram program(HostProgram::Output::terminal);
        ASSERT_TRUE(program.waitFor("Pairing code: ")) << program.log().toStdString();
        first = program.pairingCode();
        EXPECT_FALSE(program.output().contains("could not be saved"));
        program.interrupt();
    }
    HostProgram again(HostProgram::Output::terminal);
    ASSERT_TRUE(again.waitFor("Pairing code: ")) << again.log().toStdString();
    EXPECT_EQ(again.pairingCode(), first);
    expectPairing(port, first);
    again.interrupt();
}

}  // namespace
}  // namespace corvane
