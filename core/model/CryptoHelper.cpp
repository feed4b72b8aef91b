#include "core/model/CryptoHelper.h"

#include "core/model/Base64.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <new>

namespace corvane::CryptoHelper {

namespace {

constexpr std::size_t sha256Size = 32;

std::array<std::uint8_t, sha256Size> sha256(std::string_view bytes) {
    std::array<std::uint8_t, sha256Size> digest{};
    unsigned int length = 0;
    // SHA-256 over memory only fails when OpenSSL cannot allocate its context.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != sha256Size)
        throw std::bad_alloc();
    return digest;
}

}  // namespace

std::string computeAuthResponse(std::string_view nonce, std::string_view pin) {
    std::string joined;
    joined.reserve(nonce.size() + 1 + pin.size());
    joined.append(nonce).append(":").append(pin);
    const auto digest = sha256(joined);
    return Base64::encode(std::span<const std::uint8_t>(digest));
}

}  // namespace corvane::CryptoHelper
