#include "core/services/ConfigDiffEngine.h"

#include "core/codec/Coding.h"
#include "core/model/SharedOptional.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <type_traits>
#include <utility>

namespace corvane::ConfigDiffEngine {

namespace {

template <class List>
bool contains(const List& list, std::string_view text) {
    return std::ranges::find(list, text) != list.end();
}

// ---- Canonical form -----------------------------------------------------------------------

// Brings an encoded value into the form phones and the diff compare: members sorted by key,
// and numbers as a JSON reader that reads every number as floating point first gives them
// back (a whole number within the signed 64-bit range is an integer, 3.0 reads as 3).
// False when the value holds a non-finite number, which JSON cannot carry.
bool canonicalize(JSONValue& value) {
    switch (value.kind()) {
        case JSONValue::Kind::Double: {
            if (!std::isfinite(*value.doubleValue())) return false;
            if (auto whole = value.intValue()) value = JSONValue(static_cast<long long>(*whole));
            return true;
        }
        case JSONValue::Kind::Object: {
            auto& members = value.asObject().members();
            std::ranges::sort(members, {}, &JSONObject::Member::first);
            return std::ranges::all_of(members, [](JSONObject::Member& member) { return canonicalize(member.second); });
        }
        case JSONValue::Kind::Array: return std::ranges::all_of(value.asArray(), canonicalize);
        default: return true;
    }
}

template <class V>
std::optional<JSONValue> canonicalValue(const V& value) {
    JSONValue tree = codec::encodeJSON(value);
    if (!canonicalize(tree)) return std::nullopt;
    return tree;
}

// The canonical tree of everything but the pages (and the live lists).
std::optional<JSONValue> canonicalSettings(const Config& config) {
    Config settings;
    settings.version = config.version;
    settings.server = config.server;
    settings.grid = config.grid;
    settings.injection = config.injection;
    settings.background = config.background;
    settings.ui = config.ui;
    settings.dock = config.dock;
    settings.tabs = config.tabs;
    settings.vscode = config.vscode;
    settings.spaces = config.spaces;
    settings.ai = config.phoneAI();
    settings.nav = config.nav;
    settings.titleBar = config.titleBar;
    settings.sectionOrder = config.sectionOrder;
    JSONValue tree = codec::encodeJSON(settings);
    tree.asObject().erase("pages");
    if (!canonicalize(tree)) return std::nullopt;
    return tree;
}

// ---- Walking the coded members of a record -------------------------------------------------

template <class T>
inline constexpr bool dependentFalse = false;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsOptional<SharedOptional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsVector<CopyOnWriteList<T>> : std::true_type {};

template <class T>
struct IsTextMap : std::false_type {};
template <class T>
struct IsTextMap<std::map<std::string, T>> : std::true_type {};

template <class T, class Field>
const auto& codedMember(const T& record, const Field& field) {
    if constexpr (requires { field.member; }) {
        return record.*(field.member);
    } else {
        static_assert(dependentFalse<Field>, "a custom-coded member: say how it is compared and walked");
    }
}

// Whether `visit` holds for some coded member of `record`, members taken in declaration order.
template <class T, class Visit>
bool anyCodedMember(const T& record, Visit&& visit) {
    return codec::Record<T>::fields.apply(
        [&](const auto&... field) { return (visit(codedMember(record, field)) || ...); });
}

// Whether `visit` holds for every pair of coded members of two records, in declaration order.
template <class T, class Visit>
bool allCodedMemberPairs(const T& oldRecord, const T& newRecord, Visit&& visit) {
    return codec::Record<T>::fields.apply([&](const auto&... field) {
        return (visit(codedMember(oldRecord, field), codedMember(newRecord, field)) && ...);
    });
}

// ---- Non-finite numbers in records --------------------------------------------------------
//
// Pages that are equal as records encode to equal trees, so the diff skips encoding them; it
// still has to know whether their tree could be built. Only members whose type can hold a
// floating-point number are visited: the rest of a button is not read a second time.

template <class T>
consteval bool canHoldFloatingPoint();

template <class T>
consteval bool someMemberCanHoldFloatingPoint() {
    return codec::Record<T>::fields.apply([](const auto&... field) {
        return (canHoldFloatingPoint<std::remove_cvref_t<decltype(codedMember(std::declval<const T&>(), field))>>() ||
                ...);
    });
}

template <class T>
consteval bool canHoldFloatingPoint() {
    if constexpr (std::is_floating_point_v<T>) {
        return true;
    } else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, PageChrome>) {
        return false;
    } else if constexpr (IsOptional<T>::value || IsVector<T>::value) {
        return canHoldFloatingPoint<typename T::value_type>();
    } else if constexpr (IsTextMap<T>::value) {
        return canHoldFloatingPoint<typename T::mapped_type>();
    } else if constexpr (std::is_same_v<T, ButtonItem>) {
        return canHoldFloatingPoint<ButtonConfig>() || canHoldFloatingPoint<ButtonGroup>();
    } else if constexpr (codec::CodedRecord<T>) {
        return someMemberCanHoldFloatingPoint<T>();
    } else {
        static_assert(dependentFalse<T>, "say whether this type can hold a number");
    }
}

template <class T>
bool holdsNonFiniteNumber(const T& value) {
    if constexpr (!canHoldFloatingPoint<T>()) {
        return false;
    } else if constexpr (std::is_floating_point_v<T>) {
        return !std::isfinite(value);
    } else if constexpr (IsOptional<T>::value) {
        return value.has_value() && holdsNonFiniteNumber(*value);
    } else if constexpr (IsVector<T>::value) {
        return std::ranges::any_of(value, [](const auto& element) { return holdsNonFiniteNumber(element); });
    } else if constexpr (IsTextMap<T>::value) {
        return std::ranges::any_of(value, [](const auto& entry) { return holdsNonFiniteNumber(entry.second); });
    } else if constexpr (std::is_same_v<T, ButtonItem>) {
        return std::visit([](const auto& payload) { return holdsNonFiniteNumber(payload); }, value.value);
    } else {
        return anyCodedMember(value, [](const auto& member) { return holdsNonFiniteNumber(member); });
    }
}

// ---- Equal pages --------------------------------------------------------------------------
//
// A button is a large record of mostly absent members, so comparing two decks is bound by
// memory rather than by the comparisons themselves. Entries and group members are compared
// one by one with the next element of both lists already requested from memory, so the
// fetching overlaps the comparing instead of following it.

void fetchAhead(const void* record, std::size_t bytes) {
    constexpr std::size_t cacheLine = 64;
    const char* start = static_cast<const char*>(record);
    for (std::size_t offset = 0; offset < bytes; offset += cacheLine) __builtin_prefetch(start + offset);
}

template <class List>
void fetchFirst(const List& list) {
    if (!list.empty()) fetchAhead(&list.front(), sizeof(typename List::value_type));
}

// Equal coded members: exactly what makes two records encode to the same tree.
template <class T>
bool sameCodedMembers(const T& oldRecord, const T& newRecord);

bool sameEntry(const ButtonItem& oldEntry, const ButtonItem& newEntry) {
    const ButtonGroup* oldGroup = oldEntry.group();
    const ButtonGroup* newGroup = newEntry.group();
    if (oldGroup != nullptr && newGroup != nullptr) return sameCodedMembers(*oldGroup, *newGroup);
    return oldEntry == newEntry;
}

template <class Element>
bool sameElement(const Element& oldElement, const Element& newElement) {
    if constexpr (std::is_same_v<Element, ButtonItem>) {
        return sameEntry(oldElement, newElement);
    } else {
        return oldElement == newElement;
    }
}

// Lists that share an element (page entries) skip comparing it.
template <class List>
bool sameElementsFetchingAhead(const List& oldList, const List& newList) {
    using Element = typename List::value_type;
    if (oldList.size() != newList.size()) return false;
    for (std::size_t index = 0; index < oldList.size(); ++index) {
        if (index + 1 < oldList.size()) {
            fetchAhead(&oldList[index + 1], sizeof(Element));
            fetchAhead(&newList[index + 1], sizeof(Element));
        }
        if (&oldList[index] != &newList[index] && !sameElement(oldList[index], newList[index])) return false;
    }
    return true;
}

template <class T>
bool sameMember(const T& oldMember, const T& newMember) {
    if constexpr (std::is_same_v<T, PageEntries> || std::is_same_v<T, std::vector<ButtonConfig>>) {
        return sameElementsFetchingAhead(oldMember, newMember);
    } else {
        return oldMember == newMember;
    }
}

template <class T>
bool sameCodedMembers(const T& oldRecord, const T& newRecord) {
    return allCodedMemberPairs(oldRecord, newRecord, [](const auto& oldMember, const auto& newMember) {
        return sameMember(oldMember, newMember);
    });
}

// ---- Array element ids --------------------------------------------------------------------

// The ids of an array in order, and its elements sorted by id.
struct KeyedElements {
    std::vector<std::string_view> orderedIds;
    std::vector<std::pair<std::string_view, const JSONValue*>> byId;
};

// Nothing when an element has no id or an id occurs twice.
std::optional<KeyedElements> keyedElements(const JSONArray& array) {
    KeyedElements keyed;
    keyed.orderedIds.reserve(array.size());
    keyed.byId.reserve(array.size());
    for (const JSONValue& element : array) {
        auto id = elementID(element);
        if (!id) return std::nullopt;
        keyed.orderedIds.push_back(*id);
        keyed.byId.emplace_back(*id, &element);
    }
    std::ranges::sort(keyed.byId, {}, &std::pair<std::string_view, const JSONValue*>::first);
    auto sameId = [](const auto& a, const auto& b) { return a.first == b.first; };
    if (std::ranges::adjacent_find(keyed.byId, sameId) != keyed.byId.end()) return std::nullopt;
    return keyed;
}

bool holdsId(const KeyedElements& keyed, std::string_view id) {
    return std::ranges::binary_search(keyed.byId, id, {}, &std::pair<std::string_view, const JSONValue*>::first);
}

// Whether a phone that removes the old array's lost ids and appends the new ones, in the order
// the keyed comparison sends them (ascending), ends with the new array's order: the ids both
// arrays hold keep their order and every new id comes after them, ascending.
bool keyedChangesKeepOrder(const KeyedElements& oldKeyed, const KeyedElements& newKeyed) {
    auto next = newKeyed.orderedIds.begin();
    for (std::string_view id : oldKeyed.orderedIds) {
        if (!holdsId(newKeyed, id)) continue;
        if (next == newKeyed.orderedIds.end() || *next != id) return false;
        ++next;
    }
    const auto added = std::ranges::subrange(next, newKeyed.orderedIds.end());
    return std::ranges::none_of(added, [&](std::string_view id) { return holdsId(oldKeyed, id); }) &&
           std::ranges::is_sorted(added);
}

// ---- Tree comparison ----------------------------------------------------------------------

// Extends a path for the lifetime of the guard.
class PathStep {
public:
    PathStep(Path& path, std::string_view segment) : path_(path) { path_.emplace_back(segment); }
    ~PathStep() { path_.pop_back(); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

private:
    Path& path_;
};

class TreeDiffer {
public:
    TreeDiffer(Path& path, std::vector<PathChange>& changes) : path_(path), changes_(changes) {}

