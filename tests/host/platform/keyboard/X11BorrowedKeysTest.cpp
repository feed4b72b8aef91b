// Key codes borrowed on the X display go back to no symbol after their borrower was killed at
// any moment of a borrowing: the next borrower takes back whatever the dead one left mapped.

#include "host/platform/keyboard/X11BorrowedKeys.h"

#include "tests/host/support/EventLoop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <QtCore/QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

// A connection to the test display through a relay that passes the client's requests on whole,
// one by one, and once told ends the connection after so many more, once the server handled
// them: to the server the client is gone as after a kill, between two of its requests.
class CuttableXConnection {
public:
    CuttableXConnection() : server_(connectToDisplay()), watch_(xcb_connect(nullptr, nullptr)) {
        int pair[2] = {-1, -1};
        if (server_ < 0 || xcb_connection_has_error(watch_) ||
            ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return;
        watchForMarks();
        client_ = pair[1];
        relay_ = std::thread([this] { relay(); });
        xcb_ = xcb_connect_to_fd(pair[0], nullptr);
    }
    ~CuttableXConnection() {
        cutNow();
        if (xcb_) xcb_disconnect(xcb_);
        if (server_ >= 0) ::close(server_);
        if (client_ >= 0) ::close(client_);
        if (mark_ != XCB_ATOM_NONE) {
            xcb_delete_property(watch_, root(), mark_);
            std::free(xcb_get_input_focus_reply(watch_, xcb_get_input_focus(watch_), nullptr));
        }
        xcb_disconnect(watch_);
    }
    CuttableXConnection(const CuttableXConnection&) = delete;
    CuttableXConnection& operator=(const CuttableXConnection&) = delete;

    bool connected() const { return xcb_ && !xcb_connection_has_error(xcb_); }
    xcb_connection_t* xcb() const { return xcb_; }

    // Counted from now: every request sent before has been answered.
    void cutAfter(int requests) {
        std::free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr));
        remaining_ = requests;
    }
    void cutNow() {
        {
            // Not while the server is still to handle the relay's mark: it would never be seen.
            const std::lock_guard<std::mutex> markSeen(catchingUp_);
            if (server_ >= 0) ::shutdown(server_, SHUT_RDWR);
        }
        if (relay_.joinable()) relay_.join();
    }
    bool wasCut() const { return cut_; }

