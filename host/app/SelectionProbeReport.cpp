/*
 * Turns the outcome of one selection probe into a flat record, and that record into JSON for a
 * script or a line for the log. Only lengths and flags are kept, so the selected text itself
 * reaches neither output.
 */
#include "host/app/SelectionProbeReport.h"

#include "core/model/GraphemeText.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace corvane {

namespace {

// No text and empty text both count 0; the Ok flags tell them apart.
std::int64_t characters(const std::optional<std::string>& text) {
    return text ? static_cast<std::int64_t>(GraphemeText::characterCount(*text)) : 0;
}

}  // namespace

// methodsMatch needs both texts: two ways that both found nothing do not match. A missing
// application name or id becomes an empty string.
SelectionProbeReport SelectionProbeReport::from(const SelectionProbeResult& result, const WindowApplication& front) {
    return {
        .axOk = result.primaryText.has_value(),
        .axChars = characters(result.primaryText),
        .copyOk = result.copyText.has_value(),
        .copyChars = characters(result.copyText),
        .methodsMatch = result.primaryText && result.copyText && *result.primaryText == *result.copyText,
        .frontApp = front.name.value_or(std::string()),
        .bundleId = front.id.value_or(std::string()),
    };
}

QByteArray SelectionProbeReport::toJson() const {
    // A JSON object keeps its keys sorted.
    const QJsonObject report{
        {QStringLiteral("axChars"), static_cast<qint64>(axChars)},
        {QStringLiteral("axOk"), axOk},
        {QStringLiteral("bundleId"), QString::fromStdString(bundleId)},
        {QStringLiteral("copyChars"), static_cast<qint64>(copyChars)},
        {QStringLiteral("copyOk"), copyOk},
        {QStringLiteral("frontApp"), QString::fromStdString(frontApp)},
        {QStringLiteral("methodsMatch"), methodsMatch},
    };
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

// Here -1 marks a way that found nothing and 0 an empty text, since the line carries no Ok flags.
QString SelectionProbeReport::logLine() const {
    return QStringLiteral("probe app=%1 axChars=%2 copyChars=%3")
        .arg(frontApp.empty() ? QStringLiteral("?") : QString::fromStdString(frontApp))
        .arg(axOk ? axChars : -1)
        .arg(copyOk ? copyChars : -1);
}

}  // namespace corvane
