#include "host/app/DesktopSession.h"
#include "host/platform/clipboard/Clipboard.h"
#include "host/platform/keyboard/KeyEvents.h"
#include "host/platform/windows/AutomationChecker.h"
#include "host/platform/windows/WindowGrabber.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TestCompositor.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Sets an environment variable for the test's length, or unsets it with an empty value.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value.isEmpty()) qunsetenv(name);
        else qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(DesktopSessionWaylandTest, AWaylandSessionUsesTheRoutesTheCompositorOffers) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    const ScopedEnvironment display("WAYLAND_DISPLAY", host_test::TestCompositor::socket().toUtf8());
    SimulatedClock clock;
    QString saved;
    const auto session =
        DesktopSession::forThisSession(clock, QString(), [&saved](const QString& token) { saved = token; });
    EXPECT_TRUE(session->keys().isTrusted());
    EXPECT_EQ(session->keys().route(), "Wayland virtual keyboard");
    EXPECT_TRUE(session->clipboard().writable());
    EXPECT_TRUE(session->windowGrabber().display());
    AutomationChecker& automation = session->automation();
    EXPECT_TRUE(host_test::run(automation.checkSystemEventsPermission()));
    EXPECT_EQ(automation.route(), "Wayland window list (foreign toplevel)");
    // sway has a virtual keyboard: the portal is not asked.
    EXPECT_TRUE(saved.isEmpty());
}

}  // namespace
}  // namespace corvane
