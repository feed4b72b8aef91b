/*
 * Checks the callbacks that carry button updates, group updates and test deck loads to a
 * ConfigService. A scripted mutation service is installed through the service's factory, and the
 * tests steer it by setting an error or an exception text on it. They then compare what each
 * callback answers: deck errors as they are, exceptions turned into parse errors, and a fixed
 * error once the service has been destroyed.
 */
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
    QCoro::Task<ButtonUpdated> updateButton(std::string buttonId, ButtonUpdate,
                                            ChangeReply<ButtonUpdated> reply) override {
        // Tested before `failure`, so an exception wins when both are set, and the reply is not
        // called in that case.
        if (thrown) throw std::runtime_error(*thrown);
        // On success the button carries the requested id and is otherwise left at its defaults, so
        // a test can tell that the id came through.
        const ButtonUpdated outcome =
            failure ? ButtonUpdated(std::unexpected(*failure)) : ButtonConfig{.id = std::move(buttonId)};
        // The reply gets the same outcome as the awaiting caller, and gets it first. Callers may
        // pass an empty reply, hence the check.
        if (reply) reply(outcome);
        co_return outcome;
    }
    QCoro::Task<GroupUpdated> updateGroup(std::string, GroupUpdate, ChangeReply<GroupUpdated>) override {
        if (thrown) throw std::runtime_error(*thrown);
        if (failure) co_return std::unexpected(*failure);
        // A default-constructed outcome counts as success.
        co_return GroupUpdated{};
    }
    QCoro::Task<EditOutcome> applyEditsAwaited(ApplyEditsParams, std::optional<QUuid>,
                                               ChangeReply<EditOutcome>) override {
        // Needed to complete the interface; it rejects whatever edits it is given.
        co_return std::unexpected(EditRejection::checkFailed(std::nullopt));
    }

    // With both fields empty, updates succeed. A value stays in force until the test changes it.
    std::optional<std::string> thrown;
    std::optional<ConfigError> failure;
};

class DeckRequestCallbacksTest : public host_test::ConfigServiceTest {
protected:
    DeckRequestCallbacksTest() {
        service = std::make_unique<ConfigService>(state, collaborators());
        // The factory has to be in place before mutationService() is first called, since that call
        // makes the service run it. Ownership passes out with the returned pointer, and
        // `mutations` is only a borrowed view that must not be used after the service is reset.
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
    // Null here would mean that the factory was never run and the script is not in use.
    ASSERT_NE(mutations, nullptr);
    std::optional<ConfigMutating::ButtonUpdated> replied;
    EXPECT_EQ(run(updateButton("b1", ButtonUpdate{},
                               [&](const ConfigMutating::ButtonUpdated& outcome) { replied = outcome; }))
                  ->id,
              "b1");
    // The outer optional shows that the reply was called, the inner value that it reported
    // success.
    ASSERT_TRUE(replied && *replied) << "the reply reaches the mutation service";
    EXPECT_TRUE(run(updateGroup("g1", GroupUpdate{}, {})));

    mutations->failure = ConfigError::parseError("bad indentation");
    EXPECT_EQ(run(updateButton("b1", ButtonUpdate{}, {})).error(), ConfigError::parseError("bad indentation"));
    EXPECT_EQ(run(updateGroup("g1", GroupUpdate{}, {})).error(), ConfigError::parseError("bad indentation"));

    // `failure` is still set from the step above; the exception text comes back because the script
    // looks at `thrown` first.
    mutations->thrown = "disk on fire";
    EXPECT_EQ(run(updateButton("b1", ButtonUpdate{}, {})).error(), ConfigError::parseError("disk on fire"));
    EXPECT_EQ(run(updateGroup("g1", GroupUpdate{}, {})).error(), ConfigError::parseError("disk on fire"));
}

TEST_F(DeckRequestCallbacksTest, ATestDeckThatCannotBeLoadedAnswersTheLoadError) {
    const std::expected<void, ConfigError> answer = run(loadTestConfig(home.filePath("missing.yaml").toStdString()));
    ASSERT_FALSE(answer);
    // The expected error is taken from the service itself, so the test holds whatever the wording
    // of a load failure.
    EXPECT_EQ(answer.error(), run(service->switchConfig(home.filePath("missing.yaml"))).error());
}

TEST_F(DeckRequestCallbacksTest, OnceTheServiceIsGoneEveryCallbackAnswersUnavailable) {
    // The callbacks were made from this service in the constructor and now outlive it. They have
    // to notice that and answer with an error, without touching the destroyed object.
    service.reset();
    const ConfigError unavailable = ConfigError::parseError("Config service unavailable");
    EXPECT_EQ(run(updateButton("b1", ButtonUpdate{}, {})).error(), unavailable);
    EXPECT_EQ(run(updateGroup("g1", GroupUpdate{}, {})).error(), unavailable);
    EXPECT_EQ(run(loadTestConfig("/tmp/deck.yaml")).error(), unavailable);
}

}  // namespace
}  // namespace corvane
