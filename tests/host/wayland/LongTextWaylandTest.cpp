// Long texts typed through the compositor's virtual keyboard into other programs, with every
// processor the test may use kept busy: a terminal (foot), a Qt text area and, under XWayland,
// xterm, a Qt text area (xcb) and a GTK text view (x11). The texts are as varied as users' (over
// 200 distinct symbols, and one with more than the layout has keys for): every character
// arrives as it was typed and the program stays connected; a program that goes away or loses the
// focus mid-text fails the press with the reason, and nothing reaches the window that took the
// focus. A paste reaches xterm under XWayland with Shift+Insert.

#include "host/actions/ClipboardInjector.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/TextInjector.h"
#include "host/platform/clipboard/DataControlClipboard.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"
#include "host/platform/keyboard/VirtualKeymap.h"
#include "host/platform/time/SystemClock.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"

#include "tests/host/support/BusyLoops.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LongText.h"
#include "tests/host/support/PrivateSway.h"
#include "tests/host/support/TestCompositor.h"

#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvane {
namespace {

using host_test::BusyLoops;
using host_test::longText;
using host_test::PrivateSway;
using host_test::TestCompositor;
using host_test::waitUntil;

// Generous: a long text at the keyboard's pace takes a few seconds.
constexpr std::chrono::seconds typingBound{120};
// Long enough for every symbol of the long text to come several times.
constexpr qsizetype textLength = 2000;

// Where the received text first differs from the typed one, for a failure's message.
std::string firstDifference(const QByteArray& received, const QByteArray& expected) {
    qsizetype at = 0;
    while (at < received.size() && at < expected.size() && received[at] == expected[at]) ++at;
    return "from byte " + std::to_string(at) + " of " + std::to_string(expected.size()) + ": \"" +
           received.mid(at, 40).toStdString() + "\" for \"" + expected.mid(at, 40).toStdString() + "\"";
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A terminal running `cat` into a file, with the terminal's echo off: the file holds every
// character the terminal received, as it received them, or with its line editing on
// (`lines`), as a shell would read them: whole lines only.
QStringList catInto(const QString& file, bool lines = false) {
    return {QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("stty %1 -echo; exec cat > '%2'")
                .arg(lines ? QStringLiteral("icanon") : QStringLiteral("-icanon"), file)};
}

// The keys of a text with its second half held back until release(): a test that stops, kills
// or leaves the window mid-text does so on a timer once part of the text arrived, as a user
// would, and on a busy machine the typing could otherwise end first. Whatever the moment of the
// test's act, part of the text is still to come.
class HeldMidText final : public KeyEvents {
public:
    explicit HeldMidText(KeyEvents& keys) : keys_(keys) {}

    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        releasedChanged_.notify_all();
    }

    bool isTrusted() const override { return keys_.isTrusted(); }
    std::string route() const override { return keys_.route(); }
    std::string lastFailure() const override { return keys_.lastFailure(); }
    std::string failureDetail() const override { return keys_.failureDetail(); }
    void beginText(const QStringList& characters) override {
        half_ = characters.size() / 2;
        typed_ = 0;
        keys_.beginText(characters);
    }
    void endText() override { keys_.endText(); }
    bool postKey(KeyCombination combination) override { return keys_.postKey(combination); }
    bool typeCharacter(const QString& character) override { return keys_.typeCharacter(character); }
    qsizetype typeCharacters(const QStringList& characters) override {
        if (typed_ >= half_) {
            // Bounded, so a test whose act never comes fails instead of hanging.
            std::unique_lock lock(mutex_);
            releasedChanged_.wait_for(lock, host_test::desktopWaitBound, [this] { return released_; });
        }
        const qsizetype typed = keys_.typeCharacters(characters);
        typed_ += typed;
        return typed;
    }

private:
    KeyEvents& keys_;
    qsizetype half_ = 0;
    qsizetype typed_ = 0;
    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
};

// The press: the text typed through the host's keyboard lane, failing as TextInjector fails.
ActionOutcome typeLongText(KeyEvents& keys, const QString& text) {
    KeyboardLane lane(keys);
    return host_test::run([&]() -> QCoro::Task<ActionOutcome> {
        const auto turn = co_await lane.waitForTurn();
        const auto typing = co_await lane.type(turn, KeyboardLane::characters(text));
        if (typing.complete) co_return ActionOutcome{};
        co_return std::unexpected(InjectionError::keystrokeFailed(typing.failure));
    }());
}

// What a press typed into `file`: the text whole, as typed, once the press succeeded.
void expectReceivedWhole(const ActionOutcome& outcome, const QString& text, const QString& file) {
    ASSERT_TRUE(outcome.has_value()) << outcome.error().errorDescription();
    const QByteArray expected = text.toUtf8();
    EXPECT_TRUE(waitUntil([&] { return contents(file) == expected; }, typingBound))
        << firstDifference(contents(file), expected);
}

class LongTextWaylandTest : public testing::Test {
protected:
    void SetUp() override {
        CORVANE_REQUIRE_TEST_COMPOSITOR();
        ASSERT_TRUE(files_.isValid());
    }

