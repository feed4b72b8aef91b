#include "core/deckedit/internal/KeyLineRewrite.h"

#include "core/deckedit/ConfigYAMLEditError.h"
#include "core/deckedit/DeckLines.h"

namespace corvane::KeyLineRewrite {

std::size_t afterColon(std::string_view line, std::string_view name, int column, int lineIndex) {
    const auto start = DeckLines::byteOffset(line, static_cast<std::size_t>(column));
    if (start && line.substr(*start).starts_with(name) && line.substr(*start + name.size()).starts_with(':')) {
        return *start + name.size() + 1;
    }
    const std::string key(name);
    throw ConfigYAMLEditError::unsupportedLayout("The " + key + " key at line " + std::to_string(lineIndex + 1) +
                                                 " is not written as plain '" + key + ":'.");
}

bool removeEmptyFlow(std::string& line, std::size_t afterColon, char open, char close) {
    std::size_t at = line.find_first_not_of(" \t", afterColon);
    if (at == std::string::npos || line[at] != open) return false;
    at = line.find_first_not_of(' ', at + 1);
    if (at == std::string::npos || line[at] != close) return false;
    line.erase(afterColon, at + 1 - afterColon);
    return true;
}

std::string withEmptyFlow(std::string_view line, std::size_t afterColon, std::string_view emptyFlow) {
    std::string result(line.substr(0, afterColon));
    result += ' ';
    result += emptyFlow;
    result += line.substr(afterColon);
    return result;
}

}  // namespace corvane::KeyLineRewrite
