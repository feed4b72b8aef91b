/*
 * Checks how SpacesService numbers and labels desktops, plans a switch as jumps and single steps,
 * and carries that plan out over time. Most tests set up a simulated window layer, start a switch,
 * move a simulated clock and then read the result or the recorded requests. The window layer
 * counts desktops from 0 while Space numbers start at 1, so the two differ by one throughout. The
 * last test drives the same service against openbox on a private display and is skipped outside
 * the test desktop.
 */
#include "host/actions/SpacesService.h"
#include "host/platform/time/SystemClock.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/PrivateDesktop.h"
#include "tests/host/support/simulated/SimulatedClock.h"
#include "tests/host/support/simulated/SimulatedScreenSource.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <gtest/gtest.h>
#include <QtCore/QRegularExpression>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Step = SpacesService::Step;
using Kind = SpacesService::Step::Kind;

// Builds a switch target. It is never marked as current, so an empty plan for a switch from 12 to
// 12 has to come from comparing the number with the window layer's current desktop.
MacSpace space(std::int64_t number) {
    return MacSpace{MacSpace::runtimeID(number), number, std::to_string(number), false, 0, ""};
}

// A switch the test lets run while it moves the clock.
struct PendingSwitch {
    // Empty while the switch is still waiting; once it ends, the inner value tells success from
    // failure.
    std::optional<std::expected<void, SpacesError>> result;

    // Returns while the switch may still be waiting on the clock. The result is stored later,
    // perhaps during a clock.advance, so this object must outlive the switch.
    void start(SpacesService& spaces, MacSpace target) {
        host_test::keepResult(spaces.switchToSpace(std::move(target)), result);
    }
};

class SpacesServiceTest : public ::testing::Test {
protected:
    // The service is built from the three members above it, so it has to stay last.
    SimulatedWindowLayer windows;
    SimulatedScreenSource screens{{"DP-1", "HDMI-1"}};
    SimulatedClock clock;
    SpacesService spaces{windows, screens, clock};
};

TEST_F(SpacesServiceTest, NumbersTheDesktopsAndLabelsThemFromTheSettings) {
    // The second argument is a zero-based index: 1 makes Space 2 the current one.
    windows.setDesktops(4, 1);
    const auto unlabelled = spaces.getSpaces(std::nullopt);
    ASSERT_EQ(unlabelled.size(), 4u);
    EXPECT_EQ(unlabelled[0], (MacSpace{"space-1", 1, "1", false, 0, "DP-1"}));
    EXPECT_EQ(unlabelled[1], (MacSpace{"space-2", 2, "2", true, 1, "DP-1"}));
    EXPECT_EQ(unlabelled[3].id, "space-4");

    SpacesConfig settings;
    // A label's key must be the plain decimal number. "2" renames Space 2, but "03" does not match
    // Space 3, which keeps its number as its label.
    settings.labels = std::map<std::string, std::string>{{"2", "Mail"}, {"03", "Code"}};
    const auto labelled = spaces.getSpaces(settings);
    EXPECT_EQ(labelled[1].label, "Mail");
    EXPECT_EQ(labelled[2].label, "3");
    EXPECT_EQ(spaces.getCurrentSpaceNumber(), 2);
}

TEST_F(SpacesServiceTest, WithoutACurrentDesktopOrAnyDesktop) {
    host_test::LogCapture log;
    windows.setDesktops(3, std::nullopt);
    EXPECT_EQ(spaces.getCurrentSpaceNumber(), 1);
    // The log writes 0 when no desktop is current, while getCurrentSpaceNumber falls back to 1.
    EXPECT_TRUE(log.contains("Found 3 workspaces, current: 0"));

    windows.setDesktops(0, std::nullopt);
    EXPECT_TRUE(spaces.getSpaces(std::nullopt).empty());
    EXPECT_TRUE(log.contains("Failed to read the workspaces"));
    EXPECT_EQ(spaces.getCurrentSpaceNumber(), 1);
}

TEST_F(SpacesServiceTest, FollowsDesktopChangesAndReportsOnlyNewLists) {
    std::vector<std::vector<MacSpace>> reported;
    spaces.onSpaceChanged = [&](const std::vector<MacSpace>& list) { reported.push_back(list); };
    SpacesConfig settings;
    settings.labels = std::map<std::string, std::string>{{"1", "Home"}};
    // The settings go in before the first desktop change, so the list reported for that change
    // already carries the label.
    spaces.updateConfig(settings);

    windows.setDesktops(3, 0);  // the desktops, then the current one: one new list
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0][0].label, "Home");
    EXPECT_TRUE(reported[0][0].isCurrent);

    windows.setCurrentDesktop(2);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_TRUE(reported[1][2].isCurrent);
    EXPECT_EQ(spaces.spaces(), reported[1]);

    // Capturing starts only here, after the two genuine updates, so a logged update could only
    // come from the renaming.
    host_test::LogCapture log;
    windows.setDesktops(3, 2, {"renamed"});  // names are not part of a Space
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_FALSE(log.contains("Spaces updated"));
}

