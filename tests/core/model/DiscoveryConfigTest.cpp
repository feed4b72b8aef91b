/*
 * Checks the discovery block, which is read straight from a deck's YAML document, and the provider
 * settings inside it. Text is parsed and its root passed to decodeFromDeck, whose answer is an
 * error, success without a block, or success with one. The provider tests then cover the id
 * fallback, re-encoding and the name patterns.
 */
#include "core/model/DiscoveryConfig.h"
#include "core/model/ProviderConfig.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

using namespace coding_test;
using Kind = codec::DecodingError::Kind;

using DeckDiscovery = std::expected<std::optional<DiscoveryConfig>, codec::DecodingError>;

// Text that does not parse is a mistake in the test itself. ADD_FAILURE records it without
// stopping, so an error is still returned for the caller to go on with.
DeckDiscovery discoveryOfDeck(std::string_view deckText) {
    auto document = yaml::parse(deckText);
    if (!document) {
        ADD_FAILURE() << "YAML did not parse: " << document.error().describe();
        return std::unexpected(codec::DecodingError::dataCorrupted({}, "unparsable test input"));
    }
    return DiscoveryConfig::decodeFromDeck((*document)->root());
}

// The rest of a deck, deliberately broken: the discovery block is read apart from it.
constexpr const char* brokenDeck = "version: one\ngrid: 3\npages: nope\n";

TEST(DiscoveryFromDeck, BlockIsReadApartAndAFailureOnlyTurnsDiscoveryOff) {
    // The keys in front have the wrong kinds for a deck, yet the block is found, because nothing
    // outside it is decoded.
    auto found =
        discoveryOfDeck(std::string(brokenDeck) +
                        "discovery:\n  providers:\n    - type: git\n      targetPage: dev\n    - {type: beads}\n");
    ASSERT_TRUE(found) << found.error().describe();
    ASSERT_TRUE(*found);
    ASSERT_EQ((*found)->providers.size(), 2u);
    EXPECT_EQ((*found)->providers[0].targetPage, "dev");
    EXPECT_EQ((*found)->providers[1].type, "beads");

    // A missing key, a key without a value and ~ all succeed with nothing inside, hence the two
    // checks: the expected holds a value, and the optional in it is empty.
    for (const char* text : {"version: 1\n", "version: 1\ndiscovery:\n", "discovery: ~\n"}) {
        auto off = discoveryOfDeck(text);
        ASSERT_TRUE(off) << text;
        EXPECT_FALSE(*off) << text;
    }

    // An empty list is still a present block, while a block with no providers key fails below.
    auto emptyList = discoveryOfDeck("discovery: {providers: []}\n");
    ASSERT_TRUE(emptyList && *emptyList);
    EXPECT_TRUE((*emptyList)->providers.empty());

    // Paths start at the deck's root and take in map keys such as branches as well as indexes. A
    // root that is a list is an error with an empty path, not a deck without discovery.
    const DecodeFailureCase failures[] = {
        {"provider without type", "discovery:\n  providers:\n    - {type: git}\n    - {id: x}\n", Kind::KeyNotFound,
         "discovery.providers.1"},
        {"no providers", "discovery: {}\n", Kind::KeyNotFound, "discovery"},
        {"providers not a list", "discovery: {providers: git}\n", Kind::TypeMismatch, "discovery.providers"},
        {"block not a mapping", "discovery: [git]\n", Kind::TypeMismatch, "discovery"},
        {"wrong kind deep down", "discovery: {providers: [{type: github, projectNumber: seven}]}\n", Kind::TypeMismatch,
         "discovery.providers.0.projectNumber"},
        {"bad trigger in a group",
         "discovery: {providers: [{type: git, groups: {branches: {triggers: [{match: main}]}}}]}\n", Kind::KeyNotFound,
         "discovery.providers.0.groups.branches.triggers.0"},
        {"deck root not a mapping", "- discovery\n", Kind::TypeMismatch, ""},
    };
    expectDecodeFailures(failures, discoveryOfDeck);
}