    void compare(const JSONValue& oldValue, const JSONValue& newValue) {
        if (oldValue == newValue) return;
        if (oldValue.isArray() && newValue.isArray()) return compareArrays(oldValue.asArray(), newValue.asArray());
        if (oldValue.isObject() && newValue.isObject()) return compareObjects(oldValue.asObject(), newValue.asObject());
        record(PathOp::replace, &newValue);
    }

    // A member present in either object (nullptr where it is missing).
    void compareMember(std::string_view key, const JSONValue* oldValue, const JSONValue* newValue) {
        PathStep step(path_, key);
        if (oldValue != nullptr && newValue != nullptr) {
            compare(*oldValue, *newValue);
        } else if (newValue != nullptr) {
            record(PathOp::add, newValue);
        } else {
            record(PathOp::remove, nullptr);
        }
    }

    void compareAt(std::string_view segment, const JSONValue& oldValue, const JSONValue& newValue) {
        PathStep step(path_, segment);
        compare(oldValue, newValue);
    }

private:
    using MemberPointers = std::vector<const JSONObject::Member*>;

    static MemberPointers sortedMembers(const JSONObject& object) {
        MemberPointers sorted;
        sorted.reserve(object.size());
        for (const JSONObject::Member& member : object) sorted.push_back(&member);
        std::ranges::sort(sorted, {},
                          [](const JSONObject::Member* member) -> const std::string& { return member->first; });
        return sorted;
    }

