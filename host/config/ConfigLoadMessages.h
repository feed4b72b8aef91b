#pragma once

#include "core/codec/DecodingError.h"
#include "core/model/Config.h"
#include "core/services/ConfigValidationError.h"
#include "core/yaml/Document.h"
#include "core/yaml/YAMLError.h"
#include "host/config/ConfigError.h"

#include <string>

// The sentences users read when a deck cannot be loaded: what is wrong and, where it can be
// told, on which line (1-based).
namespace corvane::ConfigLoadMessages {

// One sentence per kind of YAML-layer failure, with the problem's line and column.
std::string yamlError(const yaml::YAMLError& error);

// A record-decoding failure, its coding path made readable ("pages → #2 → buttons → #1 →
// label") and located in `document`: "(line N)", or "(near line N)" when an index past the
// end of a list could only be placed at the list's last element.
std::string decodingError(const codec::DecodingError& error, const yaml::Document& document);

// A structural fault of the deck as the error users see.
ConfigError validationError(const ConfigValidationError& error, const Config& config);

// The deck's page ids in single quotes, the first ten joined by ", ", then the total when
// there are more ("'p1', …, 'p10', … (12 pages total)").
std::string pageIdList(const Config& config);

}  // namespace corvane::ConfigLoadMessages