    // Starts foot on the test services' compositor under the application id, running `cat`
    // into `file`, and waits until it has the focus.
    bool startFoot(const QString& file, const QString& appId = QStringLiteral("foot"), bool lines = false) {
        QProcess& terminal = *terminals_.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), TestCompositor::socket());
        environment.remove(QStringLiteral("DISPLAY"));
        terminal.setProcessEnvironment(environment);
        terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        terminal.setStandardOutputFile(QProcess::nullDevice());
        terminal.start(QStringLiteral("foot"), QStringList{QStringLiteral("--app-id"), appId, QStringLiteral("-o"),
                                                           QStringLiteral("scrollback.lines=100")} +
                                                   catInto(file, lines));
        return terminal.waitForStarted(10000) &&
               waitUntil([&] { return QFile::exists(file) && focusedApplication() == appId; },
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
        for (const auto& terminal : terminals_) {
            if (terminal->state() == QProcess::NotRunning) continue;
            terminal->kill();
            terminal->waitForFinished(10000);
        }
    }

    QTemporaryDir files_;
    std::vector<std::unique_ptr<QProcess>> terminals_;
};

// The tests that type into foot.
class TerminalWaylandTest : public LongTextWaylandTest {
protected:
    void SetUp() override {
        LongTextWaylandTest::SetUp();
        if (IsSkipped()) return;
        if (QStandardPaths::findExecutable(QStringLiteral("foot")).isEmpty())
            GTEST_SKIP() << "needs foot (scripts/setup installs it)";
    }
};

TEST_F(TerminalWaylandTest, ALongTextArrivesWholeInATerminalOnABusyMachine) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    ASSERT_TRUE(keys.isTrusted());
    const QString file = files_.filePath(QStringLiteral("typed"));
    ASSERT_TRUE(startFoot(file));

    const QString text = longText(textLength);
    ASSERT_GE(host_test::distinctSymbols(text), 150);
    {
        const BusyLoops load;
        expectReceivedWhole(typeLongText(keys, text), text, file);
    }
    // The terminal is still there, connected: it takes more.
    EXPECT_EQ(terminals_.front()->state(), QProcess::Running);
    ASSERT_TRUE(typeLongText(keys, QStringLiteral("ok")).has_value());
    EXPECT_TRUE(waitUntil([&] { return contents(file) == text.toUtf8() + "ok"; }));
}

TEST_F(TerminalWaylandTest, ATerminalClosedMidTextFailsThePressWithTheReason) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    const QString file = files_.filePath(QStringLiteral("typed"));
    ASSERT_TRUE(startFoot(file));
    HeldMidText held(keys);

    // Killed once part of the text arrived.
    QTimer killer;
    killer.setInterval(20);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (contents(file).size() < 1000) return;
        terminals_.front()->kill();
        killer.stop();
        held.release();
    });
    killer.start();
    const QStringList characters = KeyboardLane::characters(longText(textLength));
    KeyboardLane lane(held);
    const auto typing = host_test::run([&]() -> QCoro::Task<KeyboardLane::Typing> {
        const auto turn = co_await lane.waitForTurn();
        co_return co_await lane.type(turn, characters);
    }());
    EXPECT_FALSE(typing.complete);
    EXPECT_LT(typing.typed, characters.size());
    EXPECT_NE(typing.failure.find("Wayland virtual keyboard: the window being typed into closed after"),
              std::string::npos)
        << typing.failure;
    const InjectionError error = InjectionError::keystrokeFailed(typing.failure);
    EXPECT_EQ(error.errorCode(), "keystroke_failed");
}

// Stops the terminal's program, as a busy or swapping machine stops a program, once part of the
// text arrived in `file`; the keys after the text's first half wait for it.
class Stopper {
public:
    Stopper(QProcess& terminal, const QString& file, HeldMidText& held) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, &terminal, file, &held] {
            if (contents(file).size() < 1000) return;
            ::kill(static_cast<pid_t>(terminal.processId()), SIGSTOP);
            timer_.stop();
            stopped_ = true;
            held.release();
        });
        timer_.start();
    }
    bool stopped() const { return stopped_; }