    // Keys of both objects in ascending order.
    void compareObjects(const JSONObject& oldObject, const JSONObject& newObject) {
        const MemberPointers oldMembers = sortedMembers(oldObject);
        const MemberPointers newMembers = sortedMembers(newObject);
        auto oldIt = oldMembers.begin();
        auto newIt = newMembers.begin();
        while (oldIt != oldMembers.end() || newIt != newMembers.end()) {
            if (newIt == newMembers.end() || (oldIt != oldMembers.end() && (*oldIt)->first < (*newIt)->first)) {
                compareMember((*oldIt)->first, &(*oldIt)->second, nullptr);
                ++oldIt;
            } else if (oldIt == oldMembers.end() || (*newIt)->first < (*oldIt)->first) {
                compareMember((*newIt)->first, nullptr, &(*newIt)->second);
                ++newIt;
            } else {
                compareMember((*oldIt)->first, &(*oldIt)->second, &(*newIt)->second);
                ++oldIt;
                ++newIt;
            }
        }
    }

    void compareArrays(const JSONArray& oldArray, const JSONArray& newArray) {
        if (oldArray == newArray) return;
        const auto oldKeyed = keyedElements(oldArray);
        const auto newKeyed = keyedElements(newArray);
        const bool bothKeyed = oldKeyed && newKeyed;

        // The phone must see the order exactly: elements are compared in place only while the
        // ids stay where they were.
        if (isOrderCriticalArray(path_)) {
            if (!bothKeyed || oldKeyed->orderedIds != newKeyed->orderedIds) return replaceWith(newArray);
            for (std::size_t index = 0; index < oldArray.size(); ++index) {
                compareAt(oldKeyed->orderedIds[index], oldArray[index], newArray[index]);
            }
            return;
        }
        // Keyed changes leave the phone with the host's order only when nothing moved and the
        // new elements come last; any other change of order sends the whole list, as phones
        // replace it.
        if (bothKeyed) {
            if (!keyedChangesKeepOrder(*oldKeyed, *newKeyed)) return replaceWith(newArray);
            return compareKeyed(*oldKeyed, *newKeyed);
        }
        if (oldArray.size() == newArray.size()) {
            for (std::size_t index = 0; index < oldArray.size(); ++index) {
                compareAt(std::to_string(index), oldArray[index], newArray[index]);
            }
            return;
        }
        replaceWith(newArray);
    }

