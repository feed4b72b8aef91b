/*
 * Covers how a partial update changes a button and how a cycling button finds its current state.
 * An update overwrites only the fields it carries and stores them as given, without checks or
 * wrapping. Wrapping happens later, on reading, when an index of any sign or size is mapped onto
 * the list of states.
 */
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonUpdate.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace corvane {
namespace {

// Builds a button with states labelled s0, s1 and so on, so a label shows which position was
// chosen. A count of 0 gives a present but empty list.
ButtonConfig cycleButton(std::size_t stateCount, std::optional<std::int64_t> index = std::nullopt) {
    std::vector<CycleState> states;
    for (std::size_t i = 0; i < stateCount; ++i) states.push_back({.label = "s" + std::to_string(i)});
    return ButtonConfig{.id = "c", .action = "cycle", .cycleIndex = index, .states = states};
}

TEST(ButtonStateUpdates, ApplyStoresPresentFieldsOnly) {
    const ButtonConfig original{.id = "b", .label = "Old", .icon = "star", .color = "#FF0000", .count = 2};

    ButtonConfig unchanged = original;
    // The update's transaction id is not a button setting: applying it alone leaves the button
    // equal to the original.
    unchanged.apply(ButtonUpdate{.transactionId = "t1"});
    EXPECT_EQ(unchanged, original);

    ButtonConfig counted = original;
    counted.apply(ButtonUpdate{.count = -3});
    ButtonConfig expected = original;
    expected.count = -3;  // stored unclamped
    EXPECT_EQ(counted, expected);

    ButtonConfig everything = original;
    everything.apply(ButtonUpdate{.checked = false,
                                  .color = "nonsense",
                                  .label = "",
                                  .icon = "nope",
                                  .visible = false,
                                  .enabled = true,
                                  .count = 9,
                                  .cycleIndex = -12});
    EXPECT_EQ(everything.checked, false);  // present false, unlike an absent flag
    EXPECT_NE(everything, original);
    EXPECT_EQ(everything.color, "nonsense");
    EXPECT_EQ(everything.label, "");
    EXPECT_EQ(everything.icon, "nope");
    EXPECT_EQ(everything.visible, false);
    EXPECT_EQ(everything.enabled, true);
    EXPECT_EQ(everything.count, 9);
    EXPECT_EQ(everything.cycleIndex, -12);  // stored unwrapped

    // An absent field never removes a present one.
    everything.apply(ButtonUpdate{.label = "New"});
    EXPECT_EQ(everything.color, "nonsense");
    EXPECT_EQ(everything.label, "New");
}

// Equality compares the stored optional, while isChecked reads absent as false. Comparing whole
// buttons can therefore report a change that isChecked does not show.
TEST(ButtonStateUpdates, CheckedFalseDiffersFromAbsentInEqualityOnly) {
    ButtonConfig button{.id = "t"};
    ButtonConfig updated = button;
    updated.apply(ButtonUpdate{.checked = false});
    EXPECT_NE(updated, button);
    EXPECT_EQ(updated.isChecked(), button.isChecked());
}

// The result lies in 0 to 2 for three states. C++'s remainder keeps the sign of the dividend, so
// -4 % 3 is -1 and needs 3 added to give 2. The two extreme values show that wrapping must not
// overflow.
TEST(ButtonStateUpdates, CycleIndexWrapsBothWays) {
    const std::pair<std::int64_t, std::int64_t> threeStates[] = {
        {0, 0},
        {2, 2},
        {3, 0},
        {5, 2},
        {-1, 2},
        {-3, 0},
        {-4, 2},
        {std::numeric_limits<std::int64_t>::min(), 1},
        {std::numeric_limits<std::int64_t>::max(), 1},
    };
    ButtonConfig button = cycleButton(3);
    for (const auto& [index, expected] : threeStates) {
        EXPECT_EQ(button.wrappedCycleIndex(index), expected) << index;
        EXPECT_EQ(button.cycleState(index)->label, "s" + std::to_string(expected)) << index;
    }
}

TEST(ButtonStateUpdates, CurrentCycleState) {
    // With four states, -1 wraps to 3, and 9 below wraps to 1.
    EXPECT_EQ(cycleButton(4, -1).currentCycleState()->label, "s3");
    EXPECT_EQ(cycleButton(4).currentCycleState()->label, "s0");  // absent index reads as 0
    EXPECT_EQ(cycleButton(4, 9).currentCycleState()->label, "s1");

    // One button has an empty list of states, the other has none at all. Both must give nullopt,
    // and the length has to be tested before the remainder is taken, since dividing by zero is
    // undefined.
    for (const ButtonConfig& stateless : {cycleButton(0, 2), ButtonConfig{.id = "x", .cycleIndex = 1}}) {
        EXPECT_EQ(stateless.wrappedCycleIndex(0), std::nullopt);
        EXPECT_EQ(stateless.cycleState(1), std::nullopt);
        EXPECT_EQ(stateless.currentCycleState(), std::nullopt);
    }
}

}  // namespace
}  // namespace corvane
