#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// How much the compositor has sent each of its clients that the client has not read yet, as the
// kernel's socket diagnostics tell (NETLINK_SOCK_DIAG): the compositor's end of every
// connection made at its socket, with what it holds for the client and the most it may hold.
// The Wayland protocols tell a client nothing of another's reading, and a compositor
// disconnects a client whose unread events fill its connection. Where the kernel tells nothing
// (a compositor in another network namespace), there are no connections to read.
class CompositorBacklog {
public:
    struct Connection {
        // The compositor's end: its socket's inode.
        std::uint64_t id = 0;
        // Sent and not read by the client, in bytes with the kernel's own overhead.
        std::uint32_t unread = 0;
        // The most the connection may hold.
        std::uint32_t capacity = 0;
    };

    // The compositor at the other end of `connection`, a connected socket of this process.
    explicit CompositorBacklog(int connection);

    // Whether the compositor's socket was found.
    bool available() const { return !socketName_.empty(); }
    // The compositor's connections now.
    std::vector<Connection> connections() const;

private:
    // Every Unix stream socket the kernel lists, with its name, peer and memory.
    struct Listed {
        std::uint64_t id = 0;
        std::uint64_t peer = 0;
        std::uint8_t state = 0;
        std::string name;
        std::uint32_t unread = 0;
        std::uint32_t capacity = 0;
    };
    static std::vector<Listed> list();

    std::string socketName_;
};

}  // namespace corvane