private:
    static constexpr char markName[] = "_CORVANE_TEST_RELAY_MARK";

    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(watch_)).data->root; }

    void watchForMarks() {
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(watch_, xcb_intern_atom(watch_, 0, sizeof markName - 1, markName), nullptr);
        if (atom) mark_ = atom->atom;
        std::free(atom);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(watch_, root(), XCB_CW_EVENT_MASK, &events);
        std::free(xcb_get_input_focus_reply(watch_, xcb_get_input_focus(watch_), nullptr));
    }

    // Once the server handled all that was passed on: a request of the relay's own after them
    // marks the root window, and the watching connection waits for the notice of the mark.
    void letTheServerCatchUp() {
        std::array<std::uint8_t, 28> request{};
        const auto put = [&](std::size_t at, auto value) { std::memcpy(request.data() + at, &value, sizeof value); };
        request[0] = XCB_CHANGE_PROPERTY;
        request[1] = XCB_PROP_MODE_REPLACE;
        put(2, std::uint16_t{request.size() / 4});
        put(4, root());
        put(8, mark_);
        put(12, std::uint32_t{XCB_ATOM_CARDINAL});
        request[16] = 32;
        put(20, std::uint32_t{1});
        put(24, std::uint32_t{1});
        if (!writeAll(server_, reinterpret_cast<const char*>(request.data()), request.size())) return;
        while (xcb_generic_event_t* event = xcb_wait_for_event(watch_)) {
            const auto* notice = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            const bool marked = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notice->atom == mark_ &&
                                notice->state == XCB_PROPERTY_NEW_VALUE;
            std::free(event);
            if (marked) return;
        }
    }

    static int connectToDisplay() {
        const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
        if (display.empty() || display.front() != ':') return -1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + display.substr(1, display.find('.') - 1);
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        return -1;
    }

    // The size of the client's next message when `pending` holds it whole: the connection's
    // setup first, then requests (a big request gives its length after the header).
    std::size_t nextMessageSize(const std::string& pending) const {
        const auto number = [&](std::size_t at, std::size_t size) {
            std::uint32_t value = 0;
            for (std::size_t index = 0; index < size; ++index) {
                const auto byte = static_cast<std::uint8_t>(pending[at + index]);
                value |= std::uint32_t{byte} << (8 * (littleEndian_ ? index : size - 1 - index));
            }
            return value;
        };
        const auto padded = [](std::uint32_t size) { return (size + 3) / 4 * 4; };
        std::size_t size = 0;
        if (!setUp_) {
            if (pending.size() < 12) return 0;
            size = 12 + padded(number(6, 2)) + padded(number(8, 2));
        } else {
            if (pending.size() < 4) return 0;
            size = std::size_t{number(2, 2)} * 4;
            if (size == 0) {
                if (pending.size() < 8) return 0;
                size = std::size_t{number(4, 4)} * 4;
            }
        }
        return pending.size() >= size ? size : 0;
    }

    static bool writeAll(int fd, const char* data, std::size_t size) {
        while (size > 0) {
            // Either end may be gone; that ends the relay, never the test (SIGPIPE).
            const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
            if (written <= 0) return false;
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    void relay() {
        std::string pending;
        pollfd ends[2] = {{client_, POLLIN, 0}, {server_, POLLIN, 0}};
        char buffer[65536];
        bool open = true;
        while (open && ::poll(ends, 2, -1) > 0) {
            if (ends[1].revents) {
                const ssize_t got = ::read(server_, buffer, sizeof buffer);
                open = got > 0 && writeAll(client_, buffer, static_cast<std::size_t>(got));
            }
            if (open && ends[0].revents) {
                const ssize_t got = ::read(client_, buffer, sizeof buffer);
                open = got > 0;
                if (open) pending.append(buffer, static_cast<std::size_t>(got));
                if (!setUp_ && !pending.empty()) littleEndian_ = pending.front() == 'l';
                for (std::size_t size; open && (size = nextMessageSize(pending)) > 0; pending.erase(0, size)) {
                    open = writeAll(server_, pending.data(), size);
                    if (!setUp_) setUp_ = true;
                    else if (remaining_ > 0 && --remaining_ == 0) {
                        const std::lock_guard<std::mutex> markSeen(catchingUp_);
                        letTheServerCatchUp();
                        open = false;
                        cut_ = true;
                    }
                }
            }
        }
        ::shutdown(server_, SHUT_RDWR);
        // Its reads end; its writes still land, so no write of its raises SIGPIPE.
        ::shutdown(client_, SHUT_WR);
    }

    int server_ = -1;
    int client_ = -1;
    xcb_connection_t* xcb_ = nullptr;
    // The relay's own connection, which sees the marks.
    xcb_connection_t* watch_ = nullptr;
    xcb_atom_t mark_ = XCB_ATOM_NONE;
    std::thread relay_;
    bool setUp_ = false;
    bool littleEndian_ = true;
    std::atomic<int> remaining_ = -1;
    std::atomic<bool> cut_ = false;
    std::mutex catchingUp_;
};

// The symbols the key carries on any of its levels, each once.
std::vector<xcb_keysym_t> symbolsOf(xcb_connection_t* xcb, xcb_keycode_t key) {
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(xcb, xcb_get_keyboard_mapping(xcb, key, 1), nullptr);
    if (!reply) return {};
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    std::vector<xcb_keysym_t> symbols(syms, syms + reply->keysyms_per_keycode);
    std::free(reply);
    std::erase(symbols, xcb_keysym_t{0});
    std::ranges::sort(symbols);
    symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
    return symbols;
}

std::vector<xcb_keycode_t> keyCodesWithoutSymbols(xcb_connection_t* xcb) {
    const xcb_setup_t* setup = xcb_get_setup(xcb);
    std::vector<xcb_keycode_t> empty;
    for (int key = setup->min_keycode; key <= setup->max_keycode; ++key)
        if (symbolsOf(xcb, static_cast<xcb_keycode_t>(key)).empty()) empty.push_back(static_cast<xcb_keycode_t>(key));
    return empty;
}

// The borrowers the record on the root window names (the first of each four values).
std::vector<xcb_window_t> recordedBorrowers(xcb_connection_t* xcb) {
    const char name[] = "_CORVANE_BORROWED_KEYCODES";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, sizeof name - 1, name), nullptr);
    if (!atom) return {};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data->root;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 1024), nullptr);
    std::free(atom);
    std::vector<xcb_window_t> borrowers;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        for (int index = 0; index + 4 <= xcb_get_property_value_length(reply) / 4; index += 4)
            borrowers.push_back(values[index]);
    }
    std::free(reply);
    return borrowers;
}

