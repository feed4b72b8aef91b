#include "host/platform/keyboard/BorrowedKeysAtCrash.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace corvane {

namespace {

constexpr std::array fatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// What each fatal signal did before; restored and raised again once the keys are back.
std::array<struct sigaction, fatalSignals.size()> previousActions{};

// X requests in the connection's byte order, which is the machine's: xcb chooses it.
constexpr std::uint8_t changeKeyboardMapping = 100;
constexpr std::uint8_t getInputFocus = 43;
constexpr std::uint8_t replyType = 1;
constexpr int answerMilliseconds = 1000;

void writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0) return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

// Until the server's reply to the last request (or an error, or the time) has come.
void awaitReply(int fd) {
    std::uint8_t packet[32];
    std::size_t filled = 0;
    pollfd readable{fd, POLLIN, 0};
    while (::poll(&readable, 1, answerMilliseconds) > 0) {
        const ssize_t count = ::read(fd, packet + filled, sizeof packet - filled);
        if (count <= 0) return;
        filled += static_cast<std::size_t>(count);
        if (filled < sizeof packet) continue;
        if (packet[0] == replyType) return;
        filled = 0;
    }
}

}  // namespace

BorrowedKeysAtCrash& BorrowedKeysAtCrash::instance() {
    static BorrowedKeysAtCrash keys;
    return keys;
}

BorrowedKeysAtCrash::~BorrowedKeysAtCrash() {
    if (!xcb_) return;
    for (std::size_t index = 0; index < fatalSignals.size(); ++index)
        ::sigaction(fatalSignals[index], &previousActions[index], nullptr);
    connection_ = -1;
    xcb_disconnect(xcb_);
}

void BorrowedKeysAtCrash::borrowed(std::uint8_t key, std::uint8_t symsPerKey) {
    symsPerKey_ = symsPerKey;
    borrowed_[key] = true;
    if (!prepared_.exchange(true)) prepare();
}

void BorrowedKeysAtCrash::givenBack(std::uint8_t key) { borrowed_[key] = false; }

void BorrowedKeysAtCrash::prepare() {
    // A connection of its own, never used by xcb again: the handler writes on its socket.
    xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return;
    }
    xcb_ = xcb;
    connection_ = xcb_get_file_descriptor(xcb);
    struct sigaction action {};
    action.sa_sigaction = &BorrowedKeysAtCrash::handle;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (std::size_t index = 0; index < fatalSignals.size(); ++index)
        ::sigaction(fatalSignals[index], &action, &previousActions[index]);
}

void BorrowedKeysAtCrash::handle(int number, siginfo_t*, void*) {
    instance().crashing_ = true;
    instance().giveBackAll();
    for (std::size_t index = 0; index < fatalSignals.size(); ++index)
        if (fatalSignals[index] == number) ::sigaction(number, &previousActions[index], nullptr);
    // Delivered as the handler returns, to what handled it before.
    ::raise(number);
}

void BorrowedKeysAtCrash::giveBackAll() const {
    const int fd = connection_;
    const std::uint8_t symsPerKey = symsPerKey_;
    if (fd < 0 || symsPerKey == 0) return;
    // ChangeKeyboardMapping of one key code, every symbol NoSymbol (zero).
    std::uint8_t request[8 + 4 * 255] = {};
    const std::size_t size = 8 + 4 * std::size_t{symsPerKey};
    const std::uint16_t length = static_cast<std::uint16_t>(size / 4);
    request[0] = changeKeyboardMapping;
    request[1] = 1;
    std::memcpy(request + 2, &length, sizeof length);
    request[5] = symsPerKey;
    bool sent = false;
    for (std::size_t key = 0; key < borrowed_.size(); ++key) {
        if (!borrowed_[key]) continue;
        request[4] = static_cast<std::uint8_t>(key);
        writeAll(fd, request, size);
        sent = true;
    }
    if (!sent) return;
    const std::uint16_t focusLength = 1;
    std::uint8_t focus[4] = {getInputFocus, 0, 0, 0};
    std::memcpy(focus + 2, &focusLength, sizeof focusLength);
    writeAll(fd, focus, sizeof focus);
    awaitReply(fd);
}

}  // namespace corvane
