// The buffers of deck texts the editor lets go, written into again by the next edit.

#include "core/deckedit/DeckTextBuffers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace corvane {
namespace {

std::string largeText(char letter) { return std::string(DeckTextBuffers::keptFrom + 100, letter); }

TEST(DeckTextBuffersTest, TheBufferOfALargeTextComesBackOnlyOnceItsLastHolderLetsGo) {
    DeckTextBuffers::take();  // none kept from an earlier test
    auto text = DeckTextBuffers::share(largeText('a'));
    const char* memory = text->data();
    auto holder = text;
    text.reset();
    EXPECT_LT(DeckTextBuffers::take().capacity(), DeckTextBuffers::keptFrom)
        << "a text still held gave its buffer away";

    holder.reset();
    std::string buffer = DeckTextBuffers::take();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.data(), memory);
    EXPECT_GE(buffer.capacity(), DeckTextBuffers::keptFrom + 100);
    EXPECT_LT(DeckTextBuffers::take().capacity(), DeckTextBuffers::keptFrom) << "one buffer was handed out twice";
}

TEST(DeckTextBuffersTest, KeepsOneBufferTheLargestAndNoneOfASmallText) {
    DeckTextBuffers::take();
    DeckTextBuffers::share(std::string(1000, 's'));
    EXPECT_LT(DeckTextBuffers::take().capacity(), DeckTextBuffers::keptFrom);

    auto smaller = DeckTextBuffers::share(largeText('a'));
    auto larger = DeckTextBuffers::share(largeText('b') + largeText('c'));
    const char* largerMemory = larger->data();
    // Let go on another thread, as a worker that indexed the text would.
    std::thread([&] { larger.reset(); }).join();
    smaller.reset();
    EXPECT_EQ(DeckTextBuffers::take().data(), largerMemory);
    EXPECT_LT(DeckTextBuffers::take().capacity(), DeckTextBuffers::keptFrom);
}

TEST(DeckTextBuffersTest, ARestLetsTheKeptBufferGo) {
    DeckTextBuffers::share(largeText('a'));
    DeckTextBuffers::release();
    EXPECT_LT(DeckTextBuffers::take().capacity(), DeckTextBuffers::keptFrom);
}

}  // namespace
}  // namespace corvane