    // Removals, then additions, then the ids in both, each in ascending id order. Positions
    // are not compared.
    void compareKeyed(const KeyedElements& oldKeyed, const KeyedElements& newKeyed) {
        using Entry = std::pair<std::string_view, const JSONValue*>;
        std::vector<const Entry*> removed;
        std::vector<const Entry*> added;
        std::vector<std::pair<const Entry*, const Entry*>> common;
        auto oldIt = oldKeyed.byId.begin();
        auto newIt = newKeyed.byId.begin();
        while (oldIt != oldKeyed.byId.end() || newIt != newKeyed.byId.end()) {
            if (newIt == newKeyed.byId.end() || (oldIt != oldKeyed.byId.end() && oldIt->first < newIt->first)) {
                removed.push_back(&*oldIt++);
            } else if (oldIt == oldKeyed.byId.end() || newIt->first < oldIt->first) {
                added.push_back(&*newIt++);
            } else {
                common.emplace_back(&*oldIt++, &*newIt++);
            }
        }
        for (const Entry* entry : removed) {
            PathStep step(path_, entry->first);
            record(PathOp::remove, nullptr);
        }
        for (const Entry* entry : added) {
            PathStep step(path_, entry->first);
            record(PathOp::add, entry->second);
        }
        for (const auto& [oldEntry, newEntry] : common) {
            compareAt(oldEntry->first, *oldEntry->second, *newEntry->second);
        }
    }

    void replaceWith(const JSONArray& newArray) {
        const JSONValue value(newArray);
        record(PathOp::replace, &value);
    }

    void record(PathOp op, const JSONValue* value) {
        changes_.push_back(PathChange{op, jsonPointer(path_), value ? std::optional(*value) : std::nullopt});
    }

