// Runs the built corvane-host program on a temporary home folder, as a user would start it.

#include "host/config/StarterDeck.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/FakeHttpServer.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <QtCore/QDirIterator>
#include <QtCore/QProcess>

#include <csignal>
#include <map>

namespace corvane {
namespace {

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

class CorvaneHostProgramTest : public ::testing::Test {
protected:
    // Starts the program, waits until it has started up, stops it as Ctrl+C would and
    // returns what it printed.
    QString runUntilReady(const QStringList& arguments = {}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");  // no display needed
        environment.remove("QT_LOGGING_RULES");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(QStringLiteral(CORVANE_HOST_BINARY), arguments);
        EXPECT_TRUE(program.waitForStarted());
        QString output;
        const bool ready = host_test::waitUntil([&] {
            output += QString::fromUtf8(program.readAllStandardOutput());
            return output.contains("press Ctrl+C to stop") || program.state() == QProcess::NotRunning;
        });
        EXPECT_TRUE(ready) << output.toStdString();
        EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(program.processId()), SIGINT);
        EXPECT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        return output + QString::fromUtf8(program.readAllStandardOutput());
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
    EXPECT_EQ(snapshotOf(home.path()), before);
}

}  // namespace
}  // namespace corvane
