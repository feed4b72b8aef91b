#pragma once

#include "core/model/Config.h"
#include "core/services/ConfigValidationError.h"

#include <expected>

// Structural checks of a decoded deck: pages, groups and buttons are addressed by id
// everywhere (diffs, routing, edits, phone requests), so ids must be present and unique, and
// navigation items that open a page must name one that exists. Pure; changes nothing.
namespace corvane::ConfigValidator {

// Walks the pages in order (hidden ones too), then the navigation bar, and stops at the
// first fault. Page, group and button ids live in separate sets: a group may share its id
// with a button or a page. Ids compare exactly; only the zero-length text is empty.
std::expected<void, ConfigValidationError> validate(const Config& config);

}  // namespace corvane::ConfigValidator
