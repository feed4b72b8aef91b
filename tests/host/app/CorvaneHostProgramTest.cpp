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
#include <QtNetwork/QTcpServer>

#include <fcntl.h>
#include <unistd.h>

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
    enum class Output { pipe, terminal };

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
        program_.setProcessChannelMode(QProcess::SeparateChannels);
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

    // Writes a deck whose phone link listens on a port no one listens on right now (another
    // program on this machine may hold the default one) and returns the port.
    std::uint16_t writeDeckOnAFreePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::Any, 0);
        const std::uint16_t port = probe.serverPort();
        home.writeFile(
            ".corvane/buttons.yaml",
            QStringLiteral("version: 1\ngrid:\n  columns: 3\nserver:\n  port: %1\npages:\n  - id: home\n    buttons:\n"
                           "      - id: hello\n")
                .arg(port)
                .toUtf8());
        return port;
    }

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
    const QString output = runUntilReady();
    const QString deck = home.filePath(".corvane/buttons.yaml");
    EXPECT_TRUE(output.contains("Deck: " + deck)) << output.toStdString();
    EXPECT_TRUE(output.contains("Deck loaded: 6 buttons on 2 pages")) << output.toStdString();
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml").toStdString(), StarterDeck::templateText());
}

TEST_F(CorvaneHostProgramTest, TheTerminalShowsWhatAUserNeedsAndTheLogFileTheRest) {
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

TEST_F(CorvaneHostProgramTest, TheStarterEndpointIsAUserSetting) {
    const QByteArray starter = "version: 1\ngrid:\n  columns: 2\npages:\n  - id: only\n    buttons:\n      - id: one\n";
    host_test::FakeHttpServer server(
        [&](const host_test::FakeHttpRequest&) { return host_test::FakeHttpReply::text(200, starter); });
    home.writeFile(".config/Corvane/Corvane Host.conf",
                   "[General]\nstarterDeckURL=" + server.url("/starter.yaml").toEncoded() + "\n");
    const QString output = runUntilReady();
    EXPECT_TRUE(output.contains("Deck loaded: 1 button on 1 page")) << output.toStdString();
    EXPECT_EQ(home.readFile(".corvane/buttons.yaml"), starter);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CorvaneHostProgramTest, OnABrokenDeckItPrintsTheSentenceAndWritesNothing) {
    home.writeFile(".corvane/buttons.yaml", "version: 1\ngrid:\n  columns: 3\npages:\n  - id: a\n    buttons: none\n");
    const auto before = snapshotOf(home.path());
    const QString output = runUntilReady();
    EXPECT_TRUE(output.contains("Deck: " + home.filePath(".corvane/buttons.yaml"))) << output.toStdString();
    EXPECT_TRUE(
        output.contains("Deck not loaded: Invalid YAML config: Invalid type for pages \u2192 #1 \u2192 buttons: "
                        "expected a YAML list (line 6). Check syntax at ~/.corvane/buttons.yaml."))
        << output.toStdString();
    // Nothing but the host's own log.
    auto after = snapshotOf(home.path());
    EXPECT_EQ(after.erase(home.filePath(".local/state/Corvane/corvane-host.log")), 1u);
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
    EXPECT_TRUE(program.output().contains(
        "The pairing code could not be saved in the keyring; it stays in force until the host stops."));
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
