#include "host/platform/keyboard/X11BorrowedKeys.h"

#include "host/platform/keyboard/BorrowedKeysAtCrash.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace corvane {

namespace {

constexpr char recordName[] = "_CORVANE_BORROWED_KEYCODES";
// Four values a borrowing; no host borrows more key codes than a keyboard has.
constexpr int recordValues = 4;
constexpr std::uint32_t recordLimit = recordValues * 256;

template <class Reply>
using OwnedReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
OwnedReply<Reply> owned(Reply* reply) {
    return OwnedReply<Reply>(reply, &std::free);
}

}  // namespace

// Holds every other client off while the record and the mapping change together.
class X11BorrowedKeys::ServerGrab {
public:
    explicit ServerGrab(xcb_connection_t* xcb) : xcb_(xcb) { xcb_grab_server(xcb_); }
    ~ServerGrab() {
        xcb_ungrab_server(xcb_);
        xcb_flush(xcb_);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    xcb_connection_t* xcb_;
};

X11BorrowedKeys::X11BorrowedKeys(xcb_connection_t* xcb) : xcb_(xcb) {
    const xcb_setup_t* setup = xcb_get_setup(xcb_);
    root_ = xcb_setup_roots_iterator(setup).data->root;
    borrower_ = xcb_generate_id(xcb_);
    xcb_create_window(xcb_, XCB_COPY_FROM_PARENT, borrower_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const auto atom = owned(xcb_intern_atom_reply(
        xcb_, xcb_intern_atom(xcb_, 0, static_cast<std::uint16_t>(std::strlen(recordName)), recordName), nullptr));
    if (atom) recordAtom_ = atom->atom;
    mark_ = std::random_device()();
    xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, borrower_, recordAtom_, XCB_ATOM_CARDINAL, 32, 1, &mark_);
    const auto mapping =
        owned(xcb_get_keyboard_mapping_reply(xcb_, xcb_get_keyboard_mapping(xcb_, setup->min_keycode, 1), nullptr));
    if (mapping) symsPerKey_ = mapping->keysyms_per_keycode;
}

X11BorrowedKeys::~X11BorrowedKeys() {
    giveBack();
    xcb_destroy_window(xcb_, borrower_);
    // Answered only once the server has handled every request before it. A connection that
    // closes with events unread is reset, and the server may drop what it has not read yet.
    std::free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr));
}

void X11BorrowedKeys::reclaimOrphans() {
    if (recordAtom_ == XCB_ATOM_NONE) return;
    const ServerGrab grab(xcb_);
    std::vector<Record> records = readRecord();
    const std::size_t before = records.size();
    std::erase_if(records, [&](const Record& record) {
        if (isAlive(record)) return false;
        if (carries(record.key, record.keysym)) map(record.key, 0);
        return true;
    });
    if (records.size() != before) writeRecord(records);
}

void X11BorrowedKeys::borrow(xcb_keycode_t key, std::uint32_t keysym) {
    // Known to the crash handler before it is mapped, so a crash meanwhile gives it back too.
    // Not while the server is grabbed: the first borrowing connects to it once more.
    auto& atCrash = BorrowedKeysAtCrash::instance();
    atCrash.borrowed(key, symsPerKey_);
    const ServerGrab grab(xcb_);
    std::vector<Record> records = readRecord();
    // The record's answer tells that the grab holds: a crash handler that starts giving the key
    // codes back from now on waits for the grab to end, so this mapping comes before its own.
    if (atCrash.crashing()) return;
    std::erase_if(records, [key](const Record& record) { return record.key == key; });
    records.push_back({borrower_, mark_, key, keysym});
    writeRecord(records);
    map(key, keysym);
}

void X11BorrowedKeys::giveBack() {
    const ServerGrab grab(xcb_);
    std::vector<Record> records = readRecord();
    const std::size_t before = records.size();
    std::erase_if(records, [&](const Record& record) {
        if (record.borrower != borrower_ || record.mark != mark_) return false;
        if (carries(record.key, record.keysym)) map(record.key, 0);
        BorrowedKeysAtCrash::instance().givenBack(record.key);
        return true;
    });
    if (records.size() != before) writeRecord(records);
}

std::vector<X11BorrowedKeys::Record> X11BorrowedKeys::readRecord() {
    std::vector<Record> records;
    if (recordAtom_ == XCB_ATOM_NONE) return records;
    const auto reply = owned(xcb_get_property_reply(
        xcb_, xcb_get_property(xcb_, 0, root_, recordAtom_, XCB_ATOM_CARDINAL, 0, recordLimit), nullptr));
    if (!reply || reply->format != 32) return records;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int index = 0; index + recordValues <= count; index += recordValues)
        records.push_back(
            {values[index], values[index + 1], static_cast<xcb_keycode_t>(values[index + 2]), values[index + 3]});
    return records;
}

void X11BorrowedKeys::writeRecord(const std::vector<Record>& records) {
    if (recordAtom_ == XCB_ATOM_NONE) return;
    if (records.empty()) {
        xcb_delete_property(xcb_, root_, recordAtom_);
        return;
    }
    std::vector<std::uint32_t> values;
    for (const Record& record : records)
        values.insert(values.end(), {record.borrower, record.mark, record.key, record.keysym});
    xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, root_, recordAtom_, XCB_ATOM_CARDINAL, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

bool X11BorrowedKeys::isAlive(const Record& record) {
    xcb_generic_error_t* error = nullptr;
    const auto reply = owned(xcb_get_property_reply(
        xcb_, xcb_get_property(xcb_, 0, record.borrower, recordAtom_, XCB_ATOM_CARDINAL, 0, 1), &error));
    std::free(error);
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4 &&
           *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) == record.mark;
}

bool X11BorrowedKeys::carries(xcb_keycode_t key, std::uint32_t keysym) {
    const auto reply = owned(xcb_get_keyboard_mapping_reply(xcb_, xcb_get_keyboard_mapping(xcb_, key, 1), nullptr));
    if (!reply || reply->keysyms_per_keycode == 0) return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    // Levels past those we mapped may have stayed without a symbol.
    return syms[0] == keysym && std::all_of(syms, syms + reply->keysyms_per_keycode,
                                            [keysym](xcb_keysym_t sym) { return sym == keysym || sym == 0; });
}

void X11BorrowedKeys::map(xcb_keycode_t key, std::uint32_t keysym) {
    if (symsPerKey_ == 0) return;
    const std::vector<xcb_keysym_t> syms(symsPerKey_, keysym);
    xcb_change_keyboard_mapping(xcb_, 1, key, symsPerKey_, syms.data());
}

}  // namespace corvane
