/*
 * Checks how ButtonConfig turns its stored optional fields into usable values: a missing, unknown
 * or out-of-range field gives a default or nullopt, and the getters under test report no error.
 * Most tests build a button with only the relevant fields set and compare one getter, often
 * through a table of stored and expected values. The icon tests also cover the validation cache
 * behind isValidIcon. That cache is shared by the whole process, so the fixture swaps its lookup
 * before each of its tests and puts the catalog back afterwards.
 */
#include "core/model/ButtonConfig.h"
#include "core/model/IconValidationCache.h"
#include "core/model/SymbolNameCatalog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

// Three buttons go through the same getters: one with no texts, one whose texts miss only by case
// or spelling, and one with valid texts. The first two must give identical defaults, so a typing
// error in a deck behaves like a missing key.
TEST(ButtonResolvedSettings, ChoiceTextsFallBackWhenAbsentOrUnknown) {
    ButtonConfig absent{.id = "a"};
    EXPECT_EQ(absent.resolvedAction(), ButtonAction::inject);
    EXPECT_EQ(absent.resolvedAnimation(), ButtonAnimation::none);
    EXPECT_EQ(absent.resolvedRepeat(), ButtonRepeat::once);
    // The shape has no fixed default; the caller passes one. The misspelt button below uses
    // octagon instead of pill to show that the argument itself comes back.
    EXPECT_EQ(absent.resolvedShape(ButtonShape::pill), ButtonShape::pill);
    EXPECT_EQ(absent.resolvedURLMatchMode(), URLMatchMode::contains);
    EXPECT_EQ(absent.resolvedTarget(), ShortcutTarget::phone);
    EXPECT_EQ(absent.resolvedSystemAction(), std::nullopt);
    EXPECT_EQ(absent.resolvedChainErrorPolicy(), ChainErrorPolicy::stop);
    EXPECT_EQ(absent.resolvedOutput(), ButtonConfig::AIOutput::speak);

    // Designated initializers have to follow the declaration order of ButtonConfig's members, so
    // these fields cannot be regrouped by topic.
    ButtonConfig misspelt{.id = "m",
                          .animation = "Pulse",
                          .animationRepeat = "forever",
                          .shape = "Circle",
                          .action = "SwitchTab",
                          .urlMatch = "EXACT",
                          .target = "Host",
                          .systemAction = "Spotlight",
                          .onError = "Skip",
                          .output = "Both"};
    EXPECT_EQ(misspelt.resolvedAction(), ButtonAction::inject);
    EXPECT_EQ(misspelt.resolvedAnimation(), ButtonAnimation::none);
    EXPECT_EQ(misspelt.resolvedRepeat(), ButtonRepeat::once);
    EXPECT_EQ(misspelt.resolvedShape(ButtonShape::octagon), ButtonShape::octagon);
    EXPECT_EQ(misspelt.resolvedURLMatchMode(), URLMatchMode::contains);
    EXPECT_EQ(misspelt.resolvedTarget(), ShortcutTarget::phone);
    EXPECT_EQ(misspelt.resolvedSystemAction(), std::nullopt);
    EXPECT_EQ(misspelt.resolvedChainErrorPolicy(), ChainErrorPolicy::stop);
    EXPECT_EQ(misspelt.resolvedOutput(), ButtonConfig::AIOutput::speak);

    // Each value here differs from the fallback, so a getter that ignored its field would fail.
    ButtonConfig set{.id = "s",
                     .animation = "rotate",
                     .animationRepeat = "continuous",
                     .shape = "squircle",
                     .action = "transcribe",
                     .urlMatch = "startsWith",
                     .target = "host",
                     .systemAction = "previousWindow",
                     .onError = "skip",
                     .output = "inject"};
    EXPECT_EQ(set.resolvedAction(), ButtonAction::transcribe);
    EXPECT_EQ(set.resolvedAnimation(), ButtonAnimation::rotate);
    EXPECT_EQ(set.resolvedRepeat(), ButtonRepeat::continuous);
    EXPECT_EQ(set.resolvedShape(ButtonShape::rounded), ButtonShape::squircle);
    EXPECT_EQ(set.resolvedURLMatchMode(), URLMatchMode::startsWith);
    EXPECT_EQ(set.resolvedTarget(), ShortcutTarget::host);
    EXPECT_EQ(set.resolvedSystemAction(), SystemAction::previousWindow);
    EXPECT_EQ(set.resolvedChainErrorPolicy(), ChainErrorPolicy::skip);
    EXPECT_EQ(set.resolvedOutput(), ButtonConfig::AIOutput::inject);
}

