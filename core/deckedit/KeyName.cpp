/*
 * Stores a name either inside the object or in an owned heap array, with the last byte telling
 * which. Construction picks the form, view() reads it back, and moves hand the array over so that
 * one object frees it.
 */
#include "core/deckedit/KeyName.h"

#include <cstring>
#include <utility>

namespace corvane {

namespace {

struct HeapName {
    char* data;
    std::uint32_t size;
};

}  // namespace

KeyName::KeyName(std::string_view name) {
    if (name.size() <= inlineCapacity) {
        // An empty view may point nowhere, and memcpy must not be given a null source.
        if (!name.empty()) std::memcpy(bytes_, name.data(), name.size());
        // A fifteen-byte name fills bytes 0 to 14 and leaves 15 here, which cannot be mistaken for
        // `onHeap`.
        setInlineSize(name.size());
        return;
    }
    HeapName heap{new char[name.size()], static_cast<std::uint32_t>(name.size())};
    std::memcpy(heap.data, name.data(), name.size());
    std::memcpy(bytes_, &heap, sizeof heap);
    // Written after the copy, because the struct's tail padding can cover this byte.
    bytes_[inlineCapacity] = static_cast<char>(onHeap);
}

KeyName::KeyName(KeyName&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    // Without this both destructors would delete the same array.
    other.setInlineSize(0);
}

KeyName& KeyName::operator=(const KeyName& other) {
    // The copy is made first, so a failed allocation leaves the old name intact.
    if (this != &other) *this = KeyName(other);
    return *this;
}

KeyName& KeyName::operator=(KeyName&& other) noexcept {
    if (this == &other) return *this;
    release();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.setInlineSize(0);
    return *this;
}

std::string_view KeyName::view() const {
    // An inline view points into this object, so moving, assigning or destroying it invalidates
    // the view.
    if (!isOnHeap()) return {bytes_, static_cast<std::size_t>(static_cast<unsigned char>(bytes_[inlineCapacity]))};
    HeapName heap{};
    std::memcpy(&heap, bytes_, sizeof heap);
    return {heap.data, heap.size};
}

void KeyName::release() noexcept {
    if (!isOnHeap()) return;
    HeapName heap{};
    std::memcpy(&heap, bytes_, sizeof heap);
    delete[] heap.data;
    setInlineSize(0);
}

}  // namespace corvane
