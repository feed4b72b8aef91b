#pragma once

#include "core/codec/Record.h"

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace corvane {

// A list of values whose copies share the values: copying the list copies pointers, and a
// value is copied the first time it may change through a list that shares it. Every
// non-const access to an element counts as a change (the mutable iterators' too), so read
// through a const list to leave values shared; lists that share a value compare it by
// pointer.
//
// Non-const access to a shared element gives this list a copy of its own in its place: a
// reference obtained through const access before then keeps showing the shared value.
template <class T>
class CopyOnWriteList {
    using Slot = std::shared_ptr<T>;
    using Slots = std::vector<Slot>;

    // This list's own copy of the slot's value.
    static T& owned(Slot& slot) {
        if (slot.use_count() != 1) {
            slot = std::make_shared<T>(std::as_const(*slot));
        } else {
            // Another list's last reads of the value happen before this one's writes.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *slot;
    }

    template <bool Const>
    class Iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const T&, T&>;
        using pointer = std::conditional_t<Const, const T*, T*>;

        Iterator() = default;

        operator Iterator<true>() const requires(!Const) { return Iterator<true>(slot_); }

        reference operator*() const {
            if constexpr (Const) {
                return **slot_;
            } else {
                return owned(*slot_);
            }
        }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type offset) const { return *(*this + offset); }

        Iterator& operator++() {
            ++slot_;
            return *this;
        }
        Iterator operator++(int) { return Iterator(slot_++); }
        Iterator& operator--() {
            --slot_;
            return *this;
        }
        Iterator operator--(int) { return Iterator(slot_--); }
        Iterator& operator+=(difference_type offset) {
            slot_ += offset;
            return *this;
        }
        Iterator& operator-=(difference_type offset) {
            slot_ -= offset;
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type offset) { return it += offset; }
        friend Iterator operator+(difference_type offset, Iterator it) { return it += offset; }
        friend Iterator operator-(Iterator it, difference_type offset) { return it -= offset; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.slot_ - b.slot_; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.slot_ == b.slot_; }
        friend std::strong_ordering operator<=>(const Iterator& a, const Iterator& b) { return a.slot_ <=> b.slot_; }

    private:
        friend class CopyOnWriteList;
        using SlotIterator = std::conditional_t<Const, typename Slots::const_iterator, typename Slots::iterator>;

        explicit Iterator(SlotIterator slot) : slot_(slot) {}

        SlotIterator slot_{};
    };

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    CopyOnWriteList() = default;
    CopyOnWriteList(std::initializer_list<T> values) : CopyOnWriteList(values.begin(), values.end()) {}
    CopyOnWriteList(std::vector<T> values) {
        slots_.reserve(values.size());
        for (T& value : values) slots_.push_back(std::make_shared<T>(std::move(value)));
    }
    template <std::input_iterator Input>
    CopyOnWriteList(Input first, Input last) {
        for (; first != last; ++first) slots_.push_back(std::make_shared<T>(*first));
    }

    // A copy of every value, in order.
    std::vector<T> toVector() const { return {begin(), end()}; }

    size_type size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    void reserve(size_type count) { slots_.reserve(count); }
    void clear() { slots_.clear(); }

    const T& operator[](size_type index) const { return *slots_[index]; }
    T& operator[](size_type index) { return owned(slots_[index]); }
    const T& at(size_type index) const { return *slots_.at(index); }
    T& at(size_type index) { return owned(slots_.at(index)); }
    const T& front() const { return *slots_.front(); }
    T& front() { return owned(slots_.front()); }
    const T& back() const { return *slots_.back(); }
    T& back() { return owned(slots_.back()); }

    const_iterator begin() const { return const_iterator(slots_.begin()); }
    const_iterator end() const { return const_iterator(slots_.end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return iterator(slots_.begin()); }
    iterator end() { return iterator(slots_.end()); }

    void push_back(T value) { slots_.push_back(std::make_shared<T>(std::move(value))); }
    template <class... Arguments>
    T& emplace_back(Arguments&&... arguments) {
        return *slots_.emplace_back(std::make_shared<T>(std::forward<Arguments>(arguments)...));
    }
    void pop_back() { slots_.pop_back(); }
    iterator insert(const_iterator position, T value) {
        return iterator(slots_.insert(position.slot_, std::make_shared<T>(std::move(value))));
    }
    template <std::input_iterator Input>
    iterator insert(const_iterator position, Input first, Input last) {
        Slots inserted;
        for (; first != last; ++first) inserted.push_back(std::make_shared<T>(*first));
        return iterator(slots_.insert(position.slot_, std::make_move_iterator(inserted.begin()),
                                      std::make_move_iterator(inserted.end())));
    }
    iterator erase(const_iterator position) { return iterator(slots_.erase(position.slot_)); }
    iterator erase(const_iterator first, const_iterator last) {
        return iterator(slots_.erase(first.slot_, last.slot_));
    }

    // Puts the element at `index` of `other` at `position`, shared with `other`.
    iterator insertShared(const_iterator position, const CopyOnWriteList& other, size_type index) {
        return iterator(slots_.insert(position.slot_, other.slots_[index]));
    }

    // Refers to the element at `index` without keeping its value alive, so that isWatched
    // can tell later whether a list holds that very element.
    std::weak_ptr<const T> watch(size_type index) const { return slots_[index]; }
    // Whether the element at `index` is the one `watched` referred to when it was taken; reads
    // no element.
    bool isWatched(size_type index, const std::weak_ptr<const T>& watched) const {
        const Slot& slot = slots_[index];
        return !slot.owner_before(watched) && !watched.owner_before(slot);
    }

    // Whether this list holds at `index` the very element `other` holds there (shared, not an
    // equal copy); reads no element.
    bool sharesElement(size_type index, const CopyOnWriteList& other) const {
        return slots_[index] == other.slots_[index];
    }

    // Appends the elements of `other`, sharing them with the lists that share them there.
    void append(CopyOnWriteList other) {
        slots_.insert(slots_.end(), std::make_move_iterator(other.slots_.begin()),
                      std::make_move_iterator(other.slots_.end()));
    }

    // Puts `value` in place of the element at `index` without copying the element replaced.
    void replace(size_type index, T value) { slots_[index] = std::make_shared<T>(std::move(value)); }

    // Removes the elements the predicate (given each as const) holds for; returns how many.
    template <class Predicate>
    friend size_type erase_if(CopyOnWriteList& list, Predicate predicate) {
        return std::erase_if(list.slots_, [&](const Slot& slot) { return predicate(std::as_const(*slot)); });
    }

    bool operator==(const CopyOnWriteList& other) const {
        return std::ranges::equal(slots_, other.slots_,
                                  [](const Slot& a, const Slot& b) { return a == b || *a == *b; });
    }

private:
    Slots slots_;
};

template <class V>
struct codec::ValueCoder<CopyOnWriteList<V>> {
    // Each value is decoded straight into its own slot: decoding into a vector first would
    // move every value once more, through a buffer as large as the list.
    template <class Source>
    static CopyOnWriteList<V> decode(const Source& source, DecodeContext& context) {
        source.requireSequence(context);
        const std::size_t count = source.count();
        CopyOnWriteList<V> values;
        values.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            DecodeContext::Step step(context, index);
            values.emplace_back(ValueCoder<V>::decode(source.element(index), context));
        }
        return values;
    }

    static JSONValue encode(const CopyOnWriteList<V>& values) {
        JSONArray out;
        out.reserve(values.size());
        for (const V& value : values) out.push_back(ValueCoder<V>::encode(value));
        return JSONValue(std::move(out));
    }
};

}  // namespace corvane
