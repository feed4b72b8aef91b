#pragma once

#include "core/model/ButtonConfig.h"
#include "core/model/ButtonGroup.h"
#include "core/model/ConfigPage.h"

#include <expected>
#include <string>
#include <vector>

// Which required settings of a button, section or page are still missing, judged on the
// record's JSON encoding against the field tables' required rows. A setting is missing when
// its key is absent or null, a blank text or an empty list; a number (0 too), a flag (false
// too) or an object is present.
namespace corvane::RequiredFieldCheck {

// Why a record could not be judged: it did not encode as a JSON object, or its encoding
// cannot be written as JSON text (a non-finite number).
struct EncodingError {
    std::string description;
    bool operator==(const EncodingError&) const = default;
};

// The missing keys in descriptor order: a button against the common rows followed by its
// action's rows (inject when its action text names no action), a section and a page against
// their tables.
std::expected<std::vector<std::string>, EncodingError> missingKeys(const ButtonConfig& button);
std::expected<std::vector<std::string>, EncodingError> missingKeys(const ButtonGroup& section);
std::expected<std::vector<std::string>, EncodingError> missingKeys(const ConfigPage& page);

}  // namespace corvane::RequiredFieldCheck
