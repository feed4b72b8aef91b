/*
 * Looks up two OpenSSL functions at run time and computes SHA-256 digests through them.
 */
#include "core/model/internal/Libcrypto.h"

#include "core/model/CryptoHelper.h"
#include "core/model/SharedLibrary.h"

#include <new>

namespace corvane {

Libcrypto::Libcrypto(const char* fileName) {
    // This local may go out of scope: the library stays open, so the function pointers remain
    // valid.
    SharedLibrary library(fileName);
    library.load(EVP_Digest_, "EVP_Digest");
    library.load(EVP_sha256_, "EVP_sha256");
    // One check after both loads covers a failed open and a missing function.
    if (const auto& error = library.error()) throw CryptoHelper::Unavailable(*error);
}

const Libcrypto& Libcrypto::shared() {
    static const Libcrypto library("libcrypto.so.3");
    return library;
}

std::array<std::uint8_t, Libcrypto::sha256Size> Libcrypto::sha256(std::string_view bytes) const {
    std::array<std::uint8_t, sha256Size> digest{};
    unsigned int length = 0;
    // SHA-256 over memory only fails when OpenSSL cannot allocate its context.
    if (EVP_Digest_(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256_(), nullptr) != 1 ||
        length != sha256Size)
        throw std::bad_alloc();
    return digest;
}

}  // namespace corvane
