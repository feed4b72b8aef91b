#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace corvane {

// Replaces the placeholders of a deck setting ("$secret{name}" from the user's secrets store,
// "$env{NAME}" from the environment) with their values, for providers whose settings may hold
// secrets. The start-up connects it to the host's secret resolver.
class PlaceholderResolving {
public:
    virtual ~PlaceholderResolving() = default;

    // The text with every placeholder replaced, or the user's sentence saying which one could
    // not be.
    virtual std::expected<std::string, std::string> resolve(std::string_view text) const = 0;
};

}  // namespace corvane
