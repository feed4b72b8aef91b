#pragma once

#include "core/codec/Record.h"
#include "core/model/ButtonConfig.h"
#include "core/model/Color.h"
#include "core/model/Trigger.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// A titled group of buttons on a page (the editor calls it a section), with its own colour,
// triggers, sort order, visibility and collapsed state. Groups hold buttons only, never
// other groups. Discovery injects groups of its own; those carry their provider's name and
// paging state.
struct ButtonGroup {
    std::string id{};
    // Heading shown above the group in list pages.
    std::optional<std::string> label{};
    // Hex colour tinting the members; flattening stamps it into each member's groupColor.
    std::optional<std::string> color{};
    // Members in deck order.
    std::vector<ButtonConfig> buttons{};
    std::optional<std::vector<Trigger>> triggers{};
    // "any" or "all"; carried, not interpreted, here.
    std::optional<std::string> triggerMatch{};
    // "alpha" sorts the members by label; absent falls back to the page's sort order.
    std::optional<std::string> sortOrder{};
    std::optional<bool> visible{};
    std::optional<bool> enabled{};
    // Kept up to date from the phones' group updates.
    std::optional<bool> collapsed{};
    // Paging state of discovered groups.
    std::optional<bool> hasMore{};
    std::optional<std::int64_t> totalCount{};
    // Present exactly on groups that discovery injected.
    std::optional<std::string> provider{};

    bool isVisible() const { return visible.value_or(true); }
    bool isEnabled() const { return enabled.value_or(true); }
    bool isCollapsed() const { return collapsed.value_or(false); }
    bool hasPagination() const { return hasMore.value_or(false); }
    bool isInjected() const { return provider.has_value(); }
    // The group's colour, or the standard grey when it has none or it is no valid hex colour.
    Color resolvedColor() const;

    bool operator==(const ButtonGroup&) const;
};

template <>
struct codec::Record<ButtonGroup> {
    // Read with "buttons" before "color", so a group missing its buttons fails there first …
    static constexpr auto fields = codec::fields(
        codec::required("id", &ButtonGroup::id), codec::optional("label", &ButtonGroup::label),
        codec::required("buttons", &ButtonGroup::buttons), codec::optional("color", &ButtonGroup::color),
        codec::optional("triggers", &ButtonGroup::triggers),
        codec::optional("triggerMatch", &ButtonGroup::triggerMatch),
        codec::optional("sortOrder", &ButtonGroup::sortOrder), codec::optional("visible", &ButtonGroup::visible),
        codec::optional("enabled", &ButtonGroup::enabled), codec::optional("collapsed", &ButtonGroup::collapsed),
        codec::optional("hasMore", &ButtonGroup::hasMore), codec::optional("totalCount", &ButtonGroup::totalCount),
        codec::optional("provider", &ButtonGroup::provider));
    // … and written in declaration order.
    static constexpr std::array<std::string_view, 13> encodeOrder = {
        "id",      "label",   "color",     "buttons", "triggers",   "triggerMatch", "sortOrder",
        "visible", "enabled", "collapsed", "hasMore", "totalCount", "provider"};
};

// Compiled once, in ButtonGroup.cpp.
extern template struct codec::RecordCoding<ButtonGroup>;

}  // namespace corvane