bool windowExists(xcb_connection_t* xcb, xcb_window_t window) {
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), &error));
    std::free(error);
    return error == nullptr;
}

// A borrower that maps three spare key codes, then maps them anew and borrows a fourth, is cut
// off after each number of requests of that second borrowing in turn (and once after all of
// them), with XKB and with the core mapping alone. After each, the next borrower leaves none of
// the four with a symbol and none on record.
TEST(X11BorrowedKeysTest, ABorrowerCutOffAtAnyRequestLeavesTheNextNoKeyCodeMapped) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEST_DESKTOP"))
        GTEST_SKIP() << "needs the test services (scripts/with-test-services)";
    xcb_connection_t* observer = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(observer));
    const std::vector<xcb_keycode_t> spare = keyCodesWithoutSymbols(observer);
    ASSERT_GE(spare.size(), 4u);
    const std::vector<xcb_keycode_t> keys = {spare[0], spare[1], spare[2], spare.back()};
    // Letters of Latin Extended-A, which the test display's layout lacks.
    const auto letter = [](int index) { return std::uint32_t{0x1000100} + static_cast<std::uint32_t>(index); };
    const std::vector<std::pair<xcb_keycode_t, std::uint32_t>> first = {
        {keys[0], letter(0)}, {keys[1], letter(1)}, {keys[2], letter(2)}};
    const std::vector<std::pair<xcb_keycode_t, std::uint32_t>> second = {
        {keys[0], letter(3)}, {keys[1], letter(4)}, {keys[2], letter(5)}, {keys[3], letter(6)}};

    for (const bool withXkb : {true, false}) {
        SCOPED_TRACE(withXkb ? "with XKB" : "core mapping");
        bool borrowingEnded = false;
        for (int requests = 1; !borrowingEnded; ++requests) {
            SCOPED_TRACE(requests);
            ASSERT_LT(requests, 64);
            {
                CuttableXConnection connection;
                ASSERT_TRUE(connection.connected());
                if (withXkb) {
                    ASSERT_TRUE(xkb_x11_setup_xkb_extension(
                        connection.xcb(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr));
                }
                X11BorrowedKeys borrower(connection.xcb());
                borrower.borrow(first);
                ASSERT_EQ(symbolsOf(observer, keys[0]), std::vector<xcb_keysym_t>(1, letter(0)));
                connection.cutAfter(requests);
                borrower.borrow(second);
                borrowingEnded = !connection.wasCut();
                connection.cutNow();
            }
            // The server ends the connection in its own time.
            ASSERT_TRUE(host_test::waitUntil(
                [&] {
                    return std::ranges::none_of(recordedBorrowers(observer),
                                                [&](xcb_window_t window) { return windowExists(observer, window); });
                },
                host_test::desktopWaitBound));
            X11BorrowedKeys next(observer);
            next.reclaimOrphans();
            for (const xcb_keycode_t key : keys)
                EXPECT_EQ(symbolsOf(observer, key), std::vector<xcb_keysym_t>()) << "key code " << int{key};
            EXPECT_EQ(recordedBorrowers(observer), std::vector<xcb_window_t>());
        }
    }
    xcb_disconnect(observer);
}

}  // namespace
}  // namespace corvane
