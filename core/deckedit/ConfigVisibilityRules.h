#pragma once

#include "core/editing/EditOperation.h"
#include "core/editing/EditRejection.h"
#include "core/model/Config.h"
#include "core/model/ConfigPage.h"

#include <optional>
#include <vector>

namespace corvane {

// Hiding that would strand the phone: a page the navigation bar opens, or the last visible page.
class ConfigVisibilityRules {
public:
    ConfigVisibilityRules() = delete;

    // A hide_nav_page refusal for the first update that sets "visible" to false on a page the
    // navigation bar of `original` opens; else hide_last_visible_page when `result` has pages
    // but none is visible, naming the last page the batch hides or deletes; else nothing.
    static std::optional<EditRejection> rejection(const std::vector<EditOperation>& operations, const Config& original,
                                                  const ConfigPages& result);
};

}  // namespace corvane
