#include "core/deckedit/KeyName.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {
namespace {

// Names on both sides of the inline capacity keep their bytes through copies, moves and
// assignments between the two forms.
TEST(KeyNameTest, KeepsNamesInlineAndOnTheHeapThroughCopiesAndMoves) {
    const std::vector<std::string> names = {"",
                                            "id",
                                            "fifteen_bytes__",
                                            "sixteen_bytes___",
                                            "a name well beyond sixteen bytes: ✅ ünïcödé",
                                            std::string(300, 'k'),
                                            std::string("nul\0inside", 10)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const KeyName original(name);
        EXPECT_EQ(original.view(), name);
        EXPECT_EQ(original, name);

        KeyName copy = original;
        EXPECT_EQ(copy, original);
        KeyName moved = std::move(copy);
        EXPECT_EQ(moved.view(), name);

        for (const std::string& other : names) {
            KeyName assigned(other);
            assigned = original;
            EXPECT_EQ(assigned.view(), name);
            KeyName moveAssigned(other);
            moveAssigned = KeyName(name);
            EXPECT_EQ(moveAssigned.view(), name);
        }
        KeyName self(name);
        const KeyName& alias = self;
        self = alias;
        EXPECT_EQ(self.view(), name);
    }
    EXPECT_NE(KeyName("label"), KeyName("labels"));
}

// The index names an empty key with a view that points nowhere; nothing may be read through it.
TEST(KeyNameTest, AnEmptyViewWithoutBytesMakesAnEmptyName) {
    const KeyName empty{std::string_view()};
    EXPECT_TRUE(empty.view().empty());
    EXPECT_EQ(KeyName(empty).view(), "");
}

}  // namespace
}  // namespace corvane
