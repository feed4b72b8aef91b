#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// The name of a key in the deck index, in sixteen bytes: a name of up to fifteen bytes (every
// key the deck knows) is kept inline, a longer one on the heap. The index holds one per key of
// every button; a std::string takes twice the room.
class KeyName {
public:
    KeyName() noexcept { setInlineSize(0); }
    KeyName(const char* name) : KeyName(std::string_view(name)) {}         // NOLINT(google-explicit-constructor)
    KeyName(const std::string& name) : KeyName(std::string_view(name)) {}  // NOLINT(google-explicit-constructor)
    explicit KeyName(std::string_view name);
    KeyName(const KeyName& other) : KeyName(other.view()) {}
    KeyName(KeyName&& other) noexcept;
    KeyName& operator=(const KeyName& other);
    KeyName& operator=(KeyName&& other) noexcept;
    ~KeyName() { release(); }

    std::string_view view() const;
    operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
    std::string str() const { return std::string(view()); }

    friend bool operator==(const KeyName& a, const KeyName& b) { return a.view() == b.view(); }
    friend bool operator==(const KeyName& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const KeyName& a, const std::string& b) { return a.view() == b; }
    friend bool operator==(const KeyName& a, const char* b) { return a.view() == b; }

private:
    static constexpr std::size_t inlineCapacity = 15;
    // In the last byte: the size of an inline name, or this for one on the heap.
    static constexpr unsigned char onHeap = 0xff;

    bool isOnHeap() const { return static_cast<unsigned char>(bytes_[inlineCapacity]) == onHeap; }
    void setInlineSize(std::size_t size) { bytes_[inlineCapacity] = static_cast<char>(size); }
    void release() noexcept;

    // Inline: the name's bytes and, last, its size. On the heap: a pointer to the bytes and
    // their count (32 bits: a deck is smaller than 4 GiB), and `onHeap` last.
    alignas(8) char bytes_[inlineCapacity + 1];
};

}  // namespace corvane