TEST(ProviderConfig, ResolvedIdFallsBackToTypeOnlyWhenAbsent) {
    // A null id counts as absent, but a quoted empty one is present and comes back empty, so a
    // caller cannot rely on the id having text.
    const std::pair<const char*, const char*> cases[] = {
        {"type: git\n", "git"},
        {"type: git\nid: ~\n", "git"},
        {"type: git\nid: work-repo\n", "work-repo"},
        {"type: git\nid: ''\n", ""},
    };
    for (const auto& [yaml, expected] : cases) {
        EXPECT_EQ(decodedYAML<ProviderConfig>(yaml).resolvedId(), expected) << yaml;
    }
}

TEST(ProviderConfig, ReencodingWritesOnlyPresentKeysInDeclarationOrder) {
    // The top-level keys stand in the reverse of the expected order, with an unknown one at the
    // end, so the output order cannot come from the input. The $env and $secret texts come out as
    // written: decoding does not replace them.
    const char* everything =
        "appleStorefront: de\nappleMusicUserToken: $secret{music}\nappleDeveloperToken: $env{DEV}\n"
        "projectNumber: 7\naccentColor: '#ff0000'\nbuttonId: memo\nprojectDir: ~/src/app\n"
        "groups:\n  commits: {collapsed: true, label: Commits, triggerMatch: all,\n"
        "            triggers: [{type: app, match: Xcode}], sortOrder: alpha, promptTemplate: 'show {name}',\n"
        "            icon: star, color: blue}\n"
        "groupOrder: [branches, commits]\nexclude: ['*.tmp']\ninclude: ['*.md']\ntargetPage: dev\nid: mine\n"
        "type: git\nunknown: dropped\n";
    ProviderConfig provider = decodedYAML<ProviderConfig>(everything);
    EXPECT_EQ(jsonText(provider),
              R"({"type":"git","id":"mine","targetPage":"dev","include":["*.md"],"exclude":["*.tmp"],)"
              R"("groupOrder":["branches","commits"],"groups":{"commits":{"label":"Commits","color":"blue",)"
              R"("icon":"star","promptTemplate":"show {name}","sortOrder":"alpha","triggers":[{"type":"app",)"
              R"("match":"Xcode"}],"triggerMatch":"all","collapsed":true}},"projectDir":"~/src/app",)"
              R"("buttonId":"memo","accentColor":"#ff0000","projectNumber":7,"appleDeveloperToken":"$env{DEV}",)"
              R"("appleMusicUserToken":"$secret{music}","appleStorefront":"de"})");
    auto again = fromJSON<ProviderConfig>(jsonText(provider));
    ASSERT_TRUE(again) << again.error().describe();
    EXPECT_EQ(*again, provider);

    ProviderConfig sparse = decodedYAML<ProviderConfig>("type: beads\ngroups: {open: {label: Open}}\n");
    // Equality with a group that has only its label set shows that the other settings stay absent,
    // and so no keys are written for them.
    GroupTypeConfig onlyLabel;
    onlyLabel.label = "Open";
    EXPECT_EQ(sparse.groups->at("open"), onlyLabel);
    EXPECT_EQ(jsonText(sparse), R"({"type":"beads","groups":{"open":{"label":"Open"}}})");
}

TEST(ProviderConfig, IncludeAndExcludePatterns) {
    ProviderConfig provider =
        decodedYAML<ProviderConfig>("type: claude-code\ninclude: ['review*', 'fix*']\nexclude: ['*-old']\n");
    // The star also matches nothing, so review* accepts review itself. The name fix-old fits both
    // fix* and *-old and is refused, and deploy fits no include pattern.
    EXPECT_TRUE(provider.shouldInclude("review"));
    EXPECT_TRUE(provider.shouldInclude("fix-tests"));
    EXPECT_FALSE(provider.shouldInclude("fix-old")) << "excludes win";
    EXPECT_FALSE(provider.shouldInclude("deploy"));
    // An empty include list sets no limit; it does not shut everything out.
    EXPECT_TRUE(decodedYAML<ProviderConfig>("type: git\ninclude: []\n").shouldInclude("anything"));
}

}  // namespace
}  // namespace corvane
