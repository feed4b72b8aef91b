#pragma once

#include "core/codec/JSONValue.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace corvane {

// Conversions between JSONValue and nlohmann's value trees.

// Cannot fail: objects keep their member order; integers stay exact (a value above the
// signed range becomes an unsigned number).
nlohmann::ordered_json toNlohmann(const JSONValue& value);

// Texts, booleans, null, objects and arrays map to their kinds; integers stay exact Ints
// (never through a double); a floating-point number holding a whole number within
// [-2^63, 2^63) gives an Int, any other one a Double. Absent when the tree holds something
// that is not JSON (binary data, a discarded value) anywhere inside it.
std::optional<JSONValue> fromNlohmann(const nlohmann::json& value);
std::optional<JSONValue> fromNlohmann(const nlohmann::ordered_json& value);

}  // namespace corvane
