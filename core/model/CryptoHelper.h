#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace corvane::CryptoHelper {

// OpenSSL's libcrypto cannot be used: it is not installed or lacks a function. The library is
// opened at the first digest rather than by the program loader.
class Unavailable : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The answer to the phone link's authentication challenge: the standard base64 (44
// characters) of the SHA-256 digest of the UTF-8 text nonce + ":" + pin. Throws Unavailable.
std::string computeAuthResponse(std::string_view nonce, std::string_view pin);

}  // namespace corvane::CryptoHelper
