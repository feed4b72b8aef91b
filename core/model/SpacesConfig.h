#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace corvane {

// The deck's "spaces" block. Its presence, even empty, turns the Spaces section on.
struct SpacesConfig {
    // Names of the desktops, keyed by the desktop number in decimal ("1", "2", ...).
    std::optional<std::map<std::string, std::string>> labels;

    bool operator==(const SpacesConfig&) const = default;

    // The block a deck without "spaces" is read with: labels absent.
    static SpacesConfig defaultValue() { return {}; }

    // The name of desktop `space`: its label when "labels" has the number's decimal text as a
    // key (an empty label included), else that decimal text. Keys are matched as written, so
    // "01" does not name desktop 1.
    std::string labelFor(std::int64_t space) const;
};

template <>
struct codec::Record<SpacesConfig> {
    static constexpr auto fields = codec::fields(codec::optional("labels", &SpacesConfig::labels));
};

}  // namespace corvane
