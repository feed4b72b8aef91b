#pragma once

#include <optional>
#include <string>
#include <vector>

// Reading the desktop's settings through GSettings. A schema that is not installed, a key it
// lacks or a value of another type gives nothing (GSettings itself would end the process).
namespace corvane::GSettingsReader {

std::optional<std::string> text(const char* schemaId, const char* key);
std::optional<std::vector<std::string>> textList(const char* schemaId, const char* key);

}  // namespace corvane::GSettingsReader