// Accepted values run from 1 to 300, both included. A value outside is replaced by 30, not clamped
// to the nearer end: 301 gives 30, not 300.
TEST(ButtonResolvedSettings, TimeoutSeconds) {
    const std::pair<std::optional<std::int64_t>, std::int64_t> cases[] = {
        {std::nullopt, 30},
        {300, 300},
        {301, 30},
        {0, 30},
        {1, 1},
        {-5, 30},
        {std::numeric_limits<std::int64_t>::min(), 30},
    };
    for (const auto& [stored, expected] : cases) {
        ButtonConfig button{.id = "r", .timeoutSeconds = stored};
        // In the failure message -999 stands for an absent value; it is not one of the stored
        // cases.
        EXPECT_EQ(button.resolvedTimeoutSeconds(), expected) << stored.value_or(-999);
    }
}

// Exactly -1 is a special value that gives nullopt. Otherwise 0.5 to 10 is kept, both ends
// included, and the rest becomes 1.5: -1.5 and 0.49 fall back, while 0.5 stays.
TEST(ButtonResolvedSettings, SilenceTimeout) {
    // Comparisons with NaN are false, so a check that only rejects values below 0.5 or above 10
    // would let it through. The table demands 1.5 for it.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<std::optional<double>, std::optional<double>> cases[] = {
        {std::nullopt, 1.5},
        {-1, std::nullopt},
        {-1.5, 1.5},
        {0.5, 0.5},
        {10, 10},
        {10.01, 1.5},
        {0, 1.5},
        {0.49, 1.5},
        {nan, 1.5},
        {std::numeric_limits<double>::infinity(), 1.5},
    };
    for (const auto& [stored, expected] : cases) {
        ButtonConfig button{.id = "d", .silenceTimeout = stored};
        EXPECT_EQ(button.resolvedSilenceTimeout(), expected) << stored.value_or(-999);
    }
}

// These getters fill in a default for an absent field but mostly pass a present one on unchecked,
// in contrast to the two timeouts above. Negative counts and large indexes are therefore the
// caller's concern.
TEST(ButtonResolvedSettings, PlainValuesAndTheirDefaults) {
    ButtonConfig absent{.id = "a"};
    EXPECT_EQ(absent.resolvedConfirmTimeout(), 3);
    EXPECT_EQ(absent.resolvedCount(), 0);
    EXPECT_EQ(absent.resolvedCycleIndex(), 0);
    EXPECT_TRUE(absent.resolvedSteps().empty());
    EXPECT_EQ(absent.resolvedContext(), (std::vector<std::string>{"app"}));
    EXPECT_EQ(absent.resolvedVoice(), std::nullopt);
    EXPECT_EQ(absent.resolvedKeystroke(), std::nullopt);
    EXPECT_EQ(absent.resolvedHTTPMethod(), "GET");
    EXPECT_FALSE(absent.resolvedAuto());
    EXPECT_FALSE(absent.resolvedSpeakdown());
    EXPECT_FALSE(absent.isChecked());
    EXPECT_TRUE(absent.isVisible());
    EXPECT_TRUE(absent.isEnabled());
    EXPECT_FALSE(absent.requiresConfirm());

    ButtonConfig set{.id = "s",
                     .keystroke = "cmd+z",
                     .httpMethod = "patch",
                     .checked = true,
                     .visible = false,
                     .enabled = false,
                     .confirm = true,
                     .confirmTimeout = -1,
                     .count = -7,
                     .cycleIndex = 99,
                     .steps = std::vector<ChainStep>{{.buttonId = "x"}},
                     .voice = "Alex",
                     .context = std::vector<std::string>{},
                     .auto_ = true,
                     .speakdown = true};
    // A negative confirm timeout comes back as stored; the default of 3 is used only when the
    // field is absent.
    EXPECT_EQ(set.resolvedConfirmTimeout(), -1);
    EXPECT_EQ(set.resolvedCount(), -7);
    EXPECT_EQ(set.resolvedCycleIndex(), 99);  // not wrapped here
    EXPECT_EQ(set.resolvedSteps().size(), 1u);
    EXPECT_TRUE(set.resolvedContext().empty());  // a present empty list stays empty
    EXPECT_EQ(set.resolvedVoice(), "Alex");
    EXPECT_EQ(set.resolvedKeystroke(), "cmd+z");
    EXPECT_EQ(set.resolvedHTTPMethod(), "PATCH");
    EXPECT_TRUE(set.resolvedAuto());
    EXPECT_TRUE(set.resolvedSpeakdown());
    EXPECT_TRUE(set.isChecked());
    EXPECT_FALSE(set.isVisible());
    EXPECT_FALSE(set.isEnabled());
    EXPECT_TRUE(set.requiresConfirm());

    // Empty text is treated differently by field: an empty keystroke counts as none, while an
    // empty HTTP method stays empty and does not become GET.
    EXPECT_EQ((ButtonConfig{.id = "k", .keystroke = ""}).resolvedKeystroke(), std::nullopt);
    EXPECT_EQ((ButtonConfig{.id = "h", .httpMethod = ""}).resolvedHTTPMethod(), "");
    // Upper-casing is Unicode-aware.
    EXPECT_EQ((ButtonConfig{.id = "h", .httpMethod = "straße"}).resolvedHTTPMethod(), "STRASSE");
}