    Path& path_;
    std::vector<PathChange>& changes_;
};

// ---- The deck's pages ---------------------------------------------------------------------

// The page ids in order, when no id occurs twice.
std::optional<std::vector<std::string_view>> uniquePageIds(const ConfigPages& pages) {
    std::vector<std::string_view> ids;
    ids.reserve(pages.size());
    for (const ConfigPage& page : pages) ids.emplace_back(page.id);
    std::vector<std::string_view> sorted = ids;
    std::ranges::sort(sorted);
    if (std::ranges::adjacent_find(sorted) != sorted.end()) return std::nullopt;
    return ids;
}

bool samePageIdsInOrder(const ConfigPages& oldPages, const ConfigPages& newPages) {
    return std::ranges::equal(oldPages, newPages, {}, &ConfigPage::id, &ConfigPage::id) &&
           uniquePageIds(oldPages).has_value();
}

// Compares two pages of one id whose coded members differ, as the tree walk compares their
// encoded forms at "pages". False when a tree cannot be built.
bool compareWholePages(const ConfigPage& oldPage, const ConfigPage& newPage, TreeDiffer& differ) {
    auto oldTree = canonicalValue(oldPage);
    auto newTree = canonicalValue(newPage);
    if (!oldTree || !newTree) return false;
    differ.compareAt(oldPage.id, *oldTree, *newTree);
    return true;
}

// Compares the page lists as the tree walk compares their encoded form at "pages" (an
// order-critical array of elements identified by their page id), but encodes only the pages
// whose coded members differ: the others encode to equal trees. Each page is compared once,
// so equal lists need no comparison of their own. False when a tree cannot be built.
bool comparePages(const ConfigPages& oldPages, const ConfigPages& newPages, Path& path, TreeDiffer& differ) {
    if (!samePageIdsInOrder(oldPages, newPages)) {
        auto oldTree = canonicalValue(oldPages);
        auto newTree = canonicalValue(newPages);
        if (!oldTree || !newTree) return false;
        differ.compareMember("pages", &*oldTree, &*newTree);
        return true;
    }
    PathStep step(path, "pages");
    for (std::size_t index = 0; index < oldPages.size(); ++index) {
        const ConfigPage& oldPage = oldPages[index];
        const ConfigPage& newPage = newPages[index];
        if (index + 1 < oldPages.size()) {
            fetchFirst(oldPages[index + 1].buttons);
            fetchFirst(newPages[index + 1].buttons);
        }
        if (&oldPage == &newPage || sameCodedMembers(oldPage, newPage)) {
            if (holdsNonFiniteNumber(oldPage)) return false;
            continue;
        }
        if (!compareWholePages(oldPage, newPage, differ)) return false;
    }
    return true;
}

// ---- Decks that share their pages ---------------------------------------------------------

// The id an entry's encoded form is addressed by: the button's, or the group's.
std::string_view entryId(const ButtonItem& entry) {
    if (const ButtonGroup* group = entry.group()) return group->id;
    return entry.button()->id;
}

// The ids of a page's entries in order, when none occurs twice.
std::optional<std::vector<std::string_view>> uniqueEntryIds(const PageEntries& entries) {
    std::vector<std::string_view> ids;
    ids.reserve(entries.size());
    for (const ButtonItem& entry : entries) ids.push_back(entryId(entry));
    std::vector<std::string_view> sorted = ids;
    std::ranges::sort(sorted);
    if (std::ranges::adjacent_find(sorted) != sorted.end()) return std::nullopt;
    return ids;
}

// Whether the pages' coded members other than their entries are equal and hold only finite
// numbers: then only the entries can make the pages' trees differ.
bool sameFiniteHeaders(const ConfigPage& oldPage, const ConfigPage& newPage) {
    return allCodedMemberPairs(oldPage, newPage, [](const auto& oldMember, const auto& newMember) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(oldMember)>, PageEntries>) {
            return true;
        } else {
            return sameMember(oldMember, newMember) && !holdsNonFiniteNumber(oldMember);
        }
    });
}

