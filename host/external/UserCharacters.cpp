/*
 * Counts and cuts text by walking Qt's grapheme boundaries over a UTF-16 copy, so an emoji built
 * from several code points counts once.
 */
#include "host/external/UserCharacters.h"

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

namespace corvane {

std::size_t UserCharacters::count(const std::string& text) {
    const QString string = QString::fromStdString(text);
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, string);
    std::size_t count = 0;
    while (boundaries.toNextBoundary() != -1) ++count;
    return count;
}

std::string UserCharacters::prefix(const std::string& text, std::size_t limit) {
    const QString string = QString::fromStdString(text);
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, string);
    for (std::size_t taken = 0; taken < limit; ++taken) {
        // The text ran out before the limit: the original bytes go back, without the round trip
        // through QString.
        if (boundaries.toNextBoundary() == -1) return text;
    }
    return string.left(boundaries.position()).toStdString();
}

}  // namespace corvane
