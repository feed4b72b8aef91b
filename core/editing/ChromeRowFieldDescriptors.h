#pragma once

#include "core/codec/JSONValue.h"
#include "core/editing/FieldDescriptor.h"
#include "core/model/SectionType.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The editable settings of each chrome row's top-level settings block ("dock", "tabs",
// "vscode", "spaces"). A setting's key is its path inside the block with "." between the
// levels, so a browser's settings inside the tabs block are named by one key
// ("safari.title"). Each table is built once on first use.
struct ChromeRowFieldDescriptors {
    ChromeRowFieldDescriptors() = delete;

    static constexpr char pathSeparator = '.';

    static const std::vector<FieldDescriptor>& dock();
    static const std::vector<FieldDescriptor>& tabs();
    static const std::vector<FieldDescriptor>& vscode();
    static const std::vector<FieldDescriptor>& spaces();

    // The table of a row kind; `buttons` has none (an empty list).
    static const std::vector<FieldDescriptor>& fields(SectionType kind);

    // The Dock block's keys that have no row and are not edited as fields: {"position"}.
    static const std::set<std::string>& excludedDockKeys();

    // The key split at every ".", empty pieces kept: "safari.title" gives "safari" and
    // "title", "" gives one empty segment.
    static std::vector<std::string> pathKeys(std::string_view key);

    // The value at the key's path inside a settings block (of any type, a nested mapping
    // included); nullptr when some level is missing or is no mapping. Points into `block`.
    static const JSONValue* value(std::string_view key, const JSONObject& block);

    // Whether the mapping that would hold the key's last segment exists in the block: the
    // block itself for a one-segment key, else the nested mappings along the path. The last
    // segment need not exist.
    static bool hasContainer(std::string_view key, const JSONObject& block);
};

}  // namespace corvane