// The button's own colour is looked at first, the group's only when the own one is absent, and
// standard blue is the last resort.
TEST(ButtonResolvedSettings, Colours) {
    const Color red{1, 0, 0, 1};
    const Color green{0, 1, 0, 1};
    struct Case {
        std::optional<std::string> color;
        std::optional<std::string> groupColor;
        Color expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, Color::standardBlue()},
        {"#FF0000", "#00FF00", red},
        {std::nullopt, "#00FF00", green},
        {"nonsense", "#00FF00", Color::standardBlue()},  // a bad own colour does not defer to the group
        {std::nullopt, "nonsense", Color::standardBlue()},
    };
    for (const auto& c : cases) {
        ButtonConfig button{.id = "c", .color = c.color, .groupColor = c.groupColor};
        EXPECT_EQ(button.resolvedColor(), c.expected) << c.color.value_or("-") << " / " << c.groupColor.value_or("-");
    }
    EXPECT_EQ((ButtonConfig{.id = "g"}).resolvedGroupColor(), std::nullopt);
    EXPECT_EQ((ButtonConfig{.id = "g", .groupColor = "#00FF00"}).resolvedGroupColor(), green);
    // Two hex digits are not a valid colour length. Unlike resolvedColor, this getter answers
    // nullopt and leaves the fallback to its caller.
    EXPECT_EQ((ButtonConfig{.id = "g", .groupColor = "#0F"}).resolvedGroupColor(), std::nullopt);
}

// An address is produced only for a switchTab button whose url yields a host. Path, query, user
// info, port and the brackets of an IPv6 host are dropped, and the host keeps its letter case:
// Example.COM is not lowered.
TEST(ButtonResolvedSettings, FaviconURL) {
    const std::string service = "https://www.google.com/s2/favicons";
    struct Case {
        std::optional<std::string> action;
        std::optional<std::string> url;
        std::optional<std::string> expected;
    };
    // The first rows show that a host without a scheme is accepted, even with a port and path, as
    // in localhost:3000/app. The rows expecting nullopt cover missing hosts, a space in the host,
    // a port that is not a number, and actions other than switchTab. SwitchTab with a capital is
    // among those, since it resolves to inject.
    const Case cases[] = {
        {"switchTab", "github.com", service + "?domain=github.com&sz=64"},
        {"switchTab", "https://mail.example.com/inbox?x=1#top", service + "?domain=mail.example.com&sz=64"},
        {"switchTab", "http://user:pw@Example.COM:8080/", service + "?domain=Example.COM&sz=64"},
        {"switchTab", "localhost:3000/app", service + "?domain=localhost&sz=64"},
        {"switchTab", "https://[::1]:8443/", service + "?domain=::1&sz=64"},
        {"switchTab", "httpbin.org", std::nullopt},  // begins with "http" but has no scheme: no host
        {"switchTab", "http:/example.com", std::nullopt},
        {"switchTab", "https://", std::nullopt},
        {"switchTab", "https:///path", std::nullopt},
        {"switchTab", "exa mple.com", std::nullopt},
        {"switchTab", "https://example.com:80x/", std::nullopt},
        {"switchTab", std::nullopt, std::nullopt},
        {std::nullopt, "github.com", std::nullopt},
        {"SwitchTab", "github.com", std::nullopt},
        {"launchApp", "https://github.com", std::nullopt},
    };
    for (const auto& c : cases) {
        ButtonConfig button{.id = "t", .action = c.action, .url = c.url};
        EXPECT_EQ(button.faviconURL(), c.expected) << c.action.value_or("-") << " " << c.url.value_or("-");
    }
}

