#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/Color.h"
#include "core/model/Trigger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One display section of a page, as ConfigPage::groupedButtons() builds it: a shown group
// with its shown members, or a lone button. Not coded; the phone builds its own.
struct GroupedButtonSection {
    // The group's id, or "item-<position of the entry>" for a lone button.
    std::string id{};
    std::optional<std::string> label{};
    std::optional<std::string> color{};
    std::vector<ButtonConfig> buttons{};
    std::optional<std::vector<Trigger>> triggers{};
    std::optional<std::string> triggerMatch{};
    bool collapsed = false;
    bool hasMore = false;
    std::optional<std::int64_t> totalCount{};

    // A known total means paging, whatever `hasMore` says.
    bool isPaginated() const { return totalCount.has_value() || hasMore; }
    // The section's colour; absent without a colour or when it is no valid hex colour.
    std::optional<Color> resolvedColor() const;

    bool operator==(const GroupedButtonSection&) const = default;
};

}  // namespace corvane
