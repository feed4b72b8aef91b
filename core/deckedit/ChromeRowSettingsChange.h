#pragma once

#include "core/editing/EditFieldValue.h"
#include "core/model/Config.h"
#include "core/model/SectionType.h"

#include <functional>
#include <map>
#include <string>

namespace corvane {

// New values for settings in the top-level block of one chrome-row kind.
struct ChromeRowSettingsChange {
    // The row kind whose settings block changes.
    SectionType kind = SectionType::dock;
    // Field key of that kind's chrome-row field table (dotted for nested settings) → new value;
    // `EditFieldValue::remove()` takes the setting out.
    std::map<std::string, EditFieldValue> fields{};
    // What the change does to the decoded deck; it must give exactly the decoded form of the
    // edited block, and change nothing outside the deck it is given.
    std::function<Config(Config)> effect{};
};

}  // namespace corvane
