/*
 * Builds the challenge answer from the raw SHA-256 digest bytes, not from their hex text.
 */
#include "core/model/CryptoHelper.h"

#include "core/model/Base64.h"
#include "core/model/internal/Libcrypto.h"

namespace corvane {

namespace CryptoHelper {

std::string computeAuthResponse(std::string_view nonce, std::string_view pin) {
    std::string joined;
    // The extra 1 is for the colon, so the appends need no reallocation.
    joined.reserve(nonce.size() + 1 + pin.size());
    joined.append(nonce).append(":").append(pin);
    const auto digest = Libcrypto::shared().sha256(joined);
    return Base64::encode(std::span<const std::uint8_t>(digest));
}

}  // namespace CryptoHelper

}  // namespace corvane