private:
    QTimer timer_;
    bool stopped_ = false;
};

// A terminal that stops reading for a few seconds mid-text: typing waits for it, and it gets the
// whole text, still connected (the compositor disconnects a program whose unread keys fill its
// connection: at the keyboard's pace, after about a second and a half).
TEST_F(TerminalWaylandTest, ATerminalThatStopsReadingForAWhileIsWaitedFor) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    const QString file = files_.filePath(QStringLiteral("typed"));
    ASSERT_TRUE(startFoot(file));
    QProcess& terminal = *terminals_.front();
    HeldMidText held(keys);
    const Stopper stopper(terminal, file, held);
    QTimer resume;
    resume.setSingleShot(true);
    QObject::connect(&resume, &QTimer::timeout, [&] { ::kill(static_cast<pid_t>(terminal.processId()), SIGCONT); });
    QTimer stopWatch;
    stopWatch.setInterval(20);
    QObject::connect(&stopWatch, &QTimer::timeout, [&] {
        if (!stopper.stopped()) return;
        resume.start(std::chrono::seconds{3});
        stopWatch.stop();
    });
    stopWatch.start();

    const QString text = longText(2 * textLength);
    expectReceivedWhole(typeLongText(held, text), text, file);
    EXPECT_TRUE(stopper.stopped());
    EXPECT_EQ(terminal.state(), QProcess::Running);
}

// One that stops for good: the press fails with the reason, before the compositor would
// disconnect it, and the terminal takes the next text once it reads again.
TEST_F(TerminalWaylandTest, ATerminalThatStopsReadingFailsThePressAndStaysConnected) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString(), std::chrono::seconds{1});
    const QString file = files_.filePath(QStringLiteral("typed"));
    ASSERT_TRUE(startFoot(file));
    QProcess& terminal = *terminals_.front();
    HeldMidText held(keys);
    const Stopper stopper(terminal, file, held);

    const ActionOutcome outcome = typeLongText(held, longText(2 * textLength));
    ASSERT_FALSE(outcome.has_value());
    EXPECT_NE(outcome.error().errorDescription().find("stopped reading its keys for 1 s after"), std::string::npos)
        << outcome.error().errorDescription();
    ::kill(static_cast<pid_t>(terminal.processId()), SIGCONT);
    ASSERT_TRUE(typeLongText(keys, QStringLiteral("ok")).has_value());
    EXPECT_TRUE(waitUntil([&] { return contents(file).endsWith("ok"); }, typingBound));
    EXPECT_EQ(terminal.state(), QProcess::Running);
}

// The user moves the focus to another terminal mid-text, one whose program reads whole lines as
// a shell does: the press fails, and not one character of the text reaches that program.
TEST_F(TerminalWaylandTest, NothingOfTheTextReachesTheWindowThatTookTheFocus) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    const QString shell = files_.filePath(QStringLiteral("shell"));
    const QString typed = files_.filePath(QStringLiteral("typed"));
    ASSERT_TRUE(startFoot(shell, QStringLiteral("corvane-shell"), true));
    ASSERT_TRUE(startFoot(typed, QStringLiteral("corvane-typed")));
    HeldMidText held(keys);

    QTimer mover;
    mover.setInterval(20);
    QObject::connect(&mover, &QTimer::timeout, [&] {
        if (contents(typed).size() < 1000) return;
        TestCompositor::swaymsg({QStringLiteral("[app_id=\"corvane-shell\"] focus")});
        mover.stop();
        held.release();
    });
    mover.start();
    const QString text = longText(textLength);
    KeyboardLane lane(held);
    KeyboardLane::Typing typing;
    {
        const BusyLoops load;
        typing = host_test::run([&]() -> QCoro::Task<KeyboardLane::Typing> {
            const auto turn = co_await lane.waitForTurn();
            co_return co_await lane.type(turn, KeyboardLane::characters(text));
        }());
    }
    EXPECT_FALSE(typing.complete);
    EXPECT_NE(typing.failure.find("(foot) lost the keyboard focus after"), std::string::npos) << typing.failure;
    EXPECT_TRUE(text.toUtf8().startsWith(contents(typed)));

    // The next press reaches the other terminal alone.
    ASSERT_TRUE(typeLongText(keys, QStringLiteral("ok\n")).has_value());
    EXPECT_TRUE(waitUntil([&] { return contents(shell).endsWith("ok\n"); }));
    EXPECT_EQ(contents(shell), "ok\n");
}

