#include "host/platform/keyboard/X11BorrowedKeys.h"

#include "host/platform/keyboard/BorrowedKeysAtCrash.h"

// xcb's XKB header names a member `explicit`, a keyword of C++.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit xcbExplicit
#include <xcb/xkb.h>
#undef explicit
#ifdef __clang__
#pragma clang diagnostic pop
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace corvane {

namespace {

constexpr char recordName[] = "_CORVANE_BORROWED_KEYCODES";
// Four values a borrowing; no host borrows more key codes than a keyboard has, and while it
// maps them anew the record names each twice.
constexpr int recordValues = 4;
constexpr std::uint32_t recordLimit = recordValues * 256 * 2;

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

void X11BorrowedKeys::borrow(const std::vector<std::pair<xcb_keycode_t, std::uint32_t>>& keys) {
    if (keys.empty()) return;
    // Known to the crash handler before they are mapped, so a crash meanwhile gives them back
    // too. Not while the server is grabbed: the first borrowing connects to it once more.
    auto& atCrash = BorrowedKeysAtCrash::instance();
    for (const auto& [key, keysym] : keys) atCrash.borrowed(key, symsPerKey_);
    const ServerGrab grab(xcb_);
    std::vector<Record> records = readRecord();
    // The record's answer tells that the grab holds: a crash handler that starts giving the key
    // codes back from now on waits for the grab to end, so this mapping comes before its own.
    if (atCrash.crashing()) return;
    // Until the mapping has gone out, the record names each key's former symbol beside its new
    // one: a borrower killed in between, whatever it managed to send, leaves every key on record
    // with the symbol it carries, and the next host takes it back.
    std::vector<Record> meanwhile = records;
    for (const auto& [key, keysym] : keys) {
        std::erase_if(records, [key](const Record& record) { return record.key == key; });
        records.push_back({borrower_, mark_, key, keysym});
        meanwhile.push_back(records.back());
    }
    writeRecord(meanwhile);
    std::vector<std::pair<xcb_keycode_t, std::uint32_t>> sorted = keys;
    std::ranges::sort(sorted);
    if (!mapAtOnce(sorted)) {
        for (std::size_t first = 0; first < sorted.size();) {
            std::size_t end = first + 1;
            while (end < sorted.size() && sorted[end].first == sorted[end - 1].first + 1) ++end;
            std::vector<std::uint32_t> keysyms;
            for (std::size_t index = first; index < end; ++index) keysyms.push_back(sorted[index].second);
            mapRun(sorted[first].first, keysyms);
            first = end;
        }
    }
    // After the mapping in the server's order, however much of what we sent it reads.
    writeRecord(records);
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

bool X11BorrowedKeys::mapAtOnce(const std::vector<std::pair<xcb_keycode_t, std::uint32_t>>& sorted) {
    const xcb_keycode_t first = sorted.front().first;
    const auto count = static_cast<std::uint8_t>(sorted.back().first - first + 1);
    // The keys in between as XKB has them, types and all: written back as they are, they keep
    // what a core keyboard mapping would lose (a fourth level, the types of several groups).
    const auto reply =
        owned(xcb_xkb_get_map_reply(xcb_,
                                    xcb_xkb_get_map(xcb_, XCB_XKB_ID_USE_CORE_KBD, 0, XCB_XKB_MAP_PART_KEY_SYMS, 0, 0,
                                                    first, count, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                                    nullptr));
    if (!reply || reply->nKeySyms != count || reply->firstKeySym != first) return false;
    const auto* read = static_cast<const std::uint8_t*>(xcb_xkb_get_map_map(reply.get()));
    const auto* end = reinterpret_cast<const std::uint8_t*>(reply.get()) + sizeof(xcb_xkb_get_map_reply_t) +
                      std::size_t{reply->length} * 4;
    std::vector<std::uint8_t> values;
    std::uint32_t totalSyms = 0;
    auto changed = sorted.begin();
    for (int index = 0; index < count; ++index) {
        xcb_xkb_key_sym_map_t map{};
        if (read + sizeof map > end) return false;
        std::memcpy(&map, read, sizeof map);
        const std::size_t symsSize = std::size_t{map.nSyms} * sizeof(xcb_keysym_t);
        if (read + sizeof map + symsSize > end) return false;
        const std::uint8_t* syms = read + sizeof map;
        read += sizeof map + symsSize;
        std::uint32_t keysym = 0;
        if (changed != sorted.end() && changed->first == first + index) {
            // One group of one level (ONE_LEVEL, the first of XKB's types): the symbol whatever
            // group is in effect.
            keysym = (changed++)->second;
            map = xcb_xkb_key_sym_map_t{.kt_index = {0, 0, 0, 0}, .groupInfo = 1, .width = 1, .nSyms = 1};
            syms = reinterpret_cast<const std::uint8_t*>(&keysym);
        }
        const auto* header = reinterpret_cast<const std::uint8_t*>(&map);
        values.insert(values.end(), header, header + sizeof map);
        values.insert(values.end(), syms, syms + std::size_t{map.nSyms} * sizeof(xcb_keysym_t));
        totalSyms += map.nSyms;
    }
    const xcb_setup_t* setup = xcb_get_setup(xcb_);
    xcb_generic_error_t* error = xcb_request_check(
        xcb_, xcb_xkb_set_map_checked(xcb_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_MAP_PART_KEY_SYMS,
                                      XCB_XKB_SET_MAP_FLAGS_RECOMPUTE_ACTIONS, setup->min_keycode, setup->max_keycode,
                                      0, 0, first, count, static_cast<std::uint16_t>(totalSyms), 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 0, 0, values.data()));
    std::free(error);
    return error == nullptr;
}

void X11BorrowedKeys::map(xcb_keycode_t key, std::uint32_t keysym) { mapRun(key, {keysym}); }

void X11BorrowedKeys::mapRun(xcb_keycode_t first, const std::vector<std::uint32_t>& keysyms) {
    if (symsPerKey_ == 0) return;
    std::vector<xcb_keysym_t> syms;
    for (const std::uint32_t keysym : keysyms) syms.insert(syms.end(), symsPerKey_, keysym);
    xcb_change_keyboard_mapping(xcb_, static_cast<std::uint8_t>(keysyms.size()), first, symsPerKey_, syms.data());
}

}  // namespace corvane
