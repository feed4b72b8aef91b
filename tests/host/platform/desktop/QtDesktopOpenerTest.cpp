#include "host/platform/desktop/QtDesktopOpener.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <optional>

namespace corvane::host_test {
namespace {

// A stand-in for xdg-open: it notes what it was asked to open, then ends with the status given
// (or runs on, as xdg-open does when it runs the application in its place).
class StandInOpener {
public:
    explicit StandInOpener(const QString& ending) {
        QFile script(program());
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n%2\n").arg(asked(), ending).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString program() const { return folder_.filePath(QStringLiteral("opener")); }
    QString asked() const { return folder_.filePath(QStringLiteral("asked")); }
    QString askedFor() const {
        QFile file(asked());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

private:
    QTemporaryDir folder_;
};

TEST(QtDesktopOpenerTest, TheOpenersStatusIsTheAnswer) {
    SimulatedClock clock;
    const std::vector<std::pair<int, DesktopOpener::Opened>> cases = {
        {0, {}},
        {2, std::unexpected(std::string("it does not exist"))},
        {3, std::unexpected(std::string("no application to open it with was found"))},
        {4, std::unexpected(std::string("the application that opens it failed"))},
    };
    for (const auto& [status, opened] : cases) {
        StandInOpener standIn(QStringLiteral("exit %1").arg(status));
        QtDesktopOpener opener(clock, standIn.program());
        EXPECT_EQ(run(opener.openPath("/tmp/a folder")), opened) << status;
        // A path goes as a file address, never as something the opener could take for an option.
        EXPECT_EQ(standIn.askedFor(), QStringLiteral("file:///tmp/a%20folder"));
    }
}

TEST(QtDesktopOpenerTest, AnOpenerStillRunningAfterAWhileHasOpenedIt) {
    SimulatedClock clock;
    StandInOpener standIn(QStringLiteral("exec sleep 30"));
    QtDesktopOpener opener(clock, standIn.program());
    std::optional<DesktopOpener::Opened> opened;
    keepResult(opener.openURL("https://example.org/page"), opened);
    ASSERT_TRUE(waitUntil([&] { return !standIn.askedFor().isEmpty(); }));
    EXPECT_EQ(standIn.askedFor(), QStringLiteral("https://example.org/page"));
    EXPECT_FALSE(opened);
    // The opener's start is told through the event loop, after the script may have written; its
    // time to answer counts from then.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCalls() == 1; }));
    clock.advance(QtDesktopOpener::answerTime);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_TRUE(*opened);
}

TEST(QtDesktopOpenerTest, WithoutAnOpenerOrAnAddressNothingOpens) {
    SimulatedClock clock;
    QtDesktopOpener missing(clock, QStringLiteral("/nonexistent/xdg-open"));
    const auto notStarted = run(missing.openPath("/tmp"));
    ASSERT_FALSE(notStarted);
    EXPECT_TRUE(notStarted.error().starts_with("the desktop's opener could not be started: "));
    StandInOpener standIn(QStringLiteral("exit 0"));
    QtDesktopOpener opener(clock, standIn.program());
    EXPECT_EQ(run(opener.openURL("not an address")),
              std::unexpected(std::string("\"not an address\" is not a web address")));
    EXPECT_TRUE(standIn.askedFor().isEmpty());
}

}  // namespace
}  // namespace corvane::host_test
