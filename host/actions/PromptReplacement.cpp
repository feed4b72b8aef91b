/*
 * Fills in placeholders by running one regular expression per name over the text, in the key order
 * of the map. A value may therefore bring in a placeholder that a later name fills: with a =
 * "{{b}}" and b = "x", "{{a}}" ends as "x".
 */
#include "host/actions/PromptReplacement.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QString>

namespace corvane::PromptReplacement {

namespace {

// Inserts `value` literally at every match (QString::replace would read "\1" in it).
QString replaceLiterally(const QString& text, const QRegularExpression& pattern, const QString& value) {
    QString result;
    // End of the last match in the original text. Matching runs on that text, not on the result,
    // so an inserted value is not searched again in the same pass.
    qsizetype copiedUpTo = 0;
    for (auto matches = pattern.globalMatch(text); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(copiedUpTo, match.capturedStart() - copiedUpTo);
        result += value;
        copiedUpTo = match.capturedEnd();
    }
    result += QStringView(text).mid(copiedUpTo);
    return result;
}

}  // namespace

std::string apply(const Replacements& replacements, std::string text) {
    if (replacements.empty()) return text;
    QString running = QString::fromStdString(text);
    // The name is escaped, so "a.b" matches only a real dot and not "axb".
    for (const auto& [key, value] : replacements) {
        // Unicode properties make \s match every kind of white space, line breaks included.
        const QRegularExpression pattern(QStringLiteral("\\{\\{\\s*") +
                                             QRegularExpression::escape(QString::fromStdString(key)) +
                                             QStringLiteral("\\s*\\}\\}"),
                                         QRegularExpression::UseUnicodePropertiesOption);
        if (!pattern.isValid()) continue;
        running = replaceLiterally(running, pattern, QString::fromStdString(value));
    }
    return running.toStdString();
}

}  // namespace corvane::PromptReplacement
