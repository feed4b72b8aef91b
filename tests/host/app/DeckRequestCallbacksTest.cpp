#include "host/app/DeckRequestCallbacks.h"
#include "host/config/ConfigMutating.h"
#include "host/config/ConfigService.h"
#include "host/config/HostConfigState.h"
#include "host/external/SecretResolver.h"
#include "host/platform/SimulatedApplicationIcons.h"
#include "host/platform/SimulatedClock.h"
#include "host/platform/SimulatedDesktopOpener.h"
#include "host/platform/SimulatedFileEvents.h"
#include "host/platform/SimulatedHttpClient.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace corvane {
namespace {

using host_test::run;

// A mutation service that answers every update with the outcome the test sets, or throws.
class ScriptedMutations final : public ConfigMutating {
public:
    QCoro::Task<std::expected<ButtonConfig, ConfigError>> updateButton(std::string buttonId, ButtonUpdate) override {
        if (thrown) throw std::runtime_error(*thrown);
        if (failure) co_return std::unexpected(*failure);
        co_return ButtonConfig{.id = std::move(buttonId)};
    }
    QCoro::Task<std::expected<void, ConfigError>> updateGroup(std::string, GroupUpdate) override {
        if (thrown) throw std::runtime_error(*thrown);
        if (failure) co_return std::unexpected(*failure);
        co_return std::expected<void, ConfigError>{};
    }
    std::expected<ApplyEditsResult, EditRejection> applyEdits(const ApplyEditsParams&,
                                                              const std::optional<QUuid>&) override {
        return std::unexpected(EditRejection::checkFailed(std::nullopt));
    }

    std::optional<std::string> thrown;
    std::optional<ConfigError> failure;
};

class DeckRequestCallbacksTest : public ::testing::Test {
protected:
    DeckRequestCallbacksTest() {
        service->setMutationServiceFactory([this](ConfigDocumentStore&, HostConfigState&, ConfigReloading&) {
            auto made = std::make_unique<ScriptedMutations>();
            mutations = made.get();
            return made;
        });
        service->mutationService();
    }

    host_test::TemporaryHome home;
    SimulatedClock clock;
    SimulatedHttpClient http;
    SecretResolver secrets;
    SimulatedFileEvents fileEvents;
    SimulatedApplicationIcons icons;
    SimulatedDesktopOpener opener;
    HostConfigState state;
    std::unique_ptr<ConfigService> service =
        std::make_unique<ConfigService>(state, ConfigService::Collaborators{.http = http,
                                                                            .secrets = secrets,
                                                                            .starterEndpoint = QUrl(),
                                                                            .clock = clock,
                                                                            .fileEvents = fileEvents.factory(),
                                                                            .applicationIcons = icons,
                                                                            .opener = opener,
                                                                            .dates = LocalDates("en_US", "UTC")});
    ScriptedMutations* mutations = nullptr;
    UpdateButton updateButton = DeckRequestCallbacks::updateButton(*service);
    UpdateGroup updateGroup = DeckRequestCallbacks::updateGroup(*service);
    WebSocketServer::LoadTestConfig loadTestConfig = DeckRequestCallbacks::loadTestConfig(*service);
};

TEST_F(DeckRequestCallbacksTest, DeckErrorsPassUnchangedAndOtherFailuresBecomeParseErrors) {
    ASSERT_NE(mutations, nullptr);
    EXPECT_EQ(run(updateButton("b1", ButtonUpdate{}))->id, "b1");
    EXPECT_TRUE(run(updateGroup("g1", GroupUpdate{})));

    mutations->failure = ConfigError::parseError("bad indentation");
    EXPECT_EQ(run(updateButton("b1", ButtonUpdate{})).error(), ConfigError::parseError("bad indentation"));
    EXPECT_EQ(run(updateGroup("g1", GroupUpdate{})).error(), ConfigError::parseError("bad indentation"));

    mutations->thrown = "disk on fire";
    EXPECT_EQ(run(updateButton("b1", ButtonUpdate{})).error(), ConfigError::parseError("disk on fire"));
    EXPECT_EQ(run(updateGroup("g1", GroupUpdate{})).error(), ConfigError::parseError("disk on fire"));
}

TEST_F(DeckRequestCallbacksTest, ATestDeckThatCannotBeLoadedAnswersTheLoadError) {
    const std::expected<void, ConfigError> answer = run(loadTestConfig(home.filePath("missing.yaml").toStdString()));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), service->switchConfig(home.filePath("missing.yaml")).error());
}

TEST_F(DeckRequestCallbacksTest, OnceTheServiceIsGoneEveryCallbackAnswersUnavailable) {
    service.reset();
    const ConfigError unavailable = ConfigError::parseError("Config service unavailable");
    EXPECT_EQ(run(updateButton("b1", ButtonUpdate{})).error(), unavailable);
    EXPECT_EQ(run(updateGroup("g1", GroupUpdate{})).error(), unavailable);
    EXPECT_EQ(run(loadTestConfig("/tmp/deck.yaml")).error(), unavailable);
}

}  // namespace
}  // namespace corvane
