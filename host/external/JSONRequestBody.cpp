#include "host/external/JSONRequestBody.h"

#include <cmath>

namespace corvane {

namespace {

bool holdsOnlyFiniteNumbers(const nlohmann::ordered_json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!holdsOnlyFiniteNumbers(element)) return false;
        }
    }
    return true;
}

}  // namespace

std::expected<QByteArray, std::string> JSONRequestBody::write(const nlohmann::ordered_json& body) {
    if (!holdsOnlyFiniteNumbers(body)) return std::unexpected("Invalid number value (not finite) in JSON write");
    try {
        return QByteArray::fromStdString(body.dump());
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(error.what());
    }
}

}  // namespace corvane
