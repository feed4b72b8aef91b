#pragma once

#include "core/protocol/ApplyEditsResult.h"
#include "core/protocol/PageHeaderTexts.h"

#include <optional>
#include <string>

namespace corvane {

// The JSON text of an edit's result, the same as toJSONText(codec::encodeJSON(result)) gives,
// with the manifest's page headers taken from their texts (`headers`, those of
// result.manifest.pages in order) instead of encoded again: a large deck's answer is mostly
// headers, and an edit changes few. None when a value cannot be written as JSON.
//
// The result lends its headers to the call: they are moved out while the rest is encoded, and
// back before it returns.
std::optional<std::string> applyEditsResultText(ApplyEditsResult& result, const PageHeaderTexts::Texts& headers);

}  // namespace corvane
