// Long texts typed through the compositor's virtual keyboard into other programs: a terminal
// (foot), a Qt text area and, under XWayland, xterm. Every character arrives and the program
// stays connected, however fast the host could send; a program that goes away mid-text fails
// the press with the reason. A paste reaches xterm under XWayland with Shift+Insert.

#include "host/actions/ClipboardInjector.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/TextInjector.h"
#include "host/platform/clipboard/DataControlClipboard.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"
#include "host/platform/time/SystemClock.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"

#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LongText.h"
#include "tests/host/support/PrivateSway.h"
#include "tests/host/support/TestCompositor.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using host_test::longText;
using host_test::PrivateSway;
using host_test::TestCompositor;
using host_test::waitUntil;

// Generous: 20,000 characters at the keyboard's pace take about half a minute.
constexpr std::chrono::seconds typingBound{240};

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A terminal running `cat` into a file, with the terminal's echo and line editing off: the file
// holds every character the terminal received, as it received them.
QStringList catInto(const QString& file) {
    return {QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(file)};
}

// The press: the text typed through the host's keyboard lane, failing as TextInjector fails.
ActionOutcome typeLongText(VirtualKeyboardKeyEvents& keys, const QString& text) {
    KeyboardLane lane(keys);
    return host_test::run([&]() -> QCoro::Task<ActionOutcome> {
        const auto turn = co_await lane.waitForTurn();
        const auto typing = co_await lane.type(turn, KeyboardLane::characters(text));
        if (typing.complete) co_return ActionOutcome{};
        co_return std::unexpected(InjectionError::keystrokeFailed(typing.failure));
    }());
}

class LongTextWaylandTest : public testing::Test {
protected:
    void SetUp() override {
        CORVANE_REQUIRE_TEST_COMPOSITOR();
        ASSERT_TRUE(files_.isValid());
    }

    // Starts foot on the test services' compositor, typing into `file`, and waits until it has
    // the focus.
    bool startFoot(const QString& file) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), TestCompositor::socket());
        environment.remove(QStringLiteral("DISPLAY"));
        terminal_.setProcessEnvironment(environment);
        terminal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal_.setStandardOutputFile(QProcess::nullDevice());
        terminal_.start(QStringLiteral("foot"),
                        QStringList{QStringLiteral("-o"), QStringLiteral("scrollback.lines=100")} + catInto(file));
        return terminal_.waitForStarted(10000) &&
               waitUntil([&] { return QFile::exists(file) && focusedApplication() == QStringLiteral("foot"); },
                         host_test::desktopWaitBound);
    }

    static QString focusedApplication() {
        const auto tree = TestCompositor::swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
        if (!tree) return {};
        std::function<QString(const QJsonObject&)> find = [&](const QJsonObject& node) -> QString {
            if (node.value(QStringLiteral("focused")).toBool()) return node.value(QStringLiteral("app_id")).toString();
            for (const QString& children : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")})
                for (const QJsonValue& child : node.value(children).toArray())
                    if (QString found = find(child.toObject()); !found.isEmpty()) return found;
            return {};
        };
        return find(tree->object());
    }

    void TearDown() override {
        if (terminal_.state() == QProcess::NotRunning) return;
        terminal_.kill();
        terminal_.waitForFinished(10000);
    }

    QTemporaryDir files_;
    QProcess terminal_;
};

TEST_F(LongTextWaylandTest, TwentyThousandCharactersArriveWholeInATerminal) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    ASSERT_TRUE(keys.isTrusted());
    const QString file = files_.filePath(QStringLiteral("typed"));
    if (QStandardPaths::findExecutable(QStringLiteral("foot")).isEmpty())
        GTEST_SKIP() << "needs foot (scripts/setup installs it)";
    ASSERT_TRUE(startFoot(file));

    const QString text = longText();
    ASSERT_EQ(KeyboardLane::characters(text).size(), 20000);
    const ActionOutcome outcome = typeLongText(keys, text);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().errorDescription();
    const QByteArray expected = text.toUtf8();
    EXPECT_TRUE(waitUntil([&] { return contents(file).size() >= expected.size(); }, typingBound));
    EXPECT_EQ(contents(file), expected);
    // The terminal is still there, connected: it takes more.
    EXPECT_EQ(terminal_.state(), QProcess::Running);
    ASSERT_TRUE(typeLongText(keys, QStringLiteral("ok")).has_value());
    EXPECT_TRUE(waitUntil([&] { return contents(file) == expected + "ok"; }));
}

TEST_F(LongTextWaylandTest, ATerminalClosedMidTextFailsThePressWithTheReason) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    const QString file = files_.filePath(QStringLiteral("typed"));
    if (QStandardPaths::findExecutable(QStringLiteral("foot")).isEmpty())
        GTEST_SKIP() << "needs foot (scripts/setup installs it)";
    ASSERT_TRUE(startFoot(file));

    // Killed once part of the text arrived.
    QTimer killer;
    killer.setInterval(20);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (contents(file).size() < 2000) return;
        terminal_.kill();
        killer.stop();
    });
    killer.start();
    const QString text = longText();
    KeyboardLane lane(keys);
    const auto typing = host_test::run([&]() -> QCoro::Task<KeyboardLane::Typing> {
        const auto turn = co_await lane.waitForTurn();
        co_return co_await lane.type(turn, KeyboardLane::characters(text));
    }());
    EXPECT_FALSE(typing.complete);
    EXPECT_LT(typing.typed, 20000);
    EXPECT_NE(typing.failure.find("Wayland virtual keyboard: the window being typed into closed after"),
              std::string::npos)
        << typing.failure;
    const InjectionError error = InjectionError::keystrokeFailed(typing.failure);
    EXPECT_EQ(error.errorCode(), "keystroke_failed");
}

