/*
 * Turns a RestApiError into the text a user reads. Visiting the stored case picks the matching
 * overload, which adds that case's own details, so a case added to the variant stops this from
 * compiling until it gets an overload.
 */
#include "host/external/RestApiError.h"

namespace corvane {

std::string RestApiError::describe() const {
    struct Describe {
        std::string operator()(const InvalidURL& c) const { return "Invalid URL: " + c.url; }
        std::string operator()(const RequestFailed& c) const { return "Request failed: " + c.message; }
        std::string operator()(const NetworkError& c) const { return "Network error: " + c.error.description; }
        std::string operator()(const Timeout& c) const {
            const std::string limit = c.limit == Timeout::Limit::idle ? " (nothing received within the time-out)"
                                                                      : " (the longest a whole request may take)";
            return "Request to '" + c.url + "' timed out after " + std::to_string(c.seconds) + " seconds" + limit;
        }
        std::string operator()(const HttpError& c) const {
            return "HTTP " + std::to_string(c.status) + ": " + c.detail;
        }
        std::string operator()(const ResponseTooLarge& c) const {
            // The size is the one passed in, while the limit is fixed text that has to change
            // together with RestApiService::maxResponseSize.
            return "Response too large: " + std::to_string(c.size) + " bytes (max 1MB)";
        }
        std::string operator()(const InvalidHTTPMethod& c) const {
            return "Invalid HTTP method: " + c.method + ". Must be GET, POST, PUT, PATCH, or DELETE.";
        }
    };
    return std::visit(Describe{}, value);
}

}  // namespace corvane