// A Qt text area: Qt reads its connection on a thread of its own, but handles each key on its
// main thread, where the text area lays out the text again.
TEST_F(LongTextWaylandTest, ALongTextArrivesWholeInAQtTextAreaOnABusyMachine) {
    VirtualKeyboardKeyEvents keys(TestCompositor::socket().toStdString());
    const QString file = files_.filePath(QStringLiteral("area"));
    QProcess area;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), TestCompositor::socket());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("DISPLAY"));
    area.setProcessEnvironment(environment);
    area.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    area.start(QStringLiteral(CORVANE_TEXT_AREA_PROBE), {file, QStringLiteral("--save-changes")});
    ASSERT_TRUE(area.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(file); }, host_test::desktopWaitBound));

    const QString text = longText(textLength);
    {
        const BusyLoops load;
        expectReceivedWhole(typeLongText(keys, text), text, file);
    }
    EXPECT_EQ(area.state(), QProcess::Running);
    area.kill();
    area.waitForFinished(10000);
}

// XWayland: sway with it, of this test's own (the test services' sway runs without). X programs
// are started by sway, so as the compositor's user, on its X display.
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

    // An X program started by sway (`command`), which writes what it received to `file` once it
    // has the focus: waits until the file is there and, with `className`, sway focused it.
    bool startXProgram(const QString& command, const QString& file, const QString& className = {}) {
        if (!sway_.swaymsg({QStringLiteral("exec ") + command})) return false;
        return waitUntil(
            [&] { return QFile::exists(file) && (className.isEmpty() || sway_.focusedApplication() == className); },
            host_test::desktopWaitBound);
    }

    // xterm running `cat` into a file of the shared folder.
    bool startXterm(const QString& file) { return startXProgram(xtermCommand(file), file, QStringLiteral("XTerm")); }
    static QString xtermCommand(const QString& file) {
        return QStringLiteral("env LANG=C.UTF-8 LC_ALL=C.UTF-8 xterm -u8 -e sh -c 'stty -icanon -echo; exec cat > %1'")
            .arg(file);
    }

    void TearDown() override {
        if (!keys_) return;
        sway_.swaymsg({QStringLiteral("[class=\".*\"] kill")});
    }

    PrivateSway sway_{true};
    std::unique_ptr<VirtualKeyboardKeyEvents> keys_;
};

// Each program under XWayland reads the layout the virtual keyboard sends through the X server,
// later than the keys that follow it: a key must not change its symbol before the program read
// the keys that came before.
TEST_F(XWaylandTest, ALongTextArrivesWholeInXProgramsOnABusyMachine) {
    const QString text = longText(textLength);
    struct Program {
        const char* name;
        QString file;
        QString command;
        QString className;
    };
    const QString files = sway_.files();
    const Program programs[] = {
        {"xterm", files + QStringLiteral("/xterm"), xtermCommand(files + QStringLiteral("/xterm")),
         QStringLiteral("XTerm")},
        {"Qt (xcb)",
         files + QStringLiteral("/qt"),
         QStringLiteral("env QT_QPA_PLATFORM=xcb %1 %2 --save-changes")
             .arg(QStringLiteral(CORVANE_TEXT_AREA_PROBE), files + QStringLiteral("/qt")),
         {}},
        {"GTK (x11)",
         files + QStringLiteral("/gtk"),
         QStringLiteral("env GDK_BACKEND=x11 %1 %2")
             .arg(QStringLiteral(CORVANE_GTK_TEXT_VIEW_PROBE), files + QStringLiteral("/gtk")),
         {}},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        ASSERT_TRUE(startXProgram(program.command, program.file, program.className)) << sway_.log().toStdString();
        const BusyLoops load;
        expectReceivedWhole(typeLongText(*keys_, text), text, program.file);
    }
}

// A text with more distinct symbols than the layout has spare keys: keys take new symbols, each
// once it rested, and the GTK text view (the quickest to read a new layout, the slowest to get
// to its keys) still receives every character as typed.
TEST_F(XWaylandTest, ATextWithMoreSymbolsThanSpareKeysArrivesWhole) {
    const QString file = sway_.files() + QStringLiteral("/gtk");
    ASSERT_TRUE(startXProgram(
        QStringLiteral("env GDK_BACKEND=x11 %1 %2").arg(QStringLiteral(CORVANE_GTK_TEXT_VIEW_PROBE), file), file));
    // Long enough for keys to change their symbols several times over.
    const QString text = host_test::manySymbolsText(800, 2 * static_cast<int>(VirtualKeymap::spareKeyCount()));
    ASSERT_GT(host_test::distinctSymbols(text), 2 * static_cast<qsizetype>(VirtualKeymap::spareKeyCount()));
    const BusyLoops load;
    expectReceivedWhole(typeLongText(*keys_, text), text, file);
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