// Compares two pages of one id whose coded members differ, as compareWholePages does, but
// encodes only the entries that differ when nothing else does: the tree walk compares an
// order-critical list of entries that keep their unique ids in order element by element, and
// equal entries encode to equal trees. False when a tree cannot be built.
bool compareChangedEntries(const ConfigPage& oldPage, const ConfigPage& newPage, Path& path, TreeDiffer& differ) {
    const PageEntries& oldEntries = oldPage.buttons;
    const PageEntries& newEntries = newPage.buttons;
    const auto ids = uniqueEntryIds(oldEntries);
    if (!ids || !sameFiniteHeaders(oldPage, newPage) || ids != uniqueEntryIds(newEntries)) {
        return compareWholePages(oldPage, newPage, differ);
    }
    PathStep pageStep(path, oldPage.id);
    PathStep entriesStep(path, "buttons");
    for (std::size_t index = 0; index < oldEntries.size(); ++index) {
        const ButtonItem& oldEntry = oldEntries[index];
        const ButtonItem& newEntry = newEntries[index];
        if (&oldEntry == &newEntry || sameEntry(oldEntry, newEntry)) {
            if (holdsNonFiniteNumber(oldEntry)) return false;
            continue;
        }
        auto oldTree = canonicalValue(oldEntry);
        auto newTree = canonicalValue(newEntry);
        if (!oldTree || !newTree) return false;
        differ.compareAt((*ids)[index], *oldTree, *newTree);
    }
    return true;
}

// Whether the decks hold the same number of pages and every page of one is the other's page
// of the same place or has its id.
bool samePlacesOfPages(const ConfigPages& oldPages, const ConfigPages& newPages) {
    if (oldPages.size() != newPages.size()) return false;
    for (std::size_t index = 0; index < oldPages.size(); ++index) {
        const ConfigPage& oldPage = oldPages[index];
        const ConfigPage& newPage = newPages[index];
        if (&oldPage != &newPage && oldPage.id != newPage.id) return false;
    }
    return true;
}

// The keys of both settings trees and "pages", ascending.
std::vector<std::string_view> rootKeys(const JSONObject& oldRoot, const JSONObject& newRoot) {
    std::vector<std::string_view> keys{"pages"};
    for (const auto& member : oldRoot) keys.emplace_back(member.first);
    for (const auto& member : newRoot) keys.emplace_back(member.first);
    std::ranges::sort(keys);
    auto duplicates = std::ranges::unique(keys);
    keys.erase(duplicates.begin(), duplicates.end());
    return keys;
}

// Compares the pages of decks that keep every page in place, each page as
// compareChangedEntries does; a page both decks share is not read. False when a tree cannot be
// built.
bool compareSharedPages(const ConfigPages& oldPages, const ConfigPages& newPages, Path& path, TreeDiffer& differ) {
    PathStep step(path, "pages");
    for (std::size_t index = 0; index < oldPages.size(); ++index) {
        const ConfigPage& oldPage = oldPages[index];
        const ConfigPage& newPage = newPages[index];
        if (&oldPage == &newPage) continue;
        if (sameCodedMembers(oldPage, newPage)) {
            if (holdsNonFiniteNumber(oldPage)) return false;
            continue;
        }
        if (!compareChangedEntries(oldPage, newPage, path, differ)) return false;
    }
    return true;
}

// The diff of two decks whose pages `comparePages` compares, at their place among the
// settings' keys.
template <class ComparePages>
std::optional<ConfigDiff> diffWith(const Config& oldConfig, const Config& newConfig, ComparePages comparePages) {
    if (oldConfig.server.port != newConfig.server.port) return std::nullopt;
    auto oldSettings = canonicalSettings(oldConfig);
    auto newSettings = canonicalSettings(newConfig);
    if (!oldSettings || !newSettings) return std::nullopt;

    std::vector<PathChange> changes;
    Path path;
    TreeDiffer differ(path, changes);
    const JSONObject& oldRoot = oldSettings->asObject();
    const JSONObject& newRoot = newSettings->asObject();
    for (std::string_view key : rootKeys(oldRoot, newRoot)) {
        if (key == "pages") {
            if (!comparePages(oldConfig.pages, newConfig.pages, path, differ)) return std::nullopt;
        } else {
            differ.compareMember(key, oldRoot.find(key), newRoot.find(key));
        }
    }

    ConfigDiff result = ConfigDiff::empty();
    if (!changes.empty()) result.changes = std::move(changes);
    return result;
}

}  // namespace

// ---- Public operations --------------------------------------------------------------------

std::optional<JSONValue> canonicalTree(const Config& config) {
    JSONValue tree = codec::encodeJSON(config);
    JSONObject& root = tree.asObject();
    for (std::string_view key : runtimeExcludedTopLevelKeys) root.erase(key);
    if (config.ai) root.set("ai", codec::encodeJSON(*config.phoneAI()));
    if (!canonicalize(tree)) return std::nullopt;
    return tree;
}

