/*
 * Checks what the configuration row shows as a ConfigService starts, fails a reload and recovers.
 * The status object wraps a service that exists but has not started, so the first state is "No
 * configuration loaded". Each later step edits the deck and then reads the row.
 */
#include "host/views/ConfigServiceDeckStatus.h"
#include "host/views/HealthChecks.h"
#include "tests/host/config/ConfigServiceFixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

class ConfigServiceDeckStatusTest : public host_test::ConfigServiceTest {
protected:
    // Goes through HealthChecks::configuration so that the expectations are the row's own wording.
    CheckStatus shown(const DeckStatus& status) {
        return HealthChecks::configuration(status.errorDescription(), status.buttonCount());
    }
};

TEST_F(ConfigServiceDeckStatusTest, FollowsLoadsAndFailedReloads) {
    writeDeck(host_test::labelledDeck(3));
    service = std::make_unique<ConfigService>(state, collaborators());
    ConfigServiceDeckStatus status(*service);
    // Reset before each edit, so a signal left from an earlier step cannot satisfy the next check.
    // How many signals one load sends is left open.
    int changes = 0;
    QObject::connect(&status, &DeckStatus::changed, [&] { ++changes; });
    EXPECT_EQ(shown(status), CheckStatus::fail("No configuration loaded"));

    startService();
    EXPECT_GT(changes, 0);
    EXPECT_EQ(shown(status), CheckStatus::pass("3 buttons"));

    // A broken edit keeps the previous deck, and the error is what the row shows.
    changes = 0;
    editDeck("version: 1\npages: [\n");
    ASSERT_TRUE(service->error());
    EXPECT_GT(changes, 0);
    EXPECT_EQ(shown(status), CheckStatus::fail(service->error()->errorDescription()));

    changes = 0;
    editDeck(host_test::labelledDeck(5));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(shown(status), CheckStatus::pass("5 buttons"));
}

}  // namespace
}  // namespace corvane