// Every case of the switch rules, from the current desktop to the target.
TEST_F(SpacesServiceTest, PlansSwitchesLikeTheShortcutsTheyStandFor) {
    windows.setDesktops(20, 0);
    // A jump that is the whole plan carries no pause; a jump with steps after it pauses 300 ms, as
    // each single step does.
    const auto jump = [](std::int64_t n, std::chrono::milliseconds pause = 0ms) { return Step{Kind::jump, n, pause}; };
    const auto right = [](std::int64_t n) { return Step{Kind::right, n, 300ms}; };
    const auto left = [](std::int64_t n) { return Step{Kind::left, n, 300ms}; };
    struct Case {
        std::int64_t current;
        std::int64_t target;
        std::vector<Step> steps;
    };
    // Targets 1 to 9 are reached by one jump, even where steps would be few, as from 7 to 4.
    // Beyond 9 the cheaper of two routes wins: stepping all the way, or jumping to 9 and stepping
    // on. From 2 to 14, stepping costs 12 moves and the jump route 1 + 5 = 6, so the plan jumps.
    // On equal cost the steps win.
    const std::vector<Case> cases = {
        {7, 4, {jump(4)}},
        {1, 9, {jump(9)}},
        {12, 1, {jump(1)}},
        {1, 10, {jump(9, 300ms), right(10)}},                  // arrow 9 against jump 2
        {9, 10, {right(10)}},                                  // arrow 1 against jump 2
        {8, 12, {right(9), right(10), right(11), right(12)}},  // a tie takes the arrows
        {14, 11, {left(13), left(12), left(11)}},              // arrow 3 against jump 3
        {2, 14, {jump(9, 300ms), right(10), right(11), right(12), right(13), right(14)}},
        {12, 12, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " to " + std::to_string(c.target));
        windows.setCurrentDesktop(static_cast<std::uint32_t>(c.current - 1));
        EXPECT_EQ(spaces.planSwitch(space(c.target)), c.steps);
    }
    // Without a current desktop the steps count from desktop 1.
    windows.setCurrentDesktop(std::nullopt);
    // Ten steps from desktop 1 against a jump and two steps: the jump route wins.
    EXPECT_EQ(spaces.planSwitch(space(11)), (std::vector<Step>{jump(9, 300ms), right(10), right(11)}));
}

TEST_F(SpacesServiceTest, ANumberWithoutAShortcutIsRefused) {
    windows.setDesktops(4, 0);
    // Both the planner and the switch refuse these numbers, and the empty operations list at the
    // end shows that no desktop request was made on the way.
    for (const std::int64_t number : {0, -3}) {
        EXPECT_EQ(spaces.planSwitch(space(number)).error(), SpacesError::invalidSpaceNumber(number));
        EXPECT_EQ(host_test::run(spaces.switchToSpace(space(number))).error(), SpacesError::invalidSpaceNumber(number));
    }
    EXPECT_EQ(SpacesError::invalidSpaceNumber(0).describe(),
              "Invalid workspace number: 0. Workspaces are numbered from 1.");
    EXPECT_TRUE(windows.operations().empty());
}

TEST_F(SpacesServiceTest, AJumpSucceedsOnceTheDesktopIsCurrent) {
    windows.setDesktops(12, 0);
    PendingSwitch pending;
    pending.start(spaces, space(4));
    // The clock has not moved: the simulated layer follows the request at once, and a lone jump
    // has no pause to wait out.
    ASSERT_TRUE(pending.result);
    EXPECT_TRUE(*pending.result);
    EXPECT_EQ(windows.operations(), std::vector<std::string>{"desktop 3"});
    EXPECT_EQ(windows.desktops().current, 3u);
}

TEST_F(SpacesServiceTest, StepsPauseAfterEveryRequest) {
    windows.setDesktops(12, 0);
    std::vector<std::pair<std::uint32_t, std::chrono::milliseconds>> arrivals;
    const auto start = clock.monotonicNow();
    // Records when each desktop becomes current, relative to the start, so the pauses between
    // requests can be compared exactly.
    const auto observation = windows.observe([&](WindowLayerChange change) {
        if (change != WindowLayerChange::currentDesktop) return;
        arrivals.emplace_back(*windows.desktops().current,
                              std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonicNow() - start));
    });
    PendingSwitch pending;
    pending.start(spaces, space(11));  // a jump to 9, then two steps right
    // Three requests, each followed by 300 ms, make 900 ms. The last desktop is current at 600 ms,
    // but the switch finishes only after its final pause, so at 899 ms there is still no result.
    clock.advance(899ms);
    EXPECT_FALSE(pending.result);
    clock.advance(1ms);
    ASSERT_TRUE(pending.result);
    EXPECT_TRUE(*pending.result);
    EXPECT_EQ(arrivals,
              (std::vector<std::pair<std::uint32_t, std::chrono::milliseconds>>{{8, 0ms}, {9, 300ms}, {10, 600ms}}));
}

