#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace corvane {

// A REST request's answer with a status below 400.
struct RestApiResponse {
    int statusCode = 0;
    std::map<std::string, std::string> headers;
    // The body as UTF-8 text; empty when the bytes are not valid UTF-8.
    std::string body;
    // Bytes received.
    std::int64_t bodySize = 0;

    bool operator==(const RestApiResponse&) const = default;
};

}  // namespace corvane
