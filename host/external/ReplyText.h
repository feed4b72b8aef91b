#pragma once

#include <QtCore/QByteArray>

#include <optional>
#include <string>

namespace corvane {

// Texts that the web-service clients take from a reply to log or to report.
struct ReplyText {
    // The body as text when it is valid UTF-8.
    static std::optional<std::string> utf8(const QByteArray& body);
    // The body of a refused request: its UTF-8 text, or "Unknown error" when it is not UTF-8.
    static std::string ofErrorBody(const QByteArray& body);
    // `text` with every occurrence of `secret` (the client's API key, when it has one)
    // replaced, in case a service echoes it.
    static std::string withoutSecret(std::string text, const std::string& secret);
};

}  // namespace corvane
