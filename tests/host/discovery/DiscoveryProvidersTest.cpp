/*
 * Builds the real provider list, checks its types and their order, then runs one provider through
 * a discovery service against a command file in a temporary home.
 */
#include "host/discovery/DiscoveryProviders.h"

#include "host/discovery/DiscoveryService.h"
#include "host/external/SecretResolver.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/TemporaryHome.h"
#include "tests/host/support/simulated/SimulatedClock.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(DiscoveryProviders, TheRegistryHoldsEveryProviderType) {
    host_test::TemporaryHome home;
    host_test::LogCapture log;
    // The file has to exist before discovery runs, since its name and content are the source of
    // the button checked at the end.
    home.writeFile(".claude/commands/deploy.md", "---\ndescription: Ship it\n---\n");
    SimulatedClock clock;
    const SecretResolver secrets;
    auto providers = makeDiscoveryProviders({clock, LocaleSettings{"en_US", "UTC"}, secrets});

    std::vector<std::string_view> types;
    for (const auto& provider : providers) types.push_back(provider->providerType());
    // Vector equality covers order as well as content, so adding or moving a provider in the
    // registry means changing this list.
    EXPECT_EQ(types,
              (std::vector<std::string_view>{"claude-code", "apple", "beads", "github", "git", "test-pagination"}));

    // The service takes over the list here, so the types had to be read before this line.
    DiscoveryService service(std::move(providers));
    ProviderConfig entry;
    entry.type = "claude-code";
    entry.targetPage = "tools";
    const DiscoveredGroups groups = discoverAll(service, DiscoveryConfig{{entry}});

    ASSERT_EQ(groups.count("tools"), 1u);
    const ButtonGroup* commands = groups.at("tools").at(0).group();
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands->id, "claude-code-commands");
    ASSERT_EQ(commands->buttons.size(), 1u);
    // The entry sets no id, so the group id starts with the provider type. The file name deploy
    // then gives the id suffix, the capitalised label and the slash prompt.
    EXPECT_EQ(commands->buttons[0].id, "discovery-claude-code-commands-deploy");
    EXPECT_EQ(commands->buttons[0].label, "Deploy");
    EXPECT_EQ(commands->buttons[0].prompt, "/deploy");
}

}  // namespace
}  // namespace corvane