// A Qt text area: Qt reads its connection on a thread of its own, but handles each key on its
// main thread, where the text area lays out the text again.
TEST_F(LongTextWaylandTest, TwentyThousandCharactersArriveWholeInAQtTextArea) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    const QString file = files_.filePath(QStringLiteral("area"));
    QProcess area;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), TestCompositor::socket());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("DISPLAY"));
    area.setProcessEnvironment(environment);
    area.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    area.start(QStringLiteral(CORVANE_TEXT_AREA_PROBE), {file});
    ASSERT_TRUE(area.waitForStarted(10000));
    QByteArray said;
    QObject::connect(&area, &QProcess::readyReadStandardOutput, [&] { said += area.readAllStandardOutput(); });
    ASSERT_TRUE(waitUntil([&] { return said.contains("ready"); }, host_test::desktopWaitBound));

    const QString text = longText();
    const ActionOutcome outcome = typeLongText(keys, text);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().errorDescription();
    const QByteArray expected = text.toUtf8();
    EXPECT_TRUE(waitUntil(
        [&] {
            said.clear();
            area.write("save\n");
            if (!waitUntil([&] { return said.contains("saved") || area.state() != QProcess::Running; })) return false;
            return contents(file) == expected || area.state() != QProcess::Running;
        },
        typingBound));
    EXPECT_EQ(contents(file), expected);
    EXPECT_EQ(area.state(), QProcess::Running);
    area.closeWriteChannel();
    if (!area.waitForFinished(10000)) area.kill();
}

// XWayland: sway with it, of this test's own (the test services' sway runs without).
class XWaylandTest : public testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
            GTEST_SKIP() << "needs Xwayland and xterm";
        if (!sway_.start()) GTEST_SKIP() << "sway with XWayland did not start: " << sway_.log().toStdString();
        keys_ = std::make_unique<VirtualKeyboardKeyEvents>(sway_.socket().toStdString());
        ASSERT_TRUE(keys_->isTrusted());
    }

    // xterm started by sway (so on its X display, as the compositor's user), running `cat` into
    // a file of the shared folder.
    bool startXterm(const QString& file) {
        const QString command = QStringLiteral(
                                    "exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -u8 -e sh -c "
                                    "'stty -icanon -echo; exec cat > %1'")
                                    .arg(file);
        if (!sway_.swaymsg({command})) return false;
        return waitUntil([&] { return QFile::exists(file) && sway_.focusedApplication() == QStringLiteral("XTerm"); },
                         host_test::desktopWaitBound);
    }

    void TearDown() override {
        if (!keys_) return;
        sway_.swaymsg({QStringLiteral("[class=\"XTerm\"] kill")});
    }

    PrivateSway sway_{true};
    std::unique_ptr<VirtualKeyboardKeyEvents> keys_;
};

TEST_F(XWaylandTest, TwentyThousandCharactersArriveWholeInXterm) {
    const QString file = sway_.files() + QStringLiteral("/typed");
    ASSERT_TRUE(startXterm(file)) << sway_.log().toStdString();
    const QString text = longText();
    const ActionOutcome outcome = typeLongText(*keys_, text);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().errorDescription();
    const QByteArray expected = text.toUtf8();
    EXPECT_TRUE(waitUntil([&] { return contents(file).size() >= expected.size(); }, typingBound));
    EXPECT_EQ(contents(file), expected);
    EXPECT_EQ(sway_.focusedApplication(), QStringLiteral("XTerm"));
}

TEST_F(XWaylandTest, APasteReachesXtermWithShiftInsert) {
    const QString file = sway_.files() + QStringLiteral("/pasted");
    ASSERT_TRUE(startXterm(file)) << sway_.log().toStdString();
    WaylandDisplay display(sway_.socket().toStdString());
    display.watch();
    ForeignToplevelWindowLayer windows(display);
    DataControlClipboard clipboard(display, DataControlClipboard::Selection::clipboard);
    DataControlClipboard selection(display, DataControlClipboard::Selection::primary);
    KeyboardLane lane(*keys_);
    SystemClock clock;
    ClipboardInjector clipboardInjector(clipboard, selection, windows, lane, clock);
    TextInjector injector(lane, clipboardInjector);
    ASSERT_TRUE(waitUntil([&] { return windows.activeWindow().has_value(); }));
    ASSERT_TRUE(clipboardInjector.canWrite());

    const QString pasted = QStringLiteral("pasted ✓ 中文 👍🏽\nsecond line");
    const ActionOutcome outcome = host_test::run(injector.injectViaClipboard(pasted.toStdString(), true));
    ASSERT_TRUE(outcome.has_value()) << outcome.error().errorDescription();
    EXPECT_TRUE(waitUntil([&] { return contents(file) == pasted.toUtf8(); }, host_test::desktopWaitBound))
        << contents(file).toStdString();
}

}  // namespace
}  // namespace corvane
