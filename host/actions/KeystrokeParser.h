#pragma once

#include "host/actions/InjectionError.h"
#include "host/platform/keyboard/KeyEvents.h"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::KeystrokeParser {

// Key names of combinations ("a", "f5", "return", "[", …) and their virtual key codes.
const std::map<std::string, std::uint16_t, std::less<>>& keyCodeMap();
// The flag of a modifier name ("cmd", "shift", "opt", "ctrl", …), absent for other names.
std::optional<std::uint64_t> modifierFlag(std::string_view name);

// Reads a combination such as "cmd+shift+k": any letter case, blanks around the parts, the
// key last. Refusals are invalidKeystroke with the reason.
std::expected<KeyCombination, InjectionError> parse(std::string_view combination);

}  // namespace corvane::KeystrokeParser
