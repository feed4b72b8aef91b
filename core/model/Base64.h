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

// The length of the base64 text of `byteCount` bytes.
constexpr std::size_t encodedLength(std::size_t byteCount) { return (byteCount + 2) / 3 * 4; }

// Writes the base64 text of `bytes` to `out`, which has room for `encodedLength(bytes.size())`
// characters, so a large text can be written straight into the buffer that sends it.
void encodeTo(std::span<const std::uint8_t> bytes, char* out);

// Strict decoding: the length must be a multiple of four, "=" may only pad the last group
// (one or two of them), and any other character — line breaks and spaces included — fails.
// Like the platform decoder, unused bits in the last group are not required to be zero.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace corvane::Base64