// Runs against the real symbol catalog, so it relies on the fixture below having restored that
// lookup if its tests ran earlier in the same process.
TEST(ButtonIcons, KnownNamesPassAndOthersFallBack) {
    for (const char* name : {"circle", "questionmark.square.dashed", "star.fill", "text.cursor", "safari",
                             "exclamationmark.circle.fill", "iphone.gen1.radiowaves.left.and.right", "bag.fill",
                             "chevron.left.forwardslash.chevron.right", "arrow.triangle.2.circlepath"}) {
        ButtonConfig button{.id = "i", .icon = name};
        EXPECT_TRUE(button.isValidIcon()) << name;
        EXPECT_EQ(button.resolvedIcon(), name);
    }
    // Matching is exact: a capital letter or a trailing space makes a name unknown, and
    // resolvedIcon then gives the placeholder symbol. That placeholder is itself among the known
    // names above.
    for (const char* name : {"", "Star", "star.fill ", "no.such.symbol"}) {
        ButtonConfig button{.id = "i", .icon = name};
        EXPECT_FALSE(button.isValidIcon()) << name;
        EXPECT_EQ(button.resolvedIcon(), "questionmark.square.dashed") << name;
    }
    // A lower bound rather than an exact size, so that names can be added to the catalog without
    // touching the test.
    EXPECT_GT(SymbolNameCatalog::size(), 500u);
}

// Installs a counting lookup on the process-wide cache and restores the catalog afterwards.
class IconCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The rule is artificial, a prefix of "ok.", so that results cannot come from the real
        // catalog. The lambda captures the fixture, which lives only as long as one test.
        ButtonConfig::iconValidationCache().setLookup([this](std::string_view name) {
            ++lookups;
            return name.starts_with("ok.");
        });
    }
    // Without this step the process-wide cache would keep a lookup pointing at a destroyed
    // fixture, and later icon tests would be judged by the "ok." rule.
    void TearDown() override { ButtonConfig::iconValidationCache().setLookup(&SymbolNameCatalog::contains); }

    // Atomic because the threaded test below can run the lookup from several threads at once.
    std::atomic<int> lookups = 0;
};

// The cache is keyed by the icon name, not by the button: two buttons with the same icon share one
// answer. Refusals are remembered as well as matches.
TEST_F(IconCacheTest, EachNameIsLookedUpOnceAndAnsweredFromTheCache) {
    ButtonConfig first{.id = "1", .icon = "ok.one"};
    ButtonConfig second{.id = "2", .icon = "ok.one"};
    ButtonConfig bad{.id = "3", .icon = "nope"};
    EXPECT_TRUE(first.isValidIcon());
    EXPECT_TRUE(second.isValidIcon());
    EXPECT_EQ(second.resolvedIcon(), "ok.one");
    EXPECT_FALSE(bad.isValidIcon());
    EXPECT_FALSE(bad.isValidIcon());
    // Five calls need two lookups, one for "ok.one" and one for "nope".
    EXPECT_EQ(lookups, 2);
    EXPECT_EQ(ButtonConfig::iconValidationCache().cachedAnswer("nope"), false);

    // An emptied cache simply asks again.
    ButtonConfig::iconValidationCache().removeAll();
    EXPECT_TRUE(first.isValidIcon());
    EXPECT_EQ(lookups, 3);
}

// Eight threads ask for overlapping names, so the same entry is often read and stored
// concurrently. Answers are compared with the known rule: odd i builds an "ok." name, even i a
// "bad." one.
TEST_F(IconCacheTest, IsSafeAcrossThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it while the threads run. wrong can be
        // captured by reference since the threads are joined before it goes out of scope.
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 500; ++i) {
                // The number runs from 0 to 49. Even and odd t together pair both prefixes with
                // all 50 numbers, which makes 100 distinct names.
                std::string name = (i % 2 ? "ok." : "bad.") + std::to_string((i + t) % 50);
                ButtonConfig button{.id = "b", .icon = name};
                if (button.isValidIcon() != (i % 2 == 1)) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    // One entry for each distinct name is the most allowed; duplicate entries or names left over
    // from earlier tests could push the count past 100.
    EXPECT_LE(ButtonConfig::iconValidationCache().count(), 100u);
}

// Uses a cache of its own, so filling it does not disturb the shared one.
TEST(IconValidationCacheTest, EmptiesItselfWhenFull) {
    IconValidationCache cache([](std::string_view) { return true; });
    // Distinct numeric names are stored directly, without the lookup, to bring the cache exactly
    // to its limit. Reaching the limit does not empty it yet.
    for (std::size_t i = 0; i < IconValidationCache::maxEntries; ++i) cache.store(std::to_string(i), true);
    EXPECT_EQ(cache.count(), IconValidationCache::maxEntries);
    // This name is new, so it needs a free place: the full cache is cleared as a whole and holds
    // just this answer afterwards. Old entries are not evicted one at a time.
    EXPECT_TRUE(cache.isKnownSymbol("one.more"));
    EXPECT_EQ(cache.count(), 1u);
}

}  // namespace
}  // namespace corvane
