/*
 * Checks that copies of a SharedOptional share one value until owned() is called on one of them,
 * and that it reads and compares like std::optional. Each test takes the same object through
 * several states, so the order of its steps matters.
 */
#include "core/model/SharedOptional.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

using Texts = SharedOptional<std::vector<std::string>>;

TEST(SharedOptional, CopiesShareTheValueUntilOneChangesItsOwn) {
    Texts original = std::vector<std::string>{"a", "b"};
    const Texts copy = original;
    EXPECT_TRUE(copy.sharesWith(original));
    EXPECT_EQ(&*copy, &*original);

    // owned() has to split off a private vector before push_back runs; otherwise the const copy
    // would grow to three elements too.
    original.owned().push_back("c");
    EXPECT_EQ(*copy, (std::vector<std::string>{"a", "b"})) << "the copy keeps the value it shared";
    EXPECT_EQ(*original, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(copy.sharesWith(original));

    // A value no other field shares is changed where it is.
    const std::string* first = &original->front();
    // The element count stays the same, so an unchanged address of front() shows that the vector
    // was not cloned again.
    original.owned().front() = "z";
    EXPECT_EQ(&original->front(), first);
}

TEST(SharedOptional, ReadsAndComparesLikeAnOptional) {
    SharedOptional<std::string> text;
    EXPECT_FALSE(text);
    EXPECT_EQ(text, std::nullopt);
    EXPECT_EQ(text, std::optional<std::string>());
    // Absent is not the same as a present empty string.
    EXPECT_NE(text, "");
    EXPECT_EQ(text.value_or("fallback"), "fallback");
    EXPECT_THROW((void)text.value(), std::bad_optional_access);
    EXPECT_EQ(std::optional<std::string>(text), std::nullopt);

    text = "label";
    EXPECT_EQ(text, "label");
    EXPECT_EQ(text, std::optional<std::string>("label"));
    EXPECT_EQ(text, SharedOptional<std::string>("label")) << "equal values held apart compare equal";
    EXPECT_NE(text, SharedOptional<std::string>());
    EXPECT_EQ(text->size(), 5U);
    EXPECT_EQ(std::optional<std::string>(text), "label");

    text.owned() += "s";
    EXPECT_EQ(text, "labels");
    text.reset();
    EXPECT_FALSE(text.has_value());
    // Calling owned() is enough to make the value present, as the next check confirms.
    EXPECT_EQ(text.owned(), "") << "an absent value is changed from a new one";
    EXPECT_TRUE(text.has_value());
}

}  // namespace
}  // namespace corvane
