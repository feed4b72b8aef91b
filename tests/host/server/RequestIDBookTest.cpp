#include "host/server/RequestIDBook.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using Registration = RequestIDBook::Registration;

class RequestIDBookTest : public ::testing::Test {
protected:
    RequestIDBook book{30s};
    RequestIDBook::Time now{};

    Registration request(const std::string& id, std::size_t maxInFlight = 32) {
        return book.registerID(id, maxInFlight, now);
    }
};

TEST_F(RequestIDBookTest, AnIdIsADuplicateInFlightAndForThirtySecondsAfterItFinished) {
    EXPECT_EQ(request("a"), Registration::registered);
    EXPECT_TRUE(book.isInFlight("a"));
    EXPECT_EQ(request("a"), Registration::duplicate);
    book.finish("a", now);
    EXPECT_FALSE(book.isInFlight("a"));
    now += 30s;
    EXPECT_EQ(request("a"), Registration::duplicate);
    now += 1ns;
    EXPECT_EQ(request("a"), Registration::registered);
}

TEST_F(RequestIDBookTest, TheInFlightLimitCountsOnlyUnfinishedRequests) {
    EXPECT_EQ(request("a", 2), Registration::registered);
    EXPECT_EQ(request("b", 2), Registration::registered);
    EXPECT_EQ(request("c", 2), Registration::tooManyInFlight);
    EXPECT_EQ(request("a", 2), Registration::duplicate);
    book.finish("b", now);
    EXPECT_EQ(request("c", 2), Registration::registered);
    EXPECT_TRUE(book.isInFlight("a"));
    EXPECT_FALSE(book.isInFlight("b"));
}

// Many ids finishing over time, so that ids age out, their places are reused and the index is
// rebuilt several times: every id still young is known, every aged one is free again.
TEST_F(RequestIDBookTest, ThousandsOfFinishedIdsAgeOutInTheOrderTheyFinished) {
    const auto id = [](int number) { return "request-" + std::to_string(number); };
    for (int number = 0; number < 20'000; ++number) {
        ASSERT_EQ(request(id(number)), Registration::registered) << number;
        book.finish(id(number), now);
        now += 5ms;  // 6000 ids within 30 s
    }
    now -= 5ms;
    for (int number = 20'000 - 6001; number < 20'000; ++number)
        EXPECT_EQ(request(id(number)), Registration::duplicate) << number;
    for (int number = 0; number < 20'000 - 6001; number += 97) {
        EXPECT_EQ(request(id(number)), Registration::registered) << number;
        book.finish(id(number), now);
    }
    now += 31s;  // all of them age out at once
    EXPECT_EQ(request(id(19'999)), Registration::registered);
    book.finish(id(19'999), now);
    EXPECT_EQ(request(id(19'999)), Registration::duplicate);
}

// Bursts and lulls, so that the index grows and shrinks while ids still move from the old one
// and ids age out of both: the book answers as a plain map of finishing times does.
TEST_F(RequestIDBookTest, AnswersAsAMapOfFinishingTimesWhileItsIndexGrowsAndShrinks) {
    std::mt19937 random(7);
    std::map<std::string, RequestIDBook::Time> finishedAt;
    const auto isKnown = [&](const std::string& id) {
        const auto found = finishedAt.find(id);
        return found != finishedAt.end() && now - found->second <= 30s;
    };
    for (int step = 0; step < 60'000; ++step) {
        const bool burst = (step / 5000) % 2 == 0;
        now += burst ? 1ms : 50ms;
        const std::string id = "r" + std::to_string(random() % 40'000);
        const Registration expected = isKnown(id) ? Registration::duplicate : Registration::registered;
        ASSERT_EQ(request(id), expected) << "step " << step << ", id " << id;
        if (expected == Registration::duplicate) continue;
        book.finish(id, now);
        finishedAt[id] = now;
    }
}

TEST_F(RequestIDBookTest, AnIdFinishedTwiceIsKeptOnce) {
    book.finish("a", now);
    book.finish("a", now + 10s);
    now += 30s + 1ns;  // counted from the first finish
    EXPECT_EQ(request("a"), Registration::registered);
}

}  // namespace
}  // namespace corvane
