#include "host/server/HomeRelativePaths.h"

#include <cctype>

namespace corvane {

namespace {

// A character that may continue a path name on either side.
bool isPathCharacter(char c) {
    return c == '/' || c == '.' || c == '-' || c == '_' || std::isalnum(static_cast<unsigned char>(c));
}

}  // namespace

std::string withHomeRelativePaths(std::string text, const QString& home) {
    std::string folder = home.toStdString();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.size() <= 1) return text;
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    for (std::size_t found = text.find(folder); found != std::string::npos; found = text.find(folder, position)) {
        const std::size_t end = found + folder.size();
        // The folder itself, not the end of a longer path nor a longer name ("/home/anna").
        const bool startsAPath = found == 0 || !isPathCharacter(text[found - 1]);
        const bool endsTheFolder = end == text.size() || text[end] == '/' || !isPathCharacter(text[end]);
        result.append(text, position, found - position);
        result += startsAPath && endsTheFolder ? std::string("~") : folder;
        position = end;
    }
    result.append(text, position, std::string::npos);
    return result;
}

}  // namespace corvane
