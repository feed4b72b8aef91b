/*
 * Checks that copies of a list share their elements until one is written, that a write detaches
 * only the element it touches, and that equality goes by value. Sharing is observed through
 * element addresses, so these are read through const lists or std::as_const.
 */
#include "core/model/CopyOnWriteList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using SharedTexts = CopyOnWriteList<std::string>;

// The address of each element as a const list gives it, which never copies.
std::vector<const std::string*> addresses(const SharedTexts& list) {
    std::vector<const std::string*> found;
    for (const std::string& text : list) found.push_back(&text);
    return found;
}

TEST(CopyOnWriteList, CopiesShareTheirValuesUntilOneIsWrittenThroughAList) {
    SharedTexts original{"a", "b", "c"};
    const SharedTexts copy = original;
    EXPECT_EQ(addresses(copy), addresses(original));

    // Only index 1 moves to a new address; 0 and 2 stay common to both lists.
    original[1] += "!";
    EXPECT_EQ(copy.toVector(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(original.toVector(), (std::vector<std::string>{"a", "b!", "c"}));
    EXPECT_EQ(&copy[0], &std::as_const(original)[0]);
    EXPECT_NE(&copy[1], &std::as_const(original)[1]);
    EXPECT_EQ(&copy[2], &std::as_const(original)[2]);

    // An element the list owns alone is written in place.
    const std::string* owned = &std::as_const(original)[1];
    original[1] += "?";
    EXPECT_EQ(&std::as_const(original)[1], owned);
}

TEST(CopyOnWriteList, MutableIterationAndListChangesLeaveTheCopiesAsTheyWere) {
    SharedTexts list{"a", "b", "c"};
    const SharedTexts copy = list;
    // The loop gives xa, xb, xc. Inserting makes it xa, new, xb, xc; then xc is erased, last is
    // appended and xa is removed.
    for (std::string& text : list) text = "x" + text;
    list.insert(list.begin() + 1, "new");
    list.erase(list.end() - 1);
    list.push_back("last");
    erase_if(list, [](const std::string& text) { return text == "xa"; });
    EXPECT_EQ(list.toVector(), (std::vector<std::string>{"new", "xb", "last"}));
    EXPECT_EQ(copy.toVector(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CopyOnWriteList, ListsAreEqualWhenTheirValuesAreWhetherSharedOrNot) {
    const SharedTexts list{"a", "b"};
    const SharedTexts shared = list;
    // Built separately, so it shares no element with list and the texts themselves must be
    // compared.
    const SharedTexts alike{"a", "b"};
    EXPECT_EQ(list, shared);
    EXPECT_EQ(list, alike);
    EXPECT_NE(list, (SharedTexts{"a", "c"}));
    EXPECT_NE(list, (SharedTexts{"a"}));
}

}  // namespace
}  // namespace corvane
