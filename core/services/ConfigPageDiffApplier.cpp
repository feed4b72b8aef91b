/*
 * Applies one path-addressed change either to a single button of a page or to a bare JSON tree,
 * giving back a changed copy or nothing. For a button, the path is first split to find the entry,
 * or the member of a group; the button is then encoded to a tree, edited there and decoded again.
 * The result counts only if it encodes back to exactly the edited tree and keeps the button's id
 * and the ids of the lists inside it. No state is kept between calls and the inputs are only read,
 * so a refusal leaves the caller's data as it was.
 */
#include "core/services/ConfigPageDiffApplier.h"

#include "core/codec/Coding.h"
#include "core/services/ConfigDiffEngine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ConfigPageDiffApplier {
namespace {

using Segments = std::span<const std::string>;
// Path of an identified list inside a button tree → the ids it holds, in order.
using IdentityTopology = std::map<std::string, std::vector<std::string>>;

// ---- Button trees ----------------------------------------------------------------------

// Numbers as the JSON reader gives them back from the button's text: a whole floating-point
// number within the signed 64-bit range reads as an integer (3.0 as 3), as in the diff
// engine's trees. False when the tree holds a number JSON cannot carry.
bool normaliseNumbers(JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::Double: {
            double number = *value.doubleValue();
            // One non-finite number fails the whole tree: all_of stops there and the numbers after
            // it stay unconverted, so the tree must be dropped on false.
            if (!std::isfinite(number)) return false;
            if (auto whole = value.intValue()) value = JSONValue(static_cast<long long>(*whole));
            return true;
        }
        case JSONValue::Kind::Object:
            return std::ranges::all_of(value.asObject().members(),
                                       [](JSONObject::Member& member) { return normaliseNumbers(member.second); });
        case JSONValue::Kind::Array: return std::ranges::all_of(value.asArray(), normaliseNumbers);
        default: return true;
    }
}

// Used both before the edit and after decoding, so the trees compared in the end have their
// numbers in the same form.
std::optional<JSONValue> encodedTree(const ButtonConfig& button) {
    JSONValue tree = codec::encodeJSON(button);
    if (!normaliseNumbers(tree)) return std::nullopt;
    return tree;
}

// ---- Identity topology -----------------------------------------------------------------

std::string joined(const std::vector<std::string>& path) {
    // The root gives an empty text and the segments "a", "b" give "a/b". The text is only a map
    // key for comparing two topologies and is not split again.
    std::string text;
    for (const std::string& segment : path) {
        if (!text.empty()) text += '/';
        text += segment;
    }
    return text;
}

// `path` is one shared stack: every push is undone after the recursive call, so it is back to its
// entry state on return.
void collectIdentityTopology(const JSONValue& value, std::vector<std::string>& path, IdentityTopology& topology) {
    if (const JSONArray* array = value.arrayValue()) {
        std::vector<std::string> ids;
        for (const JSONValue& element : *array) {
            if (auto id = ConfigDiffEngine::elementID(element)) ids.emplace_back(*id);
        }
        // An array without any identified element leaves no entry. For example, {"steps": [{"id":
        // "a"}, {"id": "b"}]} records "steps" with a, b; once both are removed the entry is gone,
        // which also counts as a difference.
        if (!ids.empty()) topology[joined(path)] = std::move(ids);
        for (std::size_t index = 0; index < array->size(); ++index) {
            auto id = ConfigDiffEngine::elementID((*array)[index]);
            // Lists below an identified element are keyed by its id, so they stay tied to their
            // owner rather than to its position.
            path.push_back(id ? std::string(*id) : std::to_string(index));
            collectIdentityTopology((*array)[index], path, topology);
            path.pop_back();
        }
    } else if (const JSONObject* object = value.objectValue()) {
        // Sorting pointers gives a visit in key order without copying members or disturbing the
        // object's own order.
        std::vector<const JSONObject::Member*> members;
        for (const auto& member : *object) members.push_back(&member);
        std::ranges::sort(members, {},
                          [](const JSONObject::Member* member) -> const std::string& { return member->first; });
        for (const JSONObject::Member* member : members) {
            path.push_back(member->first);
            collectIdentityTopology(member->second, path, topology);
            path.pop_back();
        }
    }
}

IdentityTopology identityTopology(const JSONValue& tree) {
    IdentityTopology topology;
    std::vector<std::string> path;
    collectIdentityTopology(tree, path, topology);
    return topology;
}

// ---- Applying a change along a path ----------------------------------------------------

