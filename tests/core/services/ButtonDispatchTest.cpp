/*
 * Checks which route a button configuration gets, and what becomes of the same button as a step of
 * a chain. A table pairs each button with two expected texts; the describe overloads flatten a
 * Route, and a step that is either a Route or a rejection, into such a text, so one string
 * comparison covers both the kind of result and its payload. Further tests pin the sentence for
 * each rejection, the equality of routes, and the raw texts and order of the enum cases, from
 * which the table's strings are built.
 */
#include "core/services/ButtonDispatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {
namespace {

using ButtonDispatch::ChainStepRejection;
using ButtonDispatch::LocalHandler;
using ButtonDispatch::Mutation;
using ButtonDispatch::Route;

// Sets just the three fields the cases vary. The id is fixed at "b", so a difference between two
// rows can't come from it.
ButtonConfig button(std::optional<std::string> action, std::optional<std::string> target = std::nullopt,
                    std::optional<bool> speakdown = std::nullopt) {
    return ButtonConfig{.id = "b", .action = action, .target = target, .speakdown = speakdown};
}

// Asks for a mutation first, then a handler, and reports a route that has neither as host. The
// leading word keeps a mutation and a handler apart even if their raw texts were the same.
std::string describe(const Route& route) {
    if (auto mutation = route.mutation()) return "mutation " + std::string(codec::rawText(*mutation));
    if (auto handler = route.handler()) return "handler " + std::string(codec::rawText(*handler));
    return "host";
}

std::string describe(const std::expected<Route, ChainStepRejection>& step) {
    // The error case must come first, because dereferencing an expected that holds an error is
    // undefined. An accepted step goes to the overload above, so it reads exactly like a route.
    if (!step) return "rejected " + std::string(codec::rawText(step.error()));
    return describe(*step);
}

struct Case {
    ButtonConfig button;
    std::string route;
    std::string chainStep;
};

TEST(ButtonDispatchTest, RoutesAndChainSteps) {
    // Matching is case sensitive: "Toggle" ends at the host while "toggle" is a mutation, and
    // target "Host" is not "host", so that shortcut stays on the device. Setting speakdown changes
    // the route of a dictation button but not its chain step.
    const Case cases[] = {
        {button(std::nullopt), "host", "host"},
        {button("Toggle"), "host", "host"},  // unknown text counts as inject
        {button("inject"), "host", "host"},
        {button("switchTab"), "host", "host"},
        {button("launchApp"), "host", "host"},
        {button("systemAction"), "host", "host"},
        {button("restApi"), "host", "host"},
        {button("keystroke"), "host", "host"},
        {button("ai"), "host", "host"},
        {button("forgetPin"), "handler forgetPin", "rejected terminatesSession"},
        {button("runShortcut", "host"), "host", "host"},
        {button("runShortcut"), "handler runShortcutOnDevice", "rejected leavesApp"},
        {button("runShortcut", "phone"), "handler runShortcutOnDevice", "rejected leavesApp"},
        {button("runShortcut", "Host"), "handler runShortcutOnDevice", "rejected leavesApp"},
        {button("toggle"), "mutation toggle", "mutation toggle"},
        {button("toggleChecked"), "mutation toggle", "mutation toggle"},
        {button("scanBarcode"), "handler scanBarcode", "rejected opensModalUI"},
        {button("counter"), "mutation incrementCounter", "mutation incrementCounter"},
        {button("cycle"), "mutation cycleForward", "mutation cycleForward"},
        {button("chain"), "handler chain", "rejected nestedChain"},
        {button("dictation"), "handler dictation", "handler dictation"},
        {button("dictation", std::nullopt, true), "handler speakdown", "handler dictation"},
        {button("transcribe"), "handler transcribe", "handler transcribe"},
    };
    for (const auto& c : cases) {
        // Names the failing row, with "(none)" and "-" for an absent action or target. speakdown
        // is not part of it, so both dictation rows read "dictation / -".
        std::string label = c.button.action.value_or("(none)") + " / " + c.button.target.value_or("-");
        EXPECT_EQ(describe(ButtonDispatch::route(c.button)), c.route) << label;
        EXPECT_EQ(describe(ButtonDispatch::chainStep(c.button)), c.chainStep) << label;
    }
}

TEST(ButtonDispatchTest, RejectionSentences) {
    const std::pair<ChainStepRejection, std::string_view> cases[] = {
        {ChainStepRejection::opensModalUI, "This step opens a full-screen view, so it can't run inside a chain."},
        {ChainStepRejection::terminatesSession, "This step disconnects, so it can't run inside a chain."},
        {ChainStepRejection::nestedChain, "A chain can't run another chain."},
        {ChainStepRejection::leavesApp,
         "This step opens the Shortcuts app, so it can't run inside a chain. Set target: host to run it on your "
         "computer "
         "instead."},
    };
    for (const auto& [rejection, sentence] : cases) EXPECT_EQ(ButtonDispatch::message(rejection), sentence);
}

TEST(ButtonDispatchTest, RouteEqualityAndCaseLists) {
    EXPECT_EQ(Route::clientMutation(Mutation::toggle), Route::clientMutation(Mutation::toggle));
    EXPECT_NE(Route::clientMutation(Mutation::toggle), Route::clientMutation(Mutation::cycleForward));
    for (LocalHandler handler : codec::allCases<LocalHandler>()) {
        EXPECT_NE(Route::clientMutation(Mutation::toggle), Route::localHandler(handler));
    }
    EXPECT_NE(Route::localHandler(LocalHandler::chain), Route::hostExecute());
    EXPECT_EQ(Route::hostExecute(), Route::hostExecute());

    // Generic because each enum gives a different element type. It gathers views, not copies, so
    // the raw texts must outlive the call; the order is kept, so the comparisons below check order
    // and number too.
    auto texts = [](auto cases) {
        std::vector<std::string_view> out;
        for (auto value : cases) out.push_back(codec::rawText(value));
        return out;
    };
    using Texts = std::vector<std::string_view>;
    EXPECT_EQ(texts(codec::allCases<Mutation>()), (Texts{"toggle", "incrementCounter", "cycleForward"}));
    EXPECT_EQ(texts(codec::allCases<LocalHandler>()), (Texts{"forgetPin", "runShortcutOnDevice", "scanBarcode", "chain",
                                                             "dictation", "speakdown", "transcribe"}));
    EXPECT_EQ(texts(codec::allCases<ChainStepRejection>()),
              (Texts{"opensModalUI", "terminatesSession", "nestedChain", "leavesApp"}));
    // An unknown text gives an empty result, and a capital letter is enough to make it unknown.
    EXPECT_EQ(codec::enumFromRawText<LocalHandler>("Chain"), std::nullopt);
}

}  // namespace
}  // namespace corvane
