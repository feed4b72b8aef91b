// Refused connections are closed shortly after their refusal, never more than a bounded number
// held at once.

#include "host/server/RefusedConnections.h"
#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <vector>

namespace corvane::host_test {
namespace {

// A connected pair of sockets: the host's end is refused, the peer's end tells whether it was closed.
struct SocketPair {
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends.data()), 0); }
    // Closes the peer's end only. The host's end belongs to the RefusedConnections it was given
    // to, and closing it again could hit a descriptor that has since been reused.
    ~SocketPair() { ::close(ends[1]); }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    qintptr hostEnd() const { return ends[0]; }
    // Looks without waiting. Neither end ever writes, so a readable peer can only mean end of
    // stream.
    bool peerSeesClose() const {
        pollfd peer{ends[1], POLLIN, 0};
        return ::poll(&peer, 1, 0) == 1 && (peer.revents & (POLLIN | POLLHUP)) != 0;
    }

    std::array<int, 2> ends{-1, -1};
};

TEST(RefusedConnectionsTest, EachIsClosedAfterTheDelayAndBeyondTheBoundTheOldestAtOnce) {
    RefusedConnections refused;
    std::vector<std::unique_ptr<SocketPair>> pairs;
    // One pair more than may be held, the last being kept back to go over the bound.
    for (std::size_t index = 0; index <= RefusedConnections::maxHeld; ++index)
        pairs.push_back(std::make_unique<SocketPair>());
    for (std::size_t index = 0; index < RefusedConnections::maxHeld; ++index) refused.refuse(pairs[index]->hostEnd());
    EXPECT_FALSE(pairs.front()->peerSeesClose());
    EXPECT_EQ(refused.heldCount(), RefusedConnections::maxHeld);

    // The oldest is closed within this call, before the event loop runs again, so the count stays
    // at the bound.
    refused.refuse(pairs.back()->hostEnd());
    EXPECT_TRUE(pairs.front()->peerSeesClose());
    EXPECT_FALSE(pairs[1]->peerSeesClose());
    EXPECT_EQ(refused.heldCount(), RefusedConnections::maxHeld);

    EXPECT_TRUE(waitUntil([&] { return refused.heldCount() == 0; }));
    for (const auto& pair : pairs) EXPECT_TRUE(pair->peerSeesClose());
}

TEST(RefusedConnectionsTest, WhatIsHeldIsClosedWhenTheyGo) {
    // Declared outside the block so that the peer's end is still open to be polled after the
    // holder is gone.
    SocketPair pair;
    {
        RefusedConnections refused;
        refused.refuse(pair.hostEnd());
        EXPECT_FALSE(pair.peerSeesClose());
    }
    EXPECT_TRUE(pair.peerSeesClose());
}

}  // namespace
}  // namespace corvane::host_test
