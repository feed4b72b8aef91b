#pragma once

#include "core/codec/JSONValue.h"
#include "core/model/Config.h"
#include "core/services/ConfigDiff.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Computes configuration diffs: add, remove and replace changes addressed by JSON Pointers
// into a canonical JSON tree of the deck. Array elements that carry an "id" (or a group
// entry's "group"."id") are addressed by that id instead of their position. Pure functions.
namespace corvane::ConfigDiffEngine {

// A path into a tree: object keys, element ids or decimal indexes.
using Path = std::vector<std::string>;

// Top-level members the canonical tree leaves out: the live lists the host fills.
inline constexpr std::array<std::string_view, 5> runtimeExcludedTopLevelKeys = {
    "dockApps", "browserTabs", "browserTabCounts", "vscodeWindows", "macSpaces"};
// Top-level keys of the manifest other than "pages".
inline constexpr std::array<std::string_view, 14> manifestRootKeys = {
    "version", "server",   "grid", "injection", "background", "ui",     "ai",
    "nav",     "titleBar", "dock", "tabs",      "vscode",     "spaces", "sectionOrder"};
// Keys of a manifest page header other than "buttonCount".
inline constexpr std::array<std::string_view, 9> pageManifestFields = {
    "id", "label", "type", "triggers", "triggerMatch", "chrome", "sortOrder", "visible", "enabled"};
// Lists of a button whose order matters to the phone.
inline constexpr std::array<std::string_view, 2> orderCriticalButtonArrayKeys = {"providerActions", "detailFields"};

// The changes that turn `oldConfig` into `newConfig`, in tree order; absent when the decks
// are not to be compared (their server ports differ, or either canonical tree cannot be
// built) and the whole deck must be published instead.
std::optional<ConfigDiff> diff(const Config& oldConfig, const Config& newConfig);

// The same changes as diff() for decks whose pages were checked when they were read (unique
// page ids, finite numbers, as every deck the host loads), at a cost that follows what the
// decks do not share: a page both decks share is not read at all, and of a page whose entries
// alone changed (keeping their ids and order) only the changed entries are encoded. Decks that
// do not keep their pages in place are compared as diff() compares them.
std::optional<ConfigDiff> diffSharing(const Config& oldConfig, const Config& newConfig);

// The deck's JSON encoding, for phones (the "ai" block without its access keys), without the
// live lists, with object members sorted by key and whole floating-point numbers within the
// signed 64-bit range turned into integers. Absent when the deck holds a non-finite number.
std::optional<JSONValue> canonicalTree(const Config& config);

// Appends the changes from `oldValue` to `newValue` at `path` (restored on return).
void diffTrees(const JSONValue& oldValue, const JSONValue& newValue, Path& path, std::vector<PathChange>& changes);

// The id of an array element: a string "id" member, else the string "id" of an object
// "group" member; absent otherwise.
std::optional<std::string_view> elementID(const JSONValue& element);

// Arrays whose order the phone must see exactly: pages, the section order, the navigation
// items and their menus, a page's entries, and a button's provider actions and detail fields.
bool isOrderCriticalArray(const Path& path);
// A group's member list: pages/<page>/buttons/<group>/group/buttons.
bool isNestedGroupButtonsArray(const Path& path);

// RFC 6901 text of a path: each segment with "~" written "~0" and "/" written "~1", each
// preceded by "/"; the empty path gives "/".
std::string jsonPointer(const Path& path);
// The segments of a pointer: one leading "/" dropped, empty pieces dropped, "~1" read as "/"
// and then "~0" as "~".
Path pointerSegments(std::string_view pointer);

// Whether phones need a new manifest for this change: it touches a manifest setting, the page
// list, a page header, a page's entry list or a group's member list, adds or removes an
// entry or group member, or changes a group's visibility. A change inside one button does not.
bool changeAffectsManifest(const PathChange& change);

}  // namespace corvane::ConfigDiffEngine