TEST_F(SpacesServiceTest, FailsWhenTheDesktopDoesNotBecomeCurrentWithinASecond) {
    windows.setDesktops(12, 0);
    // Requests are accepted but the current desktop stays put, so the switch has to wait for a
    // change that does not come.
    windows.setFollowsDesktopRequests(false);
    PendingSwitch pending;
    pending.start(spaces, space(3));
    clock.advance(999ms);
    EXPECT_FALSE(pending.result);
    // The window manager gets there late: too late.
    clock.advance(1ms);
    ASSERT_TRUE(pending.result);
    EXPECT_EQ(*pending.result,
              std::unexpected(SpacesError::switchFailed("desktop 3 did not become current within a second")));

    // A desktop that arrives within the second ends the wait at once.
    PendingSwitch late;
    // The request is again not followed; the test itself makes desktop index 4, which is Space 5,
    // current after 400 ms.
    late.start(spaces, space(5));
    clock.advance(400ms);
    windows.setCurrentDesktop(4);
    ASSERT_TRUE(late.result);
    EXPECT_TRUE(*late.result);
    // Nothing may be left on the clock: an early arrival has to cancel the one-second timeout as
    // well as end the wait.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(SpacesServiceTest, FailsWithoutAWindowManager) {
    // No desktops were set up, and the layer then takes no desktop request. The failure is there
    // at once, without the one-second wait.
    PendingSwitch pending;
    pending.start(spaces, space(2));
    ASSERT_TRUE(pending.result);
    EXPECT_EQ(*pending.result,
              std::unexpected(SpacesError::switchFailed("no window manager took the desktop request")));
}

TEST_F(SpacesServiceTest, AlreadyOnTheDesktopNeedsNoRequest) {
    // Index 11 is Space 12, so the plan is empty and the switch succeeds without touching the
    // window layer.
    windows.setDesktops(14, 11);
    EXPECT_TRUE(host_test::run(spaces.switchToSpace(space(12))));
    EXPECT_TRUE(windows.operations().empty());
}

// Real switches on a desktop of its own, under openbox with a dozen desktops.
TEST(SpacesServiceDesktopTest, SwitchesOpenboxDesktops) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    host_test::PrivateDesktop desktop;
    ASSERT_FALSE(desktop.displayName().isEmpty());
    ASSERT_TRUE(desktop.run(QStringLiteral("wmctrl"), {QStringLiteral("-n"), QStringLiteral("12")}));
    X11WindowLayer windows(desktop.displayName().toStdString());
    // The new desktop count reaches the window layer some time after wmctrl returns, so the
    // service is built only once the layer shows all twelve.
    ASSERT_TRUE(host_test::waitUntil([&] { return windows.desktops().count == 12; }));

    SimulatedScreenSource screens{{"screen"}};
    SystemClock clock;
    SpacesService spaces(windows, screens, clock);
    std::vector<std::int64_t> reportedCurrent;
    spaces.onSpaceChanged = [&](const std::vector<MacSpace>& list) {
        for (const MacSpace& space : list)
            if (space.isCurrent) reportedCurrent.push_back(space.number);
    };
    // The current desktop as wmctrl shows it: the line marked with '*'.
    const auto wmctrlCurrent = [&] {
        const auto listing = desktop.run(QStringLiteral("wmctrl"), {QStringLiteral("-d")});
        if (!listing) return -1;
        const QRegularExpression current(QStringLiteral("^(\\d+)\\s+\\*"), QRegularExpression::MultilineOption);
        const auto match = current.match(*listing);
        return match.hasMatch() ? match.captured(1).toInt() + 1 : -1;
    };

    // The order covers each kind of plan: 4 and 1 by a jump, 10 from 4 by a jump to 9 and a step,
    // 12 from 10 by two steps right and 11 by one step left.
    for (const std::int64_t target : {4, 10, 12, 11, 1}) {
        SCOPED_TRACE(target);
        const auto switched = host_test::run(spaces.switchToSpace(space(target)));
        ASSERT_TRUE(switched) << switched.error().describe();
        EXPECT_EQ(wmctrlCurrent(), target);
        EXPECT_EQ(spaces.getCurrentSpaceNumber(), target);
    }
    // The report of the last change may arrive after the switch has returned, so it is waited for
    // and not read at once.
    EXPECT_TRUE(host_test::waitUntil([&] { return !reportedCurrent.empty() && reportedCurrent.back() == 1; }));

    // Openbox keeps no thirteenth desktop: the switch fails after its second.
    const auto missing = host_test::run(spaces.switchToSpace(space(13)));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, SpacesError::Case::switchFailed);
}

}  // namespace
}  // namespace corvane
