#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::Base64 {

// Standard base64 (RFC 4648 alphabet with "+" and "/"), padded with "=", no line breaks.
std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);

// Strict decoding: the length must be a multiple of four, "=" may only pad the last group
// (one or two of them), and any other character — line breaks and spaces included — fails.
// Like the platform decoder, unused bits in the last group are not required to be zero.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace corvane::Base64
