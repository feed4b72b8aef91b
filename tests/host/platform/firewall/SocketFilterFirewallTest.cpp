/*
 * Checks how the output of a firewall command-line tool is turned into answers, and how that tool
 * is called. The first group of tests hands fixed output and exit statuses to the static parsing
 * functions, so no process runs. The second group uses a fixture that writes a shell script in the
 * tool's place, points a firewall object at it, and compares both the answer and the recorded
 * arguments. Anything not understood has to come out as unknown, not as a guess.
 */
#include "host/platform/firewall/SocketFilterFirewall.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace corvane {
namespace {

using Status = ApplicationFirewall::Status;
using BlockAll = ApplicationFirewall::BlockAllStatus;
using Access = ApplicationFirewall::ApplicationAccess;

// The number after "State" decides, not the sentence around it: 0 is disabled, while 1, 2 and even
// 7 are enabled. Spaces and tabs around the equals sign don't matter. Without a number, with one
// too long for an integer, or with a non-zero exit status, the state is unknown.
TEST(SocketFilterOutputTest, GlobalState) {
    const struct {
        const char* output;
        int exitStatus;
        Status expected;
    } cases[] = {
        {"Firewall is enabled. (State = 1)\n", 0, Status::enabled},
        {"Firewall is enabled. (State = 2)\n", 0, Status::enabled},
        {"Firewall is disabled. (State = 0)\n", 0, Status::disabled},
        {"State=0", 0, Status::disabled},
        {"State =\t 7", 0, Status::enabled},
        {"Firewall is enabled.\n", 0, Status::unknown},
        {"State = 99999999999999999999999", 0, Status::unknown},
        {"Firewall is disabled. (State = 0)\n", 1, Status::unknown},
        {"", 0, Status::unknown},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(SocketFilterFirewall::firewallStatus(QString::fromUtf8(example.output), example.exitStatus),
                  example.expected)
            << example.output << " / " << example.exitStatus;
    }
}

// Letter case and surrounding white space are ignored, but the rest must match as a whole: a
// second line after a known sentence gives unknown. The full stop may follow or be missing in the
// "blocking" sentence, while the "disabled" one needs it.
TEST(SocketFilterOutputTest, BlockAllState) {
    const struct {
        const char* output;
        int exitStatus;
        BlockAll expected;
    } cases[] = {
        {"Firewall is blocking all non-essential incoming connections\n", 0, BlockAll::blockingAll},
        {"  FIREWALL is Blocking All Non-Essential Incoming Connections.\r\n\t", 0, BlockAll::blockingAll},
        {"Firewall has block all state set to disabled.\n", 0, BlockAll::notBlockingAll},
        {"Firewall has block all state set to disabled", 0, BlockAll::unknown},
        {"Firewall is blocking all non-essential incoming connections\n", 2, BlockAll::unknown},
        {"Firewall is blocking all non-essential incoming connections\nsomething else", 0, BlockAll::unknown},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(SocketFilterFirewall::firewallBlockAllStatus(QString::fromUtf8(example.output), example.exitStatus),
                  example.expected)
            << example.output;
    }
}

// The whole output must be the one sentence, with an optional full stop. A permitted sentence
// followed by another one saying blocked is therefore unknown, and so is "permitted. Really".
TEST(SocketFilterOutputTest, ApplicationState) {
    const struct {
        const char* output;
        int exitStatus;
        Access expected;
    } cases[] = {
        {"Incoming connection to the application is permitted.\n", 0, Access::permitted},
        {"\n  Incoming connection to the application is permitted\t\n\n", 0, Access::permitted},
        {"Incoming connection to the application is blocked.", 0, Access::blocked},
        {"INCOMING CONNECTION TO THE APPLICATION IS BLOCKED", 0, Access::blocked},
        {"Incoming connection to the application is permitted.\nThe application is blocked.", 0, Access::unknown},
        {"The application is permitted.", 0, Access::unknown},
        {"Incoming connection to the application is permitted. Really", 0, Access::unknown},
        {"Incoming connection to the application is permitted.", 1, Access::unknown},
        {"", 0, Access::unknown},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(
            SocketFilterFirewall::firewallApplicationAccess(QString::fromUtf8(example.output), example.exitStatus),
            example.expected)
            << example.output;
    }
}

// A stand-in for the firewall tool: a script that answers each question as the real tool
// would, and writes the arguments it got to a file.
class SocketFilterToolTest : public testing::Test {
protected:
    // Every script starts by appending its arguments as one line to the file "calls", then runs
    // the given body. The path stands in single quotes so that spaces in it stay part of the name.
    QString writeTool(const QByteArray& body) {
        const QString path = folder.filePath(QStringLiteral("socketfilterfw"));
        QFile tool(path);
        // EXPECT is used because a fatal assertion can't stand in a function that returns a value.
        EXPECT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\necho \"$@\" >> '" + folder.filePath(QStringLiteral("calls")).toUtf8() + "'\n" + body);
        // Closing writes out what is buffered, and the file must not still be open for writing
        // when it is executed.
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // A file that was never created reads as empty, which is how a test sees that the tool did not
    // run.
    QByteArray calls() const {
        QFile file(folder.filePath(QStringLiteral("calls")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
};

TEST_F(SocketFilterToolTest, AsksTheToolEachQuestion) {
    const SocketFilterFirewall firewall(writeTool(R"sh(case "$1" in
  --getglobalstate) echo "Firewall is enabled. (State = 1)" ;;
  --getblockall) echo "Firewall has block all state set to disabled." ;;
  --getappblocked) echo "Incoming connection to the application is blocked." >&2 ;;
esac
)sh"));
    EXPECT_EQ(firewall.status(), Status::enabled);
    EXPECT_EQ(firewall.blockAllStatus(), BlockAll::notBlockingAll);
    // The path has to exist, since a missing application is not asked about. The "calls" file does
    // by now, because the two questions above have written to it.
    const std::string application = folder.filePath(QStringLiteral("calls")).toStdString();
    EXPECT_EQ(firewall.applicationAccess(application), Access::blocked);  // read from standard error too
    EXPECT_EQ(calls(),
              "--getglobalstate\n--getblockall\n--getappblocked " + QByteArray::fromStdString(application) + "\n");
}

TEST_F(SocketFilterToolTest, MissingApplicationIsNotAskedAbout) {
    // The script would answer "permitted" to anything, so an unknown result shows that it was not
    // consulted.
    const SocketFilterFirewall firewall(writeTool("echo 'Incoming connection to the application is permitted.'\n"));
    EXPECT_EQ(firewall.applicationAccess(folder.filePath(QStringLiteral("missing.app")).toStdString()),
              Access::unknown);
    EXPECT_EQ(calls(), "");
}

TEST_F(SocketFilterToolTest, ToolThatCannotStartOrHangsGivesUnknown) {
    EXPECT_EQ(SocketFilterFirewall(folder.filePath(QStringLiteral("absent"))).status(), Status::unknown);
    // With exec, sleep takes over the shell's process, so the process that was started is itself
    // the one that hangs. Its 30 seconds are far beyond the 200 ms limit, and each of the two
    // questions runs into that limit.
    const SocketFilterFirewall hanging(writeTool("exec sleep 30\n"), std::chrono::milliseconds{200});
    EXPECT_EQ(hanging.status(), Status::unknown);
    EXPECT_EQ(hanging.blockAllStatus(), BlockAll::unknown);
}

}  // namespace
}  // namespace corvane
