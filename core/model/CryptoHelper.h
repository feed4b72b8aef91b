#pragma once

#include <string>
#include <string_view>

namespace corvane::CryptoHelper {

// The answer to the phone link's authentication challenge: the standard base64 (44
// characters) of the SHA-256 digest of the UTF-8 text nonce + ":" + pin.
std::string computeAuthResponse(std::string_view nonce, std::string_view pin);

}  // namespace corvane::CryptoHelper
