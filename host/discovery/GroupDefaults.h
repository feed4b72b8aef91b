#pragma once

#include <optional>
#include <string>

namespace corvane {

// A provider's defaults for one of its group keys; a deck's group overrides win over them.
struct GroupDefaults {
    std::string label{};
    std::string color{};
    // The group's icon, and the icon of its buttons whose item has none.
    std::string icon{};
    // The buttons' prompt, with the placeholders "{{name}}", "{{label}}" and "{{description}}".
    std::string promptTemplate{};
    std::optional<std::string> sortOrder{};
};

}  // namespace corvane
