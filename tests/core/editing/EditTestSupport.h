#pragma once

// Builders and coding helpers shared by the editing-model tests.

#include "core/editing/EditRejection.h"
#include "core/editing/FieldDescriptor.h"
#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"
#include "core/model/ConfigPage.h"
#include "tests/support/CodingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::edit_test {

using coding_test::fromJSON;
using coding_test::jsonText;

// A random generator that yields the given 32-bit values in turn, counting its draws.
struct FixedGenerator {
    using result_type = std::uint32_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }

    std::vector<result_type> values;
    std::size_t draws = 0;

    result_type operator()() { return values[draws++ % values.size()]; }
};

// The keys of a field table, in its order.
inline std::vector<std::string> fieldKeys(const std::vector<FieldDescriptor>& table) {
    std::vector<std::string> keys;
    for (const FieldDescriptor& row : table) keys.push_back(row.key);
    return keys;
}

// The keys of a field table's required rows, in its order.
inline std::vector<std::string> requiredFieldKeys(const std::vector<FieldDescriptor>& table) {
    std::vector<std::string> keys;
    for (const FieldDescriptor& row : table) {
        if (row.isRequired) keys.push_back(row.key);
    }
    return keys;
}

// The row of a field table for a key; throws when the table has none.
inline const FieldDescriptor& fieldRow(const std::vector<FieldDescriptor>& table, std::string_view key) {
    auto found = std::ranges::find(table, key, &FieldDescriptor::key);
    if (found == table.end()) throw std::out_of_range(std::string(key));
    return *found;
}

inline ButtonConfig button(std::string id, std::optional<std::string> action = std::nullopt) {
    ButtonConfig button;
    button.id = std::move(id);
    button.label = button.id;
    button.action = std::move(action);
    return button;
}

inline ButtonGroup group(std::string id, std::vector<ButtonConfig> buttons = {},
                         std::optional<std::string> provider = std::nullopt) {
    ButtonGroup group;
    group.id = std::move(id);
    group.buttons = std::move(buttons);
    group.provider = std::move(provider);
    return group;
}

inline ConfigPage page(std::string id, std::vector<ButtonItem> entries = {}) {
    ConfigPage page;
    page.id = std::move(id);
    page.buttons = std::move(entries);
    return page;
}

// The ids of a page's entries in order; a group is written "[id: member, member]".
inline std::vector<std::string> entryIDs(const ConfigPage& page) {
    std::vector<std::string> ids;
    for (const ButtonItem& entry : page.buttons) {
        if (const ButtonConfig* single = entry.button()) {
            ids.push_back(single->id);
            continue;
        }
        std::string text = "[" + entry.group()->id + ":";
        for (const ButtonConfig& member : entry.group()->buttons) text += " " + member.id;
        ids.push_back(text + "]");
    }
    return ids;
}

inline std::vector<std::string> pageIDs(const std::vector<ConfigPage>& pages) {
    std::vector<std::string> ids;
    for (const ConfigPage& page : pages) ids.push_back(page.id);
    return ids;
}

inline std::string codeText(EditRejection::Code code) { return std::string(codec::rawText(code)); }

}  // namespace corvane::edit_test
