#pragma once

// A long text for typing tests and benchmarks.

#include "host/actions/KeyboardLane.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace corvane::host_test {

// A text of exactly `count` characters in lines of about 60: ASCII with and without Shift,
// accents (precomposed and combining), CJK, Korean and emoji sequences.
inline QString longText(qsizetype count = 20000) {
    const QStringList words = {
        QStringLiteral("Hello,"),     QStringLiteral("world!"),           QStringLiteral("café"),
        QStringLiteral("naïve"),      QStringLiteral("e\u0301te\u0301"),  QStringLiteral("Ærøskøbing"),
        QStringLiteral("ñandú"),      QStringLiteral("中文输入测试"),     QStringLiteral("日本語のテキスト"),
        QStringLiteral("한국어"),     QStringLiteral("👍🏽"),         QStringLiteral("👩‍💻"),
        QStringLiteral("🎉"),          QStringLiteral("(x+y)*z=42;"),      QStringLiteral("~_~"),
        QStringLiteral("\"quoted\""), QStringLiteral("path/to/file.txt"), QStringLiteral("Grüße"),
    };
    QString text;
    qsizetype characters = 0;
    qsizetype line = 0;
    for (qsizetype index = 0; characters < count; ++index) {
        const QString word = (line == 0 ? QString() : QStringLiteral(" ")) + words[index % words.size()];
        for (const QString& character : KeyboardLane::characters(word)) {
            if (characters == count) break;
            text += character;
            ++characters;
            ++line;
        }
        if (line >= 60 && characters < count) {
            text += QLatin1Char('\n');
            ++characters;
            line = 0;
        }
    }
    return text;
}

}  // namespace corvane::host_test
