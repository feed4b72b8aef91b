#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace corvane {

// The parts of OpenSSL's libcrypto the program calls, opened at the first digest rather than by
// the program loader: the library is large (about 21,000 relocations) and the host needs it only
// once a phone authenticates.
class Libcrypto {
public:
    static constexpr std::size_t sha256Size = 32;

    // The library of that file name; throws CryptoHelper::Unavailable when it is missing or lacks
    // a function.
    explicit Libcrypto(const char* fileName);

    // libcrypto.so.3, opened at the first call (again at the next call when it failed).
    static const Libcrypto& shared();

    std::array<std::uint8_t, sha256Size> sha256(std::string_view bytes) const;

private:
    decltype(&::EVP_Digest) EVP_Digest_;
    decltype(&::EVP_sha256) EVP_sha256_;
};

}  // namespace corvane
