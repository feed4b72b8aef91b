#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"

#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/TestCompositor.h"

#include <QtCore/QTextBoundaryFinder>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using host_test::LineEditProbe;
using host_test::TestCompositor;

QStringList graphemesOf(const QString& text) {
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end; (end = finder.toNextBoundary()) > 0; start = end)
        characters.append(text.mid(start, end - start));
    return characters;
}

TEST(VirtualKeyboardKeyEventsWaylandTest, TypedCharactersArriveWhateverTheirScript) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    // The compositor has no keyboard until ours: it comes first, so the probe starts with one.
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    ASSERT_TRUE(keys.isTrusted());
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));

    // ASCII with and without Shift, accents (precomposed and combining), an emoji sequence,
    // CJK: more distinct characters than the layout has spare keys, so keys are reused.
    QString expected;
    const QStringList texts = {QStringLiteral("Hello, World! ~_~"), QStringLiteral("café naïve e\u0301"),
                               QStringLiteral("👍🏽 👩‍💻"),
                               QStringLiteral("中文输入测试，日本語のテキスト")};
    for (const QString& text : texts) {
        for (const QString& character : graphemesOf(text)) ASSERT_TRUE(keys.typeCharacter(character));
        expected += text;
    }
    // Typed together: more characters than a batch, each needing a spare key, the layout sent
    // between their keys.
    QString cjk;
    for (char32_t codePoint = 0x4E00; codePoint < 0x4E00 + 150; ++codePoint) cjk += QString::fromUcs4(&codePoint, 1);
    const QStringList together = graphemesOf(cjk);
    ASSERT_GT(together.size(), VirtualKeyboardKeyEvents::batchSize);
    ASSERT_EQ(keys.typeCharacters(together), together.size());
    expected += cjk;
    EXPECT_TRUE(probe.waitForText(expected)) << probe.text().toStdString();

    // A character without a key symbol ends the typing; the ones before it arrive.
    EXPECT_EQ(
        keys.typeCharacters({QStringLiteral("o"), QStringLiteral("k"), QString(QChar(0xFDD0)), QStringLiteral("x")}),
        2);
    EXPECT_TRUE(probe.waitForText(expected + QStringLiteral("ok"))) << probe.text().toStdString();
}

TEST(VirtualKeyboardKeyEventsWaylandTest, CombinationsArriveWithTheirModifiers) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));

    ASSERT_TRUE(keys.postKey({.keyCode = 40, .flags = ModifierFlag::control | ModifierFlag::shift}));
    ASSERT_TRUE(keys.postKey({.keyCode = 96, .flags = ModifierFlag::option}));
    ASSERT_TRUE(keys.postKey({.keyCode = 0, .flags = 0}));
    // A key with no modifier types into the field; the combinations arrive as shortcuts.
    EXPECT_TRUE(probe.waitForText(QStringLiteral("a")));
    EXPECT_EQ(probe.shortcuts(), (QStringList{QStringLiteral("Ctrl+Shift+K"), QStringLiteral("Alt+F5")}));
    // A key code the deck does not know posts nothing.
    EXPECT_FALSE(keys.postKey({.keyCode = 999, .flags = 0}));
}

TEST(VirtualKeyboardKeyEventsWaylandTest, WithoutACompositorNothingIsPosted) {
    VirtualKeyboardKeyEvents keys("/nonexistent/wayland-socket");
    EXPECT_FALSE(keys.isTrusted());
    EXPECT_FALSE(keys.postKey({.keyCode = 0, .flags = 0}));
    EXPECT_FALSE(keys.typeCharacter(QStringLiteral("a")));
}

}  // namespace
}  // namespace corvane
