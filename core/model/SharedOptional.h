#pragma once

#include "core/codec/Record.h"

#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace corvane {

// An optional value that copies share, for the many fields of a record that are mostly absent
// or hold the same large value in many records (an application's icon on every button that
// launches it). Absent, it costs one pointer; copying shares the value instead of copying it,
// and the value is changed through `owned()`, which copies it first if it is shared. Reads
// like std::optional, and compares as the value it holds.
template <class T>
class SharedOptional {
    struct Node {
        template <class... Arguments>
        explicit Node(Arguments&&... arguments) : value(std::forward<Arguments>(arguments)...) {}

        std::atomic<std::size_t> users{1};
        T value;
    };

public:
    using value_type = T;

    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}  // NOLINT(google-explicit-constructor)
    template <class U = T>
    requires(!std::same_as<std::remove_cvref_t<U>, SharedOptional> &&
             !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::same_as<std::remove_cvref_t<U>, std::optional<T>> && std::constructible_from<T, U&&>)
        SharedOptional(U&& value)  // NOLINT(google-explicit-constructor)
        : node_(new Node(std::forward<U>(value))) {}
    SharedOptional(const std::optional<T>& value)  // NOLINT(google-explicit-constructor)
        : node_(value ? new Node(*value) : nullptr) {}
    SharedOptional(std::optional<T>&& value)  // NOLINT(google-explicit-constructor)
        : node_(value ? new Node(std::move(*value)) : nullptr) {}

    SharedOptional(const SharedOptional& other) noexcept : node_(other.node_) {
        if (node_ != nullptr) node_->users.fetch_add(1, std::memory_order_relaxed);
    }
    SharedOptional(SharedOptional&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
    SharedOptional& operator=(SharedOptional other) noexcept {
        std::swap(node_, other.node_);
        return *this;
    }
    ~SharedOptional() { release(); }

    bool has_value() const { return node_ != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T& operator*() const { return node_->value; }
    const T* operator->() const { return &node_->value; }
    const T& value() const {
        if (node_ == nullptr) throw std::bad_optional_access();
        return node_->value;
    }
    template <class U>
    T value_or(U&& fallback) const {
        return node_ != nullptr ? node_->value : static_cast<T>(std::forward<U>(fallback));
    }

    // A copy for code that takes a std::optional.
    operator std::optional<T>() const {  // NOLINT(google-explicit-constructor)
        return node_ != nullptr ? std::optional<T>(node_->value) : std::nullopt;
    }

    void reset() { SharedOptional().swap(*this); }
    template <class... Arguments>
    const T& emplace(Arguments&&... arguments) {
        SharedOptional made;
        made.node_ = new Node(std::forward<Arguments>(arguments)...);
        made.swap(*this);
        return node_->value;
    }
    // The value to change in place: a copy of its own first if another field shares it, a new
    // value if absent.
    T& owned() {
        if (node_ == nullptr) {
            node_ = new Node();
        } else if (node_->users.load(std::memory_order_acquire) != 1) {
            SharedOptional copy(node_->value);
            copy.swap(*this);
        }
        return node_->value;
    }

    void swap(SharedOptional& other) noexcept { std::swap(node_, other.node_); }

    // Whether both hold the one shared value, not merely equal ones.
    bool sharesWith(const SharedOptional& other) const { return node_ == other.node_; }

    friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
        return a.node_ == b.node_ || (a.node_ != nullptr && b.node_ != nullptr && a.node_->value == b.node_->value);
    }
    friend bool operator==(const SharedOptional& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const SharedOptional& a, const std::optional<T>& b) {
        return a.has_value() == b.has_value() && (!b || *a == *b);
    }
    template <class U>
    requires(!std::same_as<U, SharedOptional> && !std::same_as<U, std::nullopt_t> &&
             !std::same_as<U, std::optional<T>> && std::constructible_from<T, const U&>) friend bool
    operator==(const SharedOptional& a, const U& b) {
        return a.has_value() && *a == b;
    }

private:
    void release() {
        if (node_ != nullptr && node_->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
        node_ = nullptr;
    }

    Node* node_ = nullptr;
};

// Short texts that many records of a deck hold alike (an action's name, a color, a key
// combination), shared by the fields decoded on this thread: a large deck holds tens of
// thousands, which otherwise take an allocation each. Remembers a bounded number of recent
// texts, each kept in one slot chosen by its hash; a text that finds another in its slot
// takes the slot. Sharing is invisible to readers: a field changes its value through owned(),
// which copies a shared one first.
class SharedTexts {
public:
    static constexpr std::size_t longestShared = 48;

    // The text, shared with the last equal one this thread made when it is short.
    static SharedOptional<std::string> make(std::string text) {
        if (text.size() > longestShared) return SharedOptional<std::string>(std::move(text));
        thread_local std::array<SharedOptional<std::string>, slotCount> slots;
        SharedOptional<std::string>& slot = slots[std::hash<std::string>{}(text) % slotCount];
        if (!slot || *slot != text) slot = SharedOptional<std::string>(std::move(text));
        return slot;
    }

private:
    static constexpr std::size_t slotCount = 1024;
};

namespace codec {

// An optional key kept in a SharedOptional member.
template <class T, class M>
constexpr OptionalField<T, M, SharedOptional<M>> optional(std::string_view key, SharedOptional<M> T::*member) {
    return {key, member};
}

// An optional text kept in a SharedOptional member: short texts are shared (SharedTexts).
template <class T>
struct SharedTextField {
    std::string_view key;
    SharedOptional<std::string> T::*member;

    template <class Source>
    void decode(T& record, const Source* source, DecodeContext& context) const {
        if (source == nullptr || source->isNull()) return;
        DecodeContext::Step step(context, key);
        record.*member = SharedTexts::make(ValueCoder<std::string>::decode(*source, context));
    }

    void encode(const T& record, JSONObject& out) const {
        if (const auto& value = record.*member) out.append(std::string(key), ValueCoder<std::string>::encode(*value));
    }
};

template <class T>
constexpr SharedTextField<T> optional(std::string_view key, SharedOptional<std::string> T::*member) {
    return {key, member};
}

}  // namespace codec

}  // namespace corvane
