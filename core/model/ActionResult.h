#pragma once

#include "core/model/RefreshScope.h"

#include <optional>
#include <string>

namespace corvane {

// What a discovery provider reports after running one of its actions. Never encoded: the
// action-result message carries its three fields.
struct ActionResult {
    bool success = false;
    std::optional<std::string> message{};
    // Absent: the phone reloads nothing.
    std::optional<RefreshScope> refresh{};
};

}  // namespace corvane
