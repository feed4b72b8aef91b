#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace corvane {

// The key codes this process borrows on the X display to type characters the layout lacks:
// key codes without symbols, mapped to the character for the moment.
//
// They are on record on the root window (_CORVANE_BORROWED_KEYCODES: the borrower, the key
// code and the symbol). The borrower is a window of ours, which the X server deletes when our
// connection ends however it ends, with a random mark of ours on it: the server gives a later
// client the same window ids, but not the mark. So a host that was killed, or crashed before it
// could give its key codes back, leaves a record that the next one recognises: key codes whose
// borrower is gone and that still carry a symbol recorded for them go back to no symbol (while
// a key code is mapped anew, the record holds its former symbol too).
// Every change of the record and the mapping happens with the server grabbed. A crash gives
// the key codes back too (BorrowedKeysAtCrash). Requests are made on the given connection,
// from the thread that uses it.
class X11BorrowedKeys {
public:
    explicit X11BorrowedKeys(xcb_connection_t* xcb);
    // Gives back what is still ours.
    ~X11BorrowedKeys();
    X11BorrowedKeys(const X11BorrowedKeys&) = delete;
    X11BorrowedKeys& operator=(const X11BorrowedKeys&) = delete;

    // Gives back the key codes that borrowers which are gone left mapped.
    void reclaimOrphans();
    // Maps each key to its symbol and records them as ours, all at once: one keyboard-mapping
    // change, which every client of the display reads (a window manager grabs its key bindings
    // anew for each), through XKB over the keys from the first to the last, the others written
    // back as they are; without XKB, a change for each run of neighbouring keys.
    void borrow(const std::vector<std::pair<xcb_keycode_t, std::uint32_t>>& keys);
    // Gives back the key codes that are ours and still carry what we mapped.
    void giveBack();

private:
    struct Record {
        xcb_window_t borrower = XCB_NONE;
        std::uint32_t mark = 0;
        xcb_keycode_t key = 0;
        std::uint32_t keysym = 0;
    };
    class ServerGrab;

    std::vector<Record> readRecord();
    void writeRecord(const std::vector<Record>& records);
    // Whether the borrower's window is still there with its mark.
    bool isAlive(const Record& record);
    // Whether the key carries the symbol as we map it: on every level it has.
    bool carries(xcb_keycode_t key, std::uint32_t keysym);
    void map(xcb_keycode_t key, std::uint32_t keysym);
    // Maps neighbouring keys from `first` on in one request.
    void mapRun(xcb_keycode_t first, const std::vector<std::uint32_t>& keysyms);
    // Maps the keys (sorted) in one XKB request; false when the server did not take it.
    bool mapAtOnce(const std::vector<std::pair<xcb_keycode_t, std::uint32_t>>& sorted);

    xcb_connection_t* xcb_;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t borrower_ = XCB_NONE;
    std::uint32_t mark_ = 0;
    xcb_atom_t recordAtom_ = XCB_ATOM_NONE;
    std::uint8_t symsPerKey_ = 0;
};

}  // namespace corvane
