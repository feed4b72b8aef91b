/*
 * Checks how edit item ids are made and recognised. An id is a kind name, a hyphen and eight
 * lowercase hex digits of a 32-bit value taken from a generator. Fixed generators pin the exact
 * text, while seeded standard engines of other widths check that the shape holds. regenerate must
 * return an id that differs from the one passed in.
 */
#include "core/editing/EditItemID.h"
#include "tests/core/editing/EditTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvane {
namespace {

using edit_test::FixedGenerator;

TEST(EditItemID, GenerateWritesTheDrawnValueAsEightLowercaseHexDigits) {
    FixedGenerator zero{{0}};
    EXPECT_EQ(EditItemID::generate(EditItemKind::page, zero), "page-00000000");
    EXPECT_EQ(EditItemID::generate(EditItemKind::section, zero), "section-00000000");
    EXPECT_EQ(EditItemID::generate(EditItemKind::button, zero), "button-00000000");

    FixedGenerator values{{0xffffffffu, 0x0a1b2c3du, 0xabcu}};
    EXPECT_EQ(EditItemID::generate(EditItemKind::button, values), "button-ffffffff");
    EXPECT_EQ(EditItemID::generate(EditItemKind::button, values), "button-0a1b2c3d");
    EXPECT_EQ(EditItemID::generate(EditItemKind::page, values), "page-00000abc");
    // Three ids took three draws, so generate uses one value for each id.
    EXPECT_EQ(values.draws, 3u);

    EXPECT_EQ(EditItemID::generate(EditItemKind::chromeRow, zero), "chromeRow-00000000");
}

TEST(EditItemID, GeneratedIDsAreWellFormedWhateverTheSource) {
    // mt19937_64 gives 64-bit values and minstd_rand less than a full 32 bits, yet the id must
    // have eight digits with both. The fixed seeds make a failure repeatable.
    std::mt19937_64 wide(42);
    std::minstd_rand narrow(7);
    for (int round = 0; round < 50; ++round) {
        EXPECT_TRUE(EditItemID::isWellFormed(EditItemID::generate(EditItemKind::section, wide), EditItemKind::section));
        EXPECT_TRUE(EditItemID::isWellFormed(EditItemID::generate(EditItemKind::page, narrow), EditItemKind::page));
    }
    EXPECT_TRUE(EditItemID::isWellFormed(EditItemID::generate(EditItemKind::button), EditItemKind::button));
}

TEST(EditItemID, RegenerateNeverGivesTheExistingID) {
    FixedGenerator top{{0xffffffffu}};
    // A draw that would repeat the old id is raised by one, wrapping at 32 bits: ffffffff becomes
    // 00000000, and 00000012 below becomes 00000013. Drawing again instead would not end with a
    // source that keeps giving the same value.
    EXPECT_EQ(EditItemID::regenerate("button-ffffffff", EditItemKind::button, top), "button-00000000");
    FixedGenerator other{{0x12u}};
    EXPECT_EQ(EditItemID::regenerate("button-ffffffff", EditItemKind::button, other), "button-00000012");
    FixedGenerator same{{0x12u}};
    EXPECT_EQ(EditItemID::regenerate("page-00000012", EditItemKind::page, same), "page-00000013");
    // Only the full id counts: the same suffix of another kind is kept.
    FixedGenerator kind{{0x12u}};
    EXPECT_EQ(EditItemID::regenerate("page-00000012", EditItemKind::button, kind), "button-00000012");
    EXPECT_NE(EditItemID::regenerate("button-0a1b2c3d", EditItemKind::button), "button-0a1b2c3d");
}

TEST(EditItemID, IsWellFormedChecksKindPrefixAndEightLowercaseHexDigits) {
    EXPECT_TRUE(EditItemID::isWellFormed("button-0a1b2c3d"));
    EXPECT_TRUE(EditItemID::isWellFormed("button-0a1b2c3d", EditItemKind::button));
    EXPECT_FALSE(EditItemID::isWellFormed("button-0a1b2c3d", EditItemKind::page));
    EXPECT_TRUE(EditItemID::isWellFormed("section-ffffffff", EditItemKind::section));

    // These include uppercase digits, seven or nine digits, a missing hyphen, a letter beyond f
    // and a second hyphen where a digit belongs. chromeRow is refused even with a good suffix.
    const std::vector<std::string> refused = {
        "button-0A1B2C3D", "button-0a1b2c3",   "button-0a1b2c3d4", "chromeRow-0a1b2c3d",
        "button0a1b2c3d",  "my-page-0123abcd", "-0a1b2c3d",        "",
        "Button-0a1b2c3d", "button-0a1b2c3g",  "button--0a1b2c3",
    };
    for (const std::string& text : refused) EXPECT_FALSE(EditItemID::isWellFormed(text)) << text;
    // The second id is one that generate itself writes for a chrome row, and it still isn't well
    // formed.
    for (std::string_view text : {"page-00000000", "chromeRow-00000000"}) {
        EXPECT_FALSE(EditItemID::isWellFormed(text, EditItemKind::chromeRow)) << text;
    }
}

}  // namespace
}  // namespace corvane
