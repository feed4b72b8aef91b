#pragma once

#include "host/external/HttpTransportError.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

// Why a REST request gave no response. URLs in the cases are as the deck writes them, with
// placeholders unresolved.
struct RestApiError {
    struct InvalidURL {
        std::string url;
        bool operator==(const InvalidURL&) const = default;
    };
    struct RequestFailed {
        std::string message;
        bool operator==(const RequestFailed&) const = default;
    };
    struct NetworkError {
        HttpTransportError error;
        bool operator==(const NetworkError&) const = default;
    };
    // The request ended at one of its time limits; `seconds` is how long it waited in all for
    // that limit: the time-out once per attempt that received nothing for that long, or the
    // limit of a whole request.
    struct Timeout {
        enum class Limit {
            idle,     // no byte arrived for the time-out
            overall,  // the whole request took its longest allowed time
        };
        std::string url;
        std::int64_t seconds = 0;
        Limit limit = Limit::idle;
        bool operator==(const Timeout&) const = default;
    };
    struct HttpError {
        int status = 0;
        std::string detail;
        bool operator==(const HttpError&) const = default;
    };
    struct ResponseTooLarge {
        std::int64_t size = 0;
        bool operator==(const ResponseTooLarge&) const = default;
    };
    struct InvalidHTTPMethod {
        std::string method;
        bool operator==(const InvalidHTTPMethod&) const = default;
    };

    using Case =
        std::variant<InvalidURL, RequestFailed, NetworkError, Timeout, HttpError, ResponseTooLarge, InvalidHTTPMethod>;

    Case value;

    static RestApiError invalidURL(std::string url) { return {InvalidURL{std::move(url)}}; }
    static RestApiError requestFailed(std::string message) { return {RequestFailed{std::move(message)}}; }
    static RestApiError networkError(HttpTransportError error) { return {NetworkError{std::move(error)}}; }
    static RestApiError timeout(std::string url, std::int64_t seconds, Timeout::Limit limit = Timeout::Limit::idle) {
        return {Timeout{std::move(url), seconds, limit}};
    }
    static RestApiError httpError(int status, std::string detail) { return {HttpError{status, std::move(detail)}}; }
    static RestApiError responseTooLarge(std::int64_t size) { return {ResponseTooLarge{size}}; }
    static RestApiError invalidHTTPMethod(std::string method) { return {InvalidHTTPMethod{std::move(method)}}; }

    // The payload of case C, or nullptr for another case.
    template <class C>
    const C* as() const {
        return std::get_if<C>(&value);
    }

    // The sentence shown to the user.
    std::string describe() const;

    bool operator==(const RestApiError&) const = default;
};

}  // namespace corvane