std::optional<ConfigDiff> diff(const Config& oldConfig, const Config& newConfig) {
    return diffWith(oldConfig, newConfig, comparePages);
}

std::optional<ConfigDiff> diffSharing(const Config& oldConfig, const Config& newConfig) {
    if (!samePlacesOfPages(oldConfig.pages, newConfig.pages)) return diff(oldConfig, newConfig);
    return diffWith(oldConfig, newConfig, compareSharedPages);
}

void diffTrees(const JSONValue& oldValue, const JSONValue& newValue, Path& path, std::vector<PathChange>& changes) {
    TreeDiffer(path, changes).compare(oldValue, newValue);
}

std::optional<std::string_view> elementID(const JSONValue& element) {
    if (const JSONValue* id = element.find("id"); id != nullptr && id->isString()) return id->asString();
    if (const JSONValue* group = element.find("group"); group != nullptr) {
        if (const JSONValue* id = group->find("id"); id != nullptr && id->isString()) return id->asString();
    }
    return std::nullopt;
}

bool isOrderCriticalArray(const Path& path) {
    const std::size_t length = path.size();
    if (length == 0) return false;
    if (length == 1) return path[0] == "pages" || path[0] == "sectionOrder";
    if (length == 2) return path[0] == "nav" && path[1] == "items";
    const bool pageEntries = path[0] == "pages" && path[2] == "buttons";
    if (length == 3) return pageEntries;
    if (length == 4 && path[0] == "nav" && path[1] == "items" && path[3] == "menu") return true;
    if (pageEntries && contains(orderCriticalButtonArrayKeys, path.back())) {
        if (length == 5) return true;
        if (length == 8 && path[4] == "group" && path[5] == "buttons") return true;
    }
    return false;
}

bool isNestedGroupButtonsArray(const Path& path) {
    return path.size() == 6 && path[0] == "pages" && path[2] == "buttons" && path[4] == "group" && path[5] == "buttons";
}

namespace {

void appendEscaped(std::string_view segment, std::string& out) {
    for (char c : segment) {
        if (c == '~') {
            out += "~0";
        } else if (c == '/') {
            out += "~1";
        } else {
            out += c;
        }
    }
}

// "~1" reads as "/" and "~0" as "~" (the same result as replacing every "~1" first and
// then every "~0"); any other "~" stays.
std::string unescaped(std::string_view segment) {
    std::string text;
    text.reserve(segment.size());
    for (std::size_t at = 0; at < segment.size(); ++at) {
        const bool escape = segment[at] == '~' && at + 1 < segment.size();
        if (escape && segment[at + 1] == '1') {
            text += '/';
            ++at;
        } else if (escape && segment[at + 1] == '0') {
            text += '~';
            ++at;
        } else {
            text += segment[at];
        }
    }
    return text;
}

}  // namespace

std::string jsonPointer(const Path& path) {
    if (path.empty()) return "/";
    std::string pointer;
    for (const std::string& segment : path) {
        pointer += '/';
        appendEscaped(segment, pointer);
    }
    return pointer;
}

Path pointerSegments(std::string_view pointer) {
    if (pointer.starts_with('/')) pointer.remove_prefix(1);
    Path segments;
    while (!pointer.empty()) {
        const std::size_t end = std::min(pointer.find('/'), pointer.size());
        if (end > 0) {
            segments.push_back(unescaped(pointer.substr(0, end)));
        }
        pointer.remove_prefix(std::min(end + 1, pointer.size()));
    }
    return segments;
}

bool changeAffectsManifest(const PathChange& change) {
    const Path segments = pointerSegments(change.path);
    const std::size_t length = segments.size();
    if (length == 0) return false;
    if (segments[0] != "pages") return contains(manifestRootKeys, segments[0]);
    if (length <= 2) return true;
    if (contains(pageManifestFields, segments[2])) return true;
    if (segments[2] != "buttons") return false;
    if (length == 3) return true;
    const bool inGroup = length >= 5 && segments[4] == "group";
    if (length == 6 && inGroup && segments[5] == "buttons") return true;
    if (change.op == PathOp::add || change.op == PathOp::remove) {
        if (length == 4) return true;
        if (length == 5 && inGroup) return true;
        if (length == 7 && inGroup && segments[5] == "buttons") return true;
    }
    return length == 6 && inGroup && segments[5] == "visible";
}

}  // namespace corvane::ConfigDiffEngine
