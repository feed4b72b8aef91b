/*
 * Measures what a compositor's clients have left unread by dumping the kernel's table of Unix
 * sockets. The constructor follows the given descriptor to its peer and keeps the peer's name;
 * connections() takes a new dump and picks the connected sockets bearing that name. Both rely on
 * list(), which opens its own netlink socket for each dump and returns an empty list rather than a
 * partial one.
 */
#include "host/platform/wayland/CompositorBacklog.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace corvane {

namespace {

// The kernel's state of a connected stream socket (the TCP names serve every family).
constexpr std::uint8_t connectedState = 1;

// A netlink socket to the kernel's socket diagnostics, closed with the object.
class DiagnosticsSocket {
public:
    DiagnosticsSocket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {
        // The kernel answers at once; the bound keeps a read from hanging all the same.
        const timeval limit{.tv_sec = 1, .tv_usec = 0};
        if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~DiagnosticsSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    DiagnosticsSocket(const DiagnosticsSocket&) = delete;
    DiagnosticsSocket& operator=(const DiagnosticsSocket&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// Matches the descriptor's inode against the dump: if ours is 501 with peer 502, the name comes
// from entry 502. When a step fails the name stays empty, which makes available() false and
// connections() empty.
CompositorBacklog::CompositorBacklog(int connection) {
    struct stat status {};
    if (::fstat(connection, &status) != 0) return;
    const std::vector<Listed> sockets = list();
    // Our end's peer is the compositor's end, which bears the name of the socket it listens on.
    const auto ours = std::ranges::find(sockets, static_cast<std::uint64_t>(status.st_ino), &Listed::id);
    if (ours == sockets.end()) return;
    const auto theirs = std::ranges::find(sockets, ours->peer, &Listed::id);
    if (theirs != sockets.end()) socketName_ = theirs->name;
}

std::vector<CompositorBacklog::Connection> CompositorBacklog::connections() const {
    std::vector<Connection> connections;
    if (socketName_.empty()) return connections;
    // The listening socket bears the same name as the connections accepted from it; the state
    // check keeps it out.
    for (const Listed& socket : list())
        if (socket.name == socketName_ && socket.state == connectedState)
            connections.push_back({socket.id, socket.unread, socket.capacity});
    return connections;
}

std::vector<CompositorBacklog::Listed> CompositorBacklog::list() {
    std::vector<Listed> listed;
    const DiagnosticsSocket diagnostics;
    if (diagnostics.fd() < 0) return listed;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message{};
    // The 16-byte header needs no padding before the request, so the size of the struct is the
    // length of the message.
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_UNIX;
    // All state bits are set, so the kernel filters none out; connections() does that itself.
    message.request.udiag_states = ~0u;
    // Each flag asks for one attribute parsed below; without it the matching fields of the entry
    // keep their empty values.
    message.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_PEER | UDIAG_SHOW_MEMINFO;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diagnostics.fd(), &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) < 0)
        return listed;

    alignas(nlmsghdr) std::array<char, 32768> buffer;
    // A dump may span several datagrams, each holding several messages; only NLMSG_DONE marks it
    // as complete.
    while (true) {
        const ssize_t received = ::recv(diagnostics.fd(), buffer.data(), buffer.size(), 0);
        // A timeout or error drops what was gathered, so callers do not take half a dump for the
        // whole.
        if (received <= 0) return {};
        auto length = static_cast<unsigned int>(received);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE) return listed;
            if (header->nlmsg_type == NLMSG_ERROR) return {};
            const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
            Listed entry{.id = socket->udiag_ino,
                         .peer = 0,
                         .state = socket->udiag_state,
                         .name = {},
                         .unread = 0,
                         .capacity = 0};
            // What remains after the netlink header and the fixed part is attributes: a message of
            // 100 bytes less 16 and 16 leaves 68.
            auto attributesLength = static_cast<unsigned int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
            for (auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(socket) + 1);
                 RTA_OK(attribute, attributesLength); attribute = RTA_NEXT(attribute, attributesLength)) {
                const char* payload = static_cast<const char*>(RTA_DATA(attribute));
                const std::size_t size = RTA_PAYLOAD(attribute);
                // Copied by length, since an abstract socket's name begins with a zero byte, where
                // a C string would end.
                if (attribute->rta_type == UNIX_DIAG_NAME) entry.name.assign(payload, size);
                if (attribute->rta_type == UNIX_DIAG_PEER && size >= sizeof(std::uint32_t)) {
                    std::uint32_t peer = 0;
                    std::memcpy(&peer, payload, sizeof peer);
                    entry.peer = peer;
                }
                if (attribute->rta_type == UNIX_DIAG_MEMINFO && size >= SK_MEMINFO_VARS * sizeof(std::uint32_t)) {
                    std::array<std::uint32_t, SK_MEMINFO_VARS> memory{};
                    std::memcpy(memory.data(), payload, sizeof memory);
                    // Sent data stays charged to the sending socket until the receiver reads it,
                    // so the compositor's write allocation shows what its client has yet to read.
                    entry.unread = memory[SK_MEMINFO_WMEM_ALLOC];
                    entry.capacity = memory[SK_MEMINFO_SNDBUF];
                }
            }
            listed.push_back(std::move(entry));
        }
    }
}

}  // namespace corvane
