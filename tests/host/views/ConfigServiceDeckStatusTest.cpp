#include "host/config/ConfigService.h"
#include "host/external/SecretResolver.h"
#include "host/platform/SimulatedHttpClient.h"
#include "host/views/ConfigServiceDeckStatus.h"
#include "host/views/HealthChecks.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

class ConfigServiceDeckStatusTest : public testing::Test {
protected:
    // Runs the service's setup; the health check hears of it.
    void start() {
        QObject::connect(&status, &DeckStatus::changed, [this] { ++changes; });
        service.start({"corvane-host"});
        ASSERT_TRUE(host_test::waitUntil([&] { return service.isReady(); }));
    }

    host_test::TemporaryHome home;
    SimulatedHttpClient http;
    SecretResolver secrets;
    ConfigService service{{http, secrets, QUrl()}};
    ConfigServiceDeckStatus status{service};
    int changes = 0;
};

TEST_F(ConfigServiceDeckStatusTest, ALoadedDeckGivesItsButtonCount) {
    EXPECT_EQ(HealthChecks::configuration(status.errorDescription(), status.buttonCount()),
              CheckStatus::fail("No configuration loaded"));
    start();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(HealthChecks::configuration(status.errorDescription(), status.buttonCount()), CheckStatus::pass("6 buttons"));
}

TEST_F(ConfigServiceDeckStatusTest, AFailedLoadGivesTheErrorsDescription) {
    home.writeFile(".corvane/buttons.yaml", "version: 1\npages: [\n");
    start();
    ASSERT_TRUE(service.error());
    EXPECT_EQ(status.errorDescription(), service.error()->errorDescription());
}

}  // namespace
}  // namespace corvane
