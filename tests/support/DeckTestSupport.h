#pragma once

// The deck a test writes as YAML text.

#include "core/model/Config.h"
#include "tests/support/CodingTestSupport.h"

#include <string_view>

namespace corvane::deck_test {

// Decodes a deck that must decode; fails the test otherwise.
inline Config deck(std::string_view text) { return coding_test::decodedYAML<Config>(text); }

}  // namespace corvane::deck_test