// A decimal integer: an optional sign, then one digit or more; nothing else.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // "+3" gives 3 and "007" gives 7, while "", "-" and "3a" give nothing.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Tested before multiplying, as signed overflow would be undefined. With magnitude
        // 922337203685477580 the digit 7 still fits and gives the maximum, while 8 is refused. The
        // lowest 64-bit value is refused too, since its magnitude does not fit.
        if (magnitude > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
    }
    return negative ? -magnitude : magnitude;
}

// A position from 0 to `limit`, both included.
std::optional<std::size_t> positionUpTo(std::string_view selector, std::size_t limit) {
    auto number = decimalInteger(selector);
    if (!number || *number < 0 || static_cast<std::uint64_t>(*number) > limit) return std::nullopt;
    return static_cast<std::size_t>(*number);
}

// An element without an id matches no selector, since an absent optional equals no text.
bool hasElementID(const JSONValue& element, std::string_view id) { return ConfigDiffEngine::elementID(element) == id; }

// The first element with the selector as its id, else the element at the selector read as an index.
std::optional<std::size_t> arrayIndex(std::string_view selector, const JSONArray& array) {
    // An id wins over a position: selector "2" picks the element whose id is "2" even if it stands
    // first.
    auto byId = std::ranges::find_if(array, [&](const JSONValue& element) { return hasElementID(element, selector); });
    if (byId != array.end()) return static_cast<std::size_t>(byId - array.begin());
    // Without this check, size() - 1 would wrap round to the largest size and let any index
    // through.
    if (array.empty()) return std::nullopt;
    return positionUpTo(selector, array.size() - 1);
}

bool applyArrayOperation(PathOp op, const std::optional<JSONValue>& value, std::string_view selector,
                         JSONArray& array) {
    switch (op) {
        case PathOp::add: {
            if (!value) return false;
            if (selector == "-") {
                array.push_back(*value);
                return true;
            }
            // A value added under its own id goes to the end of the list, and is refused if that
            // id is already there. Otherwise the selector is a position.
            if (hasElementID(*value, selector)) {
                if (std::ranges::any_of(array,
                                        [&](const JSONValue& element) { return hasElementID(element, selector); })) {
                    return false;
                }
                array.push_back(*value);
                return true;
            }
            // The size itself is allowed: in a list of three, "1" inserts before the second
            // element, "3" appends and "4" is refused.
            auto position = positionUpTo(selector, array.size());
            if (!position) return false;
            array.insert(array.begin() + static_cast<std::ptrdiff_t>(*position), *value);
            return true;
        }
        case PathOp::remove: {
            auto index = arrayIndex(selector, array);
            if (!index) return false;
            array.erase(array.begin() + static_cast<std::ptrdiff_t>(*index));
            return true;
        }
        case PathOp::replace: {
            if (!value) return false;
            auto index = arrayIndex(selector, array);
            if (!index) return false;
            JSONValue& element = array[*index];
            // An element chosen by its id keeps that id.
            if (hasElementID(element, selector) && !hasElementID(*value, selector)) return false;
            // An element reached by its position has no id to keep and may be replaced by any
            // value.
            element = *value;
            return true;
        }
    }
    return false;
}

bool applyMemberOperation(PathOp op, const std::optional<JSONValue>& value, const std::string& key,
                          JSONObject& object) {
    // Unlike replace, add does not ask whether the key is already there; remove reports whatever
    // erase returns.
    switch (op) {
        case PathOp::add:
            if (!value) return false;
            object.set(key, *value);
            return true;
        case PathOp::remove: return object.erase(key);
        case PathOp::replace:
            if (!value || !object.contains(key)) return false;
            object.set(key, *value);
            return true;
    }
    return false;
}

// Applies the change at `path` inside `tree`, in place; false (tree then unusable) on refusal.
bool applying(PathOp op, const std::optional<JSONValue>& value, Segments path, JSONValue& tree) {
    // The root itself cannot be changed. The check also protects path.front() below, which is
    // undefined on an empty span.
    if (path.empty()) return false;
    const bool last = path.size() == 1;
    if (JSONArray* array = tree.arrayValue()) {
        if (last) return applyArrayOperation(op, value, path.front(), *array);
        // Steps on the way must already exist: a missing element or member is refused, not
        // created, and so is a path that leads on through a plain value.
        auto index = arrayIndex(path.front(), *array);
        return index && applying(op, value, path.subspan(1), (*array)[*index]);
    }
    if (JSONObject* object = tree.objectValue()) {
        if (last) return applyMemberOperation(op, value, path.front(), *object);
        JSONValue* member = object->find(path.front());
        return member != nullptr && applying(op, value, path.subspan(1), *member);
    }
    return false;
}

// ---- Applying a property path to a button ----------------------------------------------

