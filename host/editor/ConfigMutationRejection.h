#pragma once

#include <string_view>

namespace corvane {

// The refusal of a quick button or group update before any work is done; the server answers
// it with its code and message.
struct ConfigMutationRejection {
    enum class Kind { buttonNotFound, invalidRequest };
    Kind kind = Kind::invalidRequest;

    static ConfigMutationRejection buttonNotFound() { return {Kind::buttonNotFound}; }
    static ConfigMutationRejection invalidRequest() { return {Kind::invalidRequest}; }

    std::string_view code() const { return kind == Kind::buttonNotFound ? "button_not_found" : "invalid_request"; }
    std::string_view message() const {
        return kind == Kind::buttonNotFound ? "Button not found" : "No updates provided";
    }

    bool operator==(const ConfigMutationRejection&) const = default;
};

}  // namespace corvane
