/*
 * Stores JSON objects as a vector of key and value pairs and JSON values as a variant, and
 * implements lookup, mutation, number conversion and equality for both. The two types are mutually
 * recursive: comparing values compares their objects, which compares the member values in turn.
 * Object lookups scan the vector, so a key costs time proportional to the member count. Integer
 * conversions and equality both depend on the single integer form that setUnsigned chooses.
 */
#include "core/codec/JSONValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

// ---- JSONObject ------------------------------------------------------------------------

JSONObject::JSONObject(std::initializer_list<Member> members) {
    members_.reserve(members.size());
    // Going through set keeps keys unique: a, b, a with values 1, 2, 3 yields a=3, b=2.
    for (const Member& member : members) set(member.first, member.second);
}

const JSONValue* JSONObject::find(std::string_view key) const {
    for (const Member& member : members_) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

// Casting away const is sound because this overload runs only on a non-const object.
JSONValue* JSONObject::find(std::string_view key) { return const_cast<JSONValue*>(std::as_const(*this).find(key)); }

JSONValue& JSONObject::set(std::string key, JSONValue value) {
    if (JSONValue* existing = find(key)) {
        *existing = std::move(value);
        return *existing;
    }
    return append(std::move(key), std::move(value));
}

// The returned reference points into the vector, so a later append that reallocates leaves it
// dangling.
JSONValue& JSONObject::append(std::string key, JSONValue value) {
    return members_.emplace_back(std::move(key), std::move(value)).second;
}

bool JSONObject::erase(std::string_view key) {
    auto it =
        std::find_if(members_.begin(), members_.end(), [key](const Member& member) { return member.first == key; });
    if (it == members_.end()) return false;
    // Later members shift down, which keeps their order but invalidates pointers to them from
    // find.
    members_.erase(it);
    return true;
}

namespace {

// Below this size a member-by-member lookup is cheaper than sorting.
constexpr std::size_t kSortedCompareThreshold = 16;

// Sorts pointers, so no member is copied and output order is untouched; they hold only while the
// vector is unchanged.
std::vector<const JSONObject::Member*> sortedByKey(const std::vector<JSONObject::Member>& members) {
    std::vector<const JSONObject::Member*> sorted;
    sorted.reserve(members.size());
    for (const JSONObject::Member& member : members) sorted.push_back(&member);
    std::sort(sorted.begin(), sorted.end(),
              [](const JSONObject::Member* a, const JSONObject::Member* b) { return a->first < b->first; });
    return sorted;
}

}  // namespace

bool JSONObject::operator==(const JSONObject& other) const {
    if (members_.size() != other.members_.size()) return false;
    if (members_.size() < kSortedCompareThreshold) {
        // One direction is enough: with equal sizes and unique keys, finding every member of one
        // side leaves none over in the other.
        return std::all_of(members_.begin(), members_.end(), [&other](const Member& member) {
            const JSONValue* counterpart = other.find(member.first);
            return counterpart != nullptr && *counterpart == member.second;
        });
    }
    // Keys are unique, so two objects hold the same members exactly when their members,
    // sorted by key, agree pairwise.
    auto mine = sortedByKey(members_);
    auto theirs = sortedByKey(other.members_);
    return std::equal(mine.begin(), mine.end(), theirs.begin(),
                      [](const Member* a, const Member* b) { return a->first == b->first && a->second == b->second; });
}

// ---- JSONValue -------------------------------------------------------------------------

JSONValue::Kind JSONValue::kind() const {
    // The indices follow the order of alternatives in storage_, not the order of Kind, so
    // reordering the variant means renumbering these cases.
    switch (storage_.index()) {
        case 0: return Kind::Null;
        case 1: return Kind::String;
        case 2: return Kind::Bool;
        case 3:
        case 4: return Kind::Int;
        case 5: return Kind::Double;
        case 6: return Kind::Object;
        default: return Kind::Array;
    }
}

void JSONValue::setUnsigned(unsigned long long number) {
    // 9223372036854775807 is stored signed and 9223372036854775808 unsigned. Without this split, 5
    // built from an unsigned type would differ from 5 built from an int.
    if (number <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
        storage_ = static_cast<std::int64_t>(number);
    } else {
        storage_ = static_cast<std::uint64_t>(number);
    }
}

// The view borrows the stored string and is valid only until this value is changed or destroyed.
std::optional<std::string_view> JSONValue::stringValue() const {
    if (const auto* text = std::get_if<std::string>(&storage_)) return std::string_view(*text);
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
    if (const auto* flag = std::get_if<bool>(&storage_)) return *flag;
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::intValue() const {
    if (const auto* number = std::get_if<std::int64_t>(&storage_)) return *number;
    if (const auto* number = std::get_if<double>(&storage_)) {
        // [-2^63, 2^63): both bounds are exact doubles, so the comparison is exact too.
        constexpr double lower = -9223372036854775808.0;
        constexpr double upper = 9223372036854775808.0;
        // 3.0 gives 3 and 3.5 gives nothing. NaN fails the first test and infinities fail the
        // bounds, so the cast never sees a number it cannot represent.
        if (std::trunc(*number) == *number && *number >= lower && *number < upper) {
            return static_cast<std::int64_t>(*number);
        }
    }
    return std::nullopt;
}

// Unlike intValue, this does not convert doubles: 3.0 gives nothing.
std::optional<std::uint64_t> JSONValue::uintValue() const {
    if (const auto* number = std::get_if<std::int64_t>(&storage_)) {
        if (*number >= 0) return static_cast<std::uint64_t>(*number);
        return std::nullopt;
    }
    if (const auto* number = std::get_if<std::uint64_t>(&storage_)) return *number;
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const {
    if (const auto* number = std::get_if<double>(&storage_)) return *number;
    // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
    if (const auto* number = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*number);
    if (const auto* number = std::get_if<std::uint64_t>(&storage_)) return static_cast<double>(*number);
    return std::nullopt;
}

const JSONValue* JSONValue::find(std::string_view key) const {
    const JSONObject* object = objectValue();
    return object != nullptr ? object->find(key) : nullptr;
}

// A value containing NaN is unequal even to itself, while 0.0 equals -0.0.
bool JSONValue::operator==(const JSONValue& other) const {
    // Every integer has one representation (int64, or uint64 above the signed range), so
    // comparing alternatives and then payloads is exact; doubles compare numerically and
    // objects through JSONObject's order-free equality.
    return storage_ == other.storage_;
}

}  // namespace corvane
