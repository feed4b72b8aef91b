#pragma once

#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>

struct xcb_connection_t;

namespace corvane {

// Gives the key codes this process borrowed on the X display back when it crashes. A handler of
// the fatal signals (segmentation fault, bus error, illegal instruction, arithmetic error,
// abort) maps them to no symbol before the process goes on to die as it would have; it may only
// make system calls, so it writes the X requests itself on a connection kept for the purpose
// and waits (a moment at most) until the server has handled them. The handlers are installed,
// and the connection made, with the first key code borrowed; both go when the process exits.
// Thread-safe.
class BorrowedKeysAtCrash {
public:
    static BorrowedKeysAtCrash& instance();

    // `symsPerKey`: how many symbols the display maps to a key code.
    void borrowed(std::uint8_t key, std::uint8_t symsPerKey);
    void givenBack(std::uint8_t key);
    // Once a crash is giving the key codes back, no key code may be borrowed any more: other
    // threads run on while the handler does, and a key code mapped after it would stay borrowed.
    bool crashing() const { return crashing_; }

private:
    BorrowedKeysAtCrash() = default;
    ~BorrowedKeysAtCrash();
    void prepare();
    static void handle(int number, siginfo_t* info, void* context);
    void giveBackAll() const;

    xcb_connection_t* xcb_ = nullptr;
    std::atomic<int> connection_ = -1;
    std::atomic<std::uint8_t> symsPerKey_ = 0;
    std::array<std::atomic<bool>, 256> borrowed_{};
    std::atomic<bool> prepared_ = false;
    std::atomic<bool> crashing_ = false;
};

}  // namespace corvane
