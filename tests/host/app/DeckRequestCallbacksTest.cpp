#include "host/app/DeckRequestCallbacks.h"
#include "host/config/ConfigMutating.h"
#include "tests/host/config/ConfigServiceFixture.h"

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

class DeckRequestCallbacksTest : public host_test::ConfigServiceTest {
protected:
    DeckRequestCallbacksTest() {
        service = std::make_unique<ConfigService>(state, collaborators());
        service->setMutationServiceFactory([this](DeckFile&, HostConfigState&, ConfigReloading&) {
            auto made = std::make_unique<ScriptedMutations>();
            mutations = made.get();
            return made;
        });
        service->mutationService();
        updateButton = DeckRequestCallbacks::updateButton(*service);
        updateGroup = DeckRequestCallbacks::updateGroup(*service);
        loadTestConfig = DeckRequestCallbacks::loadTestConfig(*service);
    }

    ScriptedMutations* mutations = nullptr;
    UpdateButton updateButton;
    UpdateGroup updateGroup;
    PhoneRequestServices::LoadTestConfig loadTestConfig;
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