std::optional<ButtonConfig> applying(const PathChange& change, Segments propertyPath, const ButtonConfig& button) {
    auto tree = encodedTree(button);
    if (!tree) return std::nullopt;
    // The edit works in place, so the untouched tree is kept for the topology comparison below.
    JSONValue changed = *tree;
    if (!applying(change.op, change.value, propertyPath, changed)) return std::nullopt;

    auto decoded = codec::decodeJSON<ButtonConfig>(changed);
    if (!decoded) return std::nullopt;
    auto reencoded = encodedTree(*decoded);
    if (!reencoded) return std::nullopt;

    if (decoded->id != button.id) return std::nullopt;
    // Identified elements inside the button may change their contents but not be added, removed,
    // renamed or reordered: taking "b" out of a list holding a, b is refused.
    if (identityTopology(changed) != identityTopology(*tree)) return std::nullopt;
    // Anything the button cannot hold exactly (an unknown key, a converted value) is refused.
    if (*reencoded != changed) return std::nullopt;
    return std::move(*decoded);
}

// ---- Locating the button ---------------------------------------------------------------

std::optional<ConfigPage> applyingStandaloneButtonChange(const PathChange& change, const std::string& buttonId,
                                                         Segments propertyPath, const ConfigPage& page) {
    // Group entries are passed over, so a group's id never matches here.
    auto entry = std::ranges::find_if(page.buttons, [&](const ButtonItem& item) {
        const ButtonConfig* button = item.button();
        return button != nullptr && button->id == buttonId;
    });
    if (entry == page.buttons.end()) return std::nullopt;
    auto updated = applying(change, propertyPath, *entry->button());
    if (!updated) return std::nullopt;
    // The page is copied only once the change has succeeded. The iterator belongs to the original
    // page, so it is turned into a position for use in the copy.
    ConfigPage result = page;
    *result.buttons[static_cast<std::size_t>(entry - page.buttons.begin())].button() = std::move(*updated);
    return result;
}

std::optional<ConfigPage> applyingNestedButtonChange(const PathChange& change, const std::string& groupId,
                                                     const std::string& buttonId, Segments propertyPath,
                                                     const ConfigPage& page) {
    auto entry = std::ranges::find_if(page.buttons, [&](const ButtonItem& item) {
        const ButtonGroup* group = item.group();
        return group != nullptr && group->id == groupId;
    });
    if (entry == page.buttons.end()) return std::nullopt;
    // A reference into the original page; it stays valid because only the copy made below is
    // modified.
    const std::vector<ButtonConfig>& members = entry->group()->buttons;
    auto member = std::ranges::find(members, buttonId, &ButtonConfig::id);
    if (member == members.end()) return std::nullopt;
    auto updated = applying(change, propertyPath, *member);
    if (!updated) return std::nullopt;
    ConfigPage result = page;
    ButtonGroup& group = *result.buttons[static_cast<std::size_t>(entry - page.buttons.begin())].group();
    group.buttons[static_cast<std::size_t>(member - members.begin())] = std::move(*updated);
    return result;
}

}  // namespace

std::optional<ConfigPage> applyingSingleButtonPropertyChange(const PathChange& change, const ConfigPage& page) {
    const std::vector<std::string> segments = ConfigDiffEngine::pointerSegments(change.path);
    // A view into `segments`, which must therefore outlive every use of it and of its subspans.
    const Segments s(segments);
    // The shortest accepted path is pages/<page>/buttons/<button>/<property>, five segments, so a
    // whole button cannot be added, removed or replaced here.
    if (s.size() < 5 || s[0] != "pages" || s[1] != page.id || s[2] != "buttons") return std::nullopt;
    // A member's property needs eight segments:
    // pages/<page>/buttons/<group>/group/buttons/<button>/<property>. With seven, the path names
    // the whole member and falls through to the standalone search, which does not match groups.
    if (s.size() >= 8 && s[4] == "group" && s[5] == "buttons") {
        return applyingNestedButtonChange(change, s[3], s[6], s.subspan(7), page);
    }
    return applyingStandaloneButtonChange(change, s[3], s.subspan(4), page);
}

// Here the path starts at the tree's root, and neither ids nor a round trip are checked, so
// identified elements may be added or removed. A pointer without segments, such as "/", is
// refused.
std::optional<JSONValue> applyingChange(const PathChange& change, const JSONValue& tree) {
    const std::vector<std::string> segments = ConfigDiffEngine::pointerSegments(change.path);
    JSONValue changed = tree;
    if (!applying(change.op, change.value, Segments(segments), changed)) return std::nullopt;
    return changed;
}

}  // namespace corvane::ConfigPageDiffApplier
