#include "host/platform/base/ObserverList.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "self", "first 2"}));
}

TEST(ObserverListTest, ARegistrationMayOutliveItsList) {
    auto list = std::make_unique<ObserverList<>>();
    auto observation = list->observe([] {});
    list.reset();
    observation.reset();
    SUCCEED();
}

}  // namespace
}  // namespace corvane
