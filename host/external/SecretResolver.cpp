#include "host/external/SecretResolver.h"

namespace corvane {

namespace {

constexpr std::string_view opening = "$secret{";

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '-';
}

}  // namespace

std::vector<std::string> SecretResolver::extractSecretNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t from = 0;
    while ((from = text.find(opening, from)) != std::string_view::npos) {
        const std::size_t nameStart = from + opening.size();
        std::size_t nameEnd = nameStart;
        while (nameEnd < text.size() && isNameCharacter(text[nameEnd])) ++nameEnd;
        if (nameEnd > nameStart && nameEnd < text.size() && text[nameEnd] == '}') {
            names.emplace_back(text.substr(nameStart, nameEnd - nameStart));
            from = nameEnd + 1;
        } else {
            // No placeholder here; a later "$secret{" inside the scanned span still counts.
            from += 1;
        }
    }
    return names;
}

std::vector<std::string> SecretResolver::listStoredSecretNames() const { return {}; }

}  // namespace corvane
