#pragma once

#include <QtCore/QByteArray>
#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace corvane {

// A request body written as compact JSON, failing where the platform's JSON writer fails: on
// a number that is not finite and on a text that is not UTF-8.
struct JSONRequestBody {
    // The bytes, or the writer's error message.
    static std::expected<QByteArray, std::string> write(nlohmann::ordered_json body);
};

}  // namespace corvane
