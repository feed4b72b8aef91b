#pragma once

// A long text for typing tests and benchmarks.

#include "host/actions/KeyboardLane.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <iterator>

namespace corvane::host_test {

// A text of exactly `count` characters in lines of about 60, as varied as users' texts: ASCII
// with and without Shift, accents (precomposed and combining), Greek, Cyrillic and Hebrew, CJK,
// Korean and emoji sequences; over 200 distinct code points, 120 of them beyond ASCII, every one
// of them within the first 600 characters. A text of a dozen symbols hides faults that only show
// once a keyboard runs out of keys for new ones.
inline QString longText(qsizetype count = 20000) {
    const QStringList words = {
        QStringLiteral("Hello,"),
        QStringLiteral("café"),
        QStringLiteral("中文输入测试"),
        QStringLiteral("한국어"),
        QStringLiteral("👍🏽"),
        QStringLiteral("world!"),
        QStringLiteral("naïve"),
        QStringLiteral("日本語のテキスト"),
        QStringLiteral("음한요문"),
        QStringLiteral("👩‍💻"),
        QStringLiteral("(x+y)*z=42;"),
        QStringLiteral("e\u0301te\u0301"),
        QStringLiteral("漢字仮名交じり文"),
        QStringLiteral("안녕하세요"),
        QStringLiteral("🎉"),
        QStringLiteral("~_~"),
        QStringLiteral("Ærøskøbing"),
        QStringLiteral("東京都渋谷区"),
        QStringLiteral("키보드입력"),
        QStringLiteral("🚀"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("ñandú"),
        QStringLiteral("春夏秋冬"),
        QStringLiteral("대한민국"),
        QStringLiteral("😀"),
        QStringLiteral("path/to/file.txt"),
        QStringLiteral("Grüße"),
        QStringLiteral("我们的生活"),
        QStringLiteral("감사합니다"),
        QStringLiteral("🌍"),
        QStringLiteral("QUICK"),
        QStringLiteral("façade"),
        QStringLiteral("电脑键盘"),
        QStringLiteral("❤️"),
        QStringLiteral("brown"),
        QStringLiteral("déjà-vu"),
        QStringLiteral("文字化け"),
        QStringLiteral("🇫🇷"),
        QStringLiteral("fox#1"),
        QStringLiteral("Œuvre"),
        QStringLiteral("🐍"),
        QStringLiteral("jumps@over"),
        QStringLiteral("Łódź"),
        QStringLiteral("☕"),
        QStringLiteral("lazy{dog}"),
        QStringLiteral("Ångström"),
        QStringLiteral("[0-9]"),
        QStringLiteral("Dvořák"),
        QStringLiteral("a<b>c"),
        QStringLiteral("Žluťoučký"),
        QStringLiteral("50%"),
        QStringLiteral("crème"),
        QStringLiteral("$7.89"),
        QStringLiteral("brûlée"),
        QStringLiteral("^caret"),
        QStringLiteral("Þórður"),
        QStringLiteral("&amp"),
        QStringLiteral("İçel"),
        QStringLiteral("back\\slash"),
        QStringLiteral("Ξένος"),
        QStringLiteral("`tick`"),
        QStringLiteral("Привет"),
        QStringLiteral("'single'"),
        QStringLiteral("שלום"),
        QStringLiteral("pipe|"),
        QStringLiteral("why?"),
        QStringLiteral("WVXJ"),
        QStringLiteral("KGM"),
        QStringLiteral("ZYPH"),
    };
    QString text;
    qsizetype characters = 0;
    qsizetype line = 0;
    // Each round takes every word once, in another order, so the symbols do not come back in one
    // cycle (the strides have no factor in common with the number of words).
    constexpr qsizetype strides[] = {1, 2, 4, 5, 7};
    for (qsizetype index = 0; characters < count; ++index) {
        const qsizetype round = index / words.size();
        const qsizetype stride = strides[round % std::size(strides)];
        const QString& next = words[((index % words.size()) * stride + round) % words.size()];
        const QString word = (line == 0 ? QString() : QStringLiteral(" ")) + next;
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

// A text of exactly `count` characters in lines of about 60 over `symbols` distinct CJK
// ideographs, taken in turn: with more of them than a keyboard has keys to spare, every one is
// new when it comes again, and keys change their symbols all along the text.
inline QString manySymbolsText(qsizetype count, int symbols) {
    QString text;
    for (qsizetype index = 0; index < count; ++index) {
        if (index % 61 == 60) {
            text += QLatin1Char('\n');
            continue;
        }
        const char32_t codePoint = 0x4E00 + static_cast<char32_t>(index % symbols);
        text += QString::fromUcs4(&codePoint, 1);
    }
    return text;
}

// The distinct code points of a text: what a keyboard needs symbols for.
inline qsizetype distinctSymbols(const QString& text) {
    QSet<char32_t> symbols;
    for (const char32_t codePoint : text.toUcs4()) symbols.insert(codePoint);
    return symbols.size();
}

}  // namespace corvane::host_test
