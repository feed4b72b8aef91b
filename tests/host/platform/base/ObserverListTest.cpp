/*
 * Checks that the handle returned by observe() may be dropped at awkward moments: during a
 * notification, by another observer or by the observer itself, and after the list is gone.
 */
#include "host/platform/base/ObserverList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

TEST(ObserverListTest, ObserversMayEndRegistrationsWhileTheyAreCalled) {
    ObserverList<int> list;
    std::vector<std::string> calls;
    std::unique_ptr<Observation> second;
    auto first = list.observe([&](int value) {
        calls.push_back("first " + std::to_string(value));
        second.reset();  // ends before its turn
    });
    second = list.observe([&](int) { calls.push_back("second"); });
    std::unique_ptr<Observation> self;
    self = list.observe([&](int) {
        calls.push_back("self");
        self.reset();  // ends its own while running
    });
    list.notify(1);
    list.notify(2);
    // Round 1 calls the first observer, which drops the second before its turn, then the third,
    // which drops itself. Round 2 finds only the first one left.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "self", "first 2"}));
}

TEST(ObserverListTest, ARegistrationMayOutliveItsList) {
    const auto captured = std::make_shared<int>(0);
    auto list = std::make_unique<ObserverList<>>();
    auto observation = list->observe([captured] { ++*captured; });
    // One count is the test's own pointer, the other the copy in the observer's closure.
    EXPECT_EQ(captured.use_count(), 2);
    list.reset();
    EXPECT_EQ(captured.use_count(), 1) << "the observer went with the list, not with its registration";
    observation.reset();  // finds no list to leave
    EXPECT_EQ(*captured, 0);
}

}  // namespace
}  // namespace corvane
