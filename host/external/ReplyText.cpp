/*
 * Checks that reply bytes are UTF-8 and replaces a secret in text meant for logs or reports.
 */
#include "host/external/ReplyText.h"

#include <QtCore/QStringDecoder>

#include <string_view>

namespace corvane {

namespace {

constexpr std::string_view unknownErrorText = "Unknown error";
constexpr std::string_view redactedSecret = "[redacted]";

}  // namespace

std::optional<std::string> ReplyText::utf8(const QByteArray& body) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // Converting to QString is what runs the decoder, which works lazily, so that hasError has a
    // result to report; the text itself is dropped.
    [[maybe_unused]] const QString decoded = decoder.decode(body);
    if (decoder.hasError()) return std::nullopt;
    return body.toStdString();
}

std::string ReplyText::ofErrorBody(const QByteArray& body) {
    return utf8(body).value_or(std::string(unknownErrorText));
}

std::string ReplyText::withoutSecret(std::string text, const std::string& secret) {
    if (secret.empty()) return text;
    // The search resumes after the marker, so a secret such as "red" is not found again inside
    // "[redacted]".
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + redactedSecret.size())) {
        text.replace(at, secret.size(), redactedSecret);
    }
    return text;
}

}  // namespace corvane
