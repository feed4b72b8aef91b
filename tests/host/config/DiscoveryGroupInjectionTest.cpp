#include "host/config/DiscoveryGroupInjection.h"
#include "tests/host/config/TestDecks.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::button;
using host_test::deck;
using host_test::page;

ButtonGroup group(std::string id, std::optional<std::string> provider = "git") {
    ButtonGroup made;
    made.id = std::move(id);
    made.provider = std::move(provider);
    made.buttons = {button(made.id + "-1")};
    return made;
}

using host_test::entryIds;

using Ids = std::vector<std::string>;

TEST(DiscoveryGroupInjection, InjectsAfterThePagesOwnEntriesAndOnlyIntoPagesThatExist) {
    Config config = deck({page("home", {button("a"), group("own", std::nullopt), button("b")}), page("work", {})});
    config.pages[0].transcriptions = std::vector{TranscriptionData{"a", std::nullopt, {}}};
    DiscoveryGroupInjection::inject({{"home", {group("g1"), group("g2")}}, {"work", {}}, {"gone", {group("g3")}}},
                                    config);
    EXPECT_EQ(entryIds(config.pages[0]), (Ids{"a", "own", "b", "g1", "g2"}));
    EXPECT_TRUE(config.pages[1].buttons.empty());
    EXPECT_TRUE(config.pages[0].transcriptions);

    // Nothing is de-duplicated.
    DiscoveryGroupInjection::inject({{"home", {group("g1")}}}, config);
    EXPECT_EQ(entryIds(config.pages[0]), (Ids{"a", "own", "b", "g1", "g2", "g1"}));
}

TEST(DiscoveryGroupInjection, FindsTheGroupsWithAProvider) {
    const Config config = deck({page("home", {button("a"), group("own", std::nullopt), group("g1")}),
                                page("plain", {group("own2", std::nullopt)}), page("work", {group("g2")})});
    const DiscoveredGroups found = DiscoveryGroupInjection::injectedGroups(config);
    EXPECT_EQ(found, (DiscoveredGroups{{"home", {group("g1")}}, {"work", {group("g2")}}}));
    EXPECT_TRUE(DiscoveryGroupInjection::injectedGroups(deck({page("plain", {group("own", std::nullopt)})})).empty());
}

TEST(DiscoveryGroupInjection, StripsGroupsByIdWhereverTheyCameFromAndKeepsEverythingElse) {
    Config config = deck({page("home", {button("g1"), group("own", std::nullopt), group("g1"), group("g2")})});
    config.pages[0].transcriptions = std::vector{TranscriptionData{"g1", std::nullopt, {}}};
    const Config before = config;
    DiscoveryGroupInjection::strip({}, config);
    EXPECT_EQ(config, before);
    DiscoveryGroupInjection::strip({"own", "g1"}, config);
    EXPECT_EQ(entryIds(config.pages[0]), (Ids{"g1", "g2"})) << "a button with a group's id stays";
    EXPECT_EQ(config.pages[0].transcriptions, before.pages[0].transcriptions);
}

}  // namespace
}  // namespace corvane
