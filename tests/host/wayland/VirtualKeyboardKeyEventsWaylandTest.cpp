#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"

#include "host/actions/KeyboardLane.h"
#include "tests/host/support/EventLoop.h"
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
    ASSERT_GT(together.size(), VirtualKeyboardKeyEvents::keysPerRun);
    ASSERT_EQ(keys.typeCharacters(together), together.size());
    expected += cjk;
    EXPECT_TRUE(probe.waitForText(expected)) << probe.text().toStdString();

    // A character without a key symbol ends the typing; the ones before it arrive.
    EXPECT_EQ(
        keys.typeCharacters({QStringLiteral("o"), QStringLiteral("k"), QString(QChar(0xFDD0)), QStringLiteral("x")}),
        2);
    EXPECT_TRUE(probe.waitForText(expected + QStringLiteral("ok"))) << probe.text().toStdString();
}

TEST(VirtualKeyboardKeyEventsWaylandTest, KeysTheLayoutHasAreTypedWithoutBlocking) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));

    // Until the compositor has the layout, typing builds and sends it first.
    EXPECT_FALSE(keys.typesWithoutBlocking({QStringLiteral("a")}));
    ASSERT_EQ(keys.typeCharacters({QStringLiteral("a")}), 1);
    const QStringList ascii = graphemesOf(QStringLiteral("bC! ~x"));
    ASSERT_TRUE(keys.typesWithoutBlocking(ascii));
    EXPECT_EQ(host_test::run(keys.typeCharactersWithoutBlocking(ascii)), ascii.size());

    // A character with no key yet needs a new layout, one without a key symbol has none, and
    // a longer text is paced for the program it goes to.
    const QString accented = QStringLiteral("é");
    EXPECT_FALSE(keys.typesWithoutBlocking({QStringLiteral("a"), accented}));
    EXPECT_FALSE(keys.typesWithoutBlocking({QString(QChar(0xFDD0))}));
    EXPECT_FALSE(keys.typesWithoutBlocking(QStringList(VirtualKeyboardKeyEvents::shortText + 1, QStringLiteral("a"))));
    ASSERT_EQ(keys.typeCharacters({accented}), 1);
    // Once it has a spare key, it is typed without blocking too, in order with the others.
    const QStringList mixed = {accented, QStringLiteral("a"), accented};
    ASSERT_TRUE(keys.typesWithoutBlocking(mixed));
    EXPECT_EQ(host_test::run(keys.typeCharactersWithoutBlocking(mixed)), mixed.size());
    EXPECT_TRUE(probe.waitForText(QStringLiteral("abC! ~xééaé"))) << probe.text().toStdString();
}

// Presses through the host's keyboard lane: the first builds the layout on the lane's worker,
// a later one whose keys the layout has types from the event loop, and one that needs a new
// key goes back to the worker; the text arrives whole and in order, and so do combinations
// between them, which leave from the event loop.
TEST(VirtualKeyboardKeyEventsWaylandTest, PressesTypeInOrderWhicheverThreadTypesThem) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));
    KeyboardLane lane(keys);

    QString expected;
    for (const QString& text :
         {QStringLiteral("ab"), QStringLiteral("cd-12"), QStringLiteral("ñ👍"), QStringLiteral("e👍ñ")}) {
        const auto typing = host_test::run([&lane, text]() -> QCoro::Task<KeyboardLane::Typing> {
            const auto turn = co_await lane.waitForTurn();
            co_return co_await lane.type(turn, KeyboardLane::characters(text));
        }());
        EXPECT_TRUE(typing.complete) << text.toStdString();
        expected += text;
        // Shift+Home then Right: the caret back at the end, whatever reached the field.
        for (const KeyCombination combination : {KeyCombination{.keyCode = 115, .flags = ModifierFlag::shift},
                                                 KeyCombination{.keyCode = 124, .flags = 0}}) {
            EXPECT_TRUE(host_test::run([&lane, combination]() -> QCoro::Task<bool> {
                const auto turn = co_await lane.waitForTurn();
                co_return co_await lane.postKey(turn, combination);
            }()));
        }
    }
    EXPECT_TRUE(probe.waitForText(expected)) << probe.text().toStdString();
}

TEST(VirtualKeyboardKeyEventsWaylandTest, CombinationsArriveWithTheirModifiers) {
    CORVANE_REQUIRE_TEST_COMPOSITOR();
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    LineEditProbe probe;
    ASSERT_TRUE(probe.start(TestCompositor::socket()));

    // Until the compositor has the layout, the first combination sends it and waits.
    const KeyCombination ctrlShiftK{.keyCode = 40, .flags = ModifierFlag::control | ModifierFlag::shift};
    EXPECT_FALSE(keys.postsKeyWithoutBlocking(ctrlShiftK));
    ASSERT_TRUE(keys.postKey(ctrlShiftK));
    // Then every combination's key is in it: they leave from the event loop, in order, and a
    // post is done once its requests have left, without waiting for the compositor's answer.
    const KeyCombination altF5{.keyCode = 96, .flags = ModifierFlag::option};
    ASSERT_TRUE(keys.postsKeyWithoutBlocking(altF5));
    QCoro::Task<bool> posted = keys.postKeyWithoutBlocking(altF5);
    ASSERT_TRUE(posted.isReady());
    ASSERT_TRUE(host_test::run(std::move(posted)));
    ASSERT_TRUE(keys.postKey({.keyCode = 0, .flags = 0}));
    ASSERT_TRUE(host_test::run(keys.postKeyWithoutBlocking({.keyCode = 11, .flags = 0})));
    // A key with no modifier types into the field; the combinations arrive as shortcuts.
    EXPECT_TRUE(probe.waitForText(QStringLiteral("ab")));
    EXPECT_EQ(probe.shortcuts(), (QStringList{QStringLiteral("Ctrl+Shift+K"), QStringLiteral("Alt+F5")}));
    // A key code the deck does not know posts nothing.
    EXPECT_FALSE(keys.postsKeyWithoutBlocking({.keyCode = 999, .flags = 0}));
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
