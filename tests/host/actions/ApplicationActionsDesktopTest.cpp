// Opening a folder through the desktop's own opener (xdg-open) on the test display.

#include "host/actions/ApplicationActions.h"
#include "host/platform/desktop/QtDesktopOpener.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedApplicationLauncher.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>
#include <QtCore/QTemporaryDir>

#include <map>
#include <optional>

namespace corvane {
namespace {

// Environment variables set for the lifetime of the object, then as they were.
class EnvironmentOverride {
public:
    explicit EnvironmentOverride(const std::map<QByteArray, QByteArray>& values) {
        for (const auto& [name, value] : values) {
            previous_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qputenv(name, value);
        }
    }
    ~EnvironmentOverride() {
        for (const auto& [name, value] : previous_) {
            if (value) qputenv(name, *value);
            else qunsetenv(name);
        }
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::map<QByteArray, std::optional<QByteArray>> previous_;
};

TEST(ApplicationActionsDesktopTest, AFolderTheDesktopHasNoApplicationForIsAFailedPress) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    // A desktop that knows no application for folders and no web browser: xdg-open finds no
    // way to open one and ends with status 3.
    QTemporaryDir nothing;
    const QByteArray empty = nothing.path().toUtf8();
    const EnvironmentOverride desktop({{"XDG_DATA_HOME", empty},
                                       {"XDG_DATA_DIRS", empty},
                                       {"XDG_CONFIG_HOME", empty},
                                       {"XDG_CONFIG_DIRS", empty},
                                       {"BROWSER", "false"}});
    // The answer is xdg-open's own, however long it takes: an opener still running after a
    // while would count as having opened the folder, and this clock does not move.
    SimulatedClock clock;
    QtDesktopOpener opener(clock);
    SimulatedApplicationLauncher launcher;
    ApplicationActions actions(launcher, opener);
    QTemporaryDir folder;

    host_test::LogCapture log;
    EXPECT_EQ(host_test::run(actions.openFolder(folder.path().toStdString())),
              std::unexpected(InjectionError::launchFailed("no application to open it with was found")));
    EXPECT_FALSE(log.contains("Successfully opened folder"));
}

}  // namespace
}  // namespace corvane
