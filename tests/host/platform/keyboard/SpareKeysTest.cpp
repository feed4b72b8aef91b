// The keys that lend themselves to new symbols: a batch at a time, and never one pressed a
// moment ago.

#include "host/platform/keyboard/SpareKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

std::vector<xkb_keysym_t> cjk(char32_t first, int count) {
    std::vector<xkb_keysym_t> symbols;
    for (char32_t codePoint = first; codePoint < first + static_cast<char32_t>(count); ++codePoint)
        symbols.push_back(xkb_utf32_to_keysym(codePoint));
    return symbols;
}

TEST(SpareKeysTest, OneCallGivesAKeyToEveryNewSymbolItCanAndKeepsThoseHeld) {
    SpareKeys keys({10, 11, 12, 13}, 1s);
    const SpareKeys::Time now = std::chrono::steady_clock::now();
    const std::vector<xkb_keysym_t> symbols = cjk(0x4E00, 6);
    // A symbol that comes twice takes one key; the keys run out before the fifth.
    const std::vector<xkb_keysym_t> text = {symbols[0], symbols[1], symbols[0], symbols[2], symbols[3], symbols[4]};
    EXPECT_EQ(keys.lend(text, now),
              (std::vector<SpareKeys::Change>{{10, symbols[0]}, {11, symbols[1]}, {12, symbols[2]}, {13, symbols[3]}}));
    EXPECT_FALSE(keys.keyOf(symbols[4]));
    // Held symbols keep their keys, and a call never takes one from another of its own symbols.
    EXPECT_TRUE(keys.lend(std::vector<xkb_keysym_t>{symbols[3], symbols[2]}, now).empty());
    const auto changes = keys.lend(std::vector<xkb_keysym_t>{symbols[4], symbols[5], symbols[3]}, now);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(keys.keyOf(symbols[3]), 13u);
    // The keys used longest ago went: the second symbol's, then the first's, which came again
    // after it.
    EXPECT_EQ(changes[0], (SpareKeys::Change{11, symbols[4]}));
    EXPECT_EQ(changes[1], (SpareKeys::Change{10, symbols[5]}));
    EXPECT_FALSE(keys.keyOf(symbols[0]));
    EXPECT_EQ(keys.symbolOf(12), symbols[2]);
    // A symbol with no name ends the call.
    EXPECT_TRUE(keys.lend(std::vector<xkb_keysym_t>{XKB_KEY_NoSymbol, cjk(0x5000, 1)[0]}, now).empty());
}

TEST(SpareKeysTest, AKeyPressedAMomentAgoKeepsItsSymbolUntilItRested) {
    SpareKeys keys({10, 11}, 1s);
    const SpareKeys::Time start = std::chrono::steady_clock::now();
    const std::vector<xkb_keysym_t> symbols = cjk(0x4E00, 4);
    keys.lend(std::vector<xkb_keysym_t>{symbols[0], symbols[1]}, start);
    keys.pressed(symbols[0], start);
    keys.pressed(symbols[1], start + 300ms);
    // Neither key has rested: the new symbol waits, and the first key rests first.
    EXPECT_TRUE(keys.lend(std::vector<xkb_keysym_t>{symbols[2]}, start + 500ms).empty());
    EXPECT_EQ(keys.nextRested(start + 500ms), start + 1s);
    const auto changes = keys.lend(std::vector<xkb_keysym_t>{symbols[2], symbols[3]}, start + 1s);
    EXPECT_EQ(changes, (std::vector<SpareKeys::Change>{{10, symbols[2]}}));
    EXPECT_EQ(keys.keyOf(symbols[1]), 11u);
    // The other rests next; then none is resting.
    EXPECT_EQ(keys.nextRested(start + 1s), start + 1300ms);
    EXPECT_EQ(keys.nextRested(start + 1300ms), std::nullopt);
}

}  // namespace
}  // namespace corvane
