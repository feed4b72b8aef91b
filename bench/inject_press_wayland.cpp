// An authenticated press ("client.execute") of a button that types ten characters into the text
// field of another program on the Wayland compositor of the test services (a headless sway),
// through the compositor's virtual keyboard; the press is answered once the text field has all
// ten, and the field is emptied before the next press leaves. Likewise a press of a button
// whose keystroke is Ctrl+Shift+K, answered once the field's program received the shortcut.
// Each against its floor, measured in the same run: a bare Wayland client typing the same ten
// characters, or pressing the same shortcut, into the same field. The long text: the same
// 20,000 characters typed through the host's keyboard into a terminal, on Wayland (foot,
// through the virtual keyboard) against X11 (xterm on the test display, through XTest), each
// timed until the terminal received the whole text. Printed as figures, without a target: the
// presses and the bare client against a bare QtWebSockets echo of the same frame on 127.0.0.1,
// which no program that waits for another program's window can come near. Runs under
// scripts/with-test-services, with foot installed.

#include "bench/support/PhoneLinkRounds.h"
#include "bench/support/Ratio.h"
#include "host/actions/ApplicationActions.h"
#include "host/actions/ClipboardInjector.h"
#include "host/actions/DictationAction.h"
#include "host/actions/KeyboardLane.h"
#include "host/actions/LiveItemActions.h"
#include "host/actions/ShortcutAction.h"
#include "host/actions/SystemActionExecutor.h"
#include "host/actions/TabSwitchAction.h"
#include "host/actions/TextInjectionService.h"
#include "host/actions/TextInjector.h"
#include "host/platform/clipboard/DataControlClipboard.h"
#include "host/platform/desktop/ScriptedSystemActions.h"
#include "host/platform/keyboard/VirtualKeyboardKeyEvents.h"
#include "host/platform/keyboard/X11KeyEvents.h"
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/X11WindowLayer.h"
#include "tests/host/support/LineEditProbe.h"
#include "tests/host/support/LongText.h"
#include "tests/host/support/TestCompositor.h"
#include "tests/host/support/simulated/SimulatedApplicationLauncher.h"
#include "tests/host/support/simulated/SimulatedBrowserTabSwitching.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedNotifications.h"
#include "tests/host/support/simulated/SimulatedScriptRunner.h"
#include "tests/host/support/simulated/SimulatedShortcutRunner.h"
#include "tests/host/support/simulated/SimulatedSpaceSwitching.h"
#include "tests/host/support/simulated/SimulatedVSCodeWindowFocusing.h"

#include <benchmark/benchmark.h>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <wayland-client.h>
#include <wayland-protocols/virtual-keyboard-unstable-v1-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string_view>

namespace {

using namespace corvane;
using namespace corvane::bench;

constexpr const char* typedText = "wayland-10";

// One page with a button that types the ten characters and one that presses Ctrl+Shift+K,
// without a cooldown.
Config typingDeck() {
    const std::string text = std::string(R"(version: 1
grid:
  columns: 4
injection:
  mode: keystrokes
  plainText: true
  appendNewline: false
  cooldownMs: 0
pages:
  - id: home
    label: Home
    buttons:
      - id: type-ten
        label: Type
        prompt: ")") + typedText +
                             "\"\n"
                             "      - id: press-shortcut\n"
                             "        label: Shortcut\n"
                             "        action: keystroke\n"
                             "        keystroke: ctrl+shift+k\n";
    auto document = yaml::parse(text);
    if (!document) {
        std::fprintf(stderr, "the typing deck does not parse\n");
        std::exit(1);
    }
    auto decoded = codec::decodeYAML<Config>((*document)->root());
    if (!decoded) {
        std::fprintf(stderr, "the typing deck does not decode\n");
        std::exit(1);
    }
    return *decoded;
}

QString compositor() {
    const QString socket = qEnvironmentVariable("CORVANE_TEST_WAYLAND_DISPLAY");
    if (socket.isEmpty()) {
        std::fprintf(stderr, "needs the Wayland compositor of scripts/with-test-services\n");
        std::exit(1);
    }
    return socket;
}

// The text field of another program on the compositor, which both the host's presses and the
// bare keyboard type into (the compositor gives the keys of either to the focused window).
host_test::LineEditProbe& textField() {
    static host_test::LineEditProbe field;
    static const bool started = [] {
        if (!field.start(compositor())) {
            std::fprintf(stderr, "the text field did not start on the compositor\n");
            std::exit(1);
        }
        // A small floating field rather than one tiled over the whole output: it repaints after
        // every character, and a full-output repaint in software is the client's time, not
        // the press's.
        if (!host_test::TestCompositor::swaymsg({QStringLiteral(
                "[app_id=\"corvane-line-edit-probe\"] floating enable, resize set width 320 px height 40 px")})) {
            std::fprintf(stderr, "the compositor did not float the text field\n");
            std::exit(1);
        }
        return true;
    }();
    (void)started;
    return field;
}

// The press service typing into the text field through the virtual keyboard, as the phone
// link's `onExecute`; a press ends when the text field shows its characters.
class WaylandTypingLink {
public:
    WaylandTypingLink() : link_(typingDeck()) {
        link_.server().requestServices().onExecute = [this](std::string buttonId, Replacements replacements) {
            return press(std::move(buttonId), std::move(replacements));
        };
    }

    Phones& phones() { return link_.phones(); }

private:
    using Replacements = std::optional<std::map<std::string, std::string>>;

    QCoro::Task<std::expected<void, ResultDetail>> press(std::string buttonId, Replacements replacements) {
        if (buttonId == "press-shortcut") co_return co_await pressShortcut(std::move(buttonId));
        // The field was emptied after the last press; its word of it may still be on the way.
        if (!field_.waitForText(QString()))
            co_return std::unexpected(ResultDetail{.code = "not_cleared", .message = "the text field kept its text"});
        const ActionOutcome outcome = co_await presses_.execute(std::move(buttonId), std::move(replacements));
        if (!outcome) co_return std::unexpected(outcome.error().resultDetail());
        if (!field_.waitForText(QString::fromLatin1(typedText)))
            co_return std::unexpected(ResultDetail{.code = "not_received", .message = "the text field missed keys"});
        field_.send("clear");
        co_return {};
    }

    QCoro::Task<std::expected<void, ResultDetail>> pressShortcut(std::string buttonId) {
        const qsizetype received = field_.shortcuts().size();
        const ActionOutcome outcome = co_await presses_.execute(std::move(buttonId), std::nullopt);
        if (!outcome) co_return std::unexpected(outcome.error().resultDetail());
        if (!field_.waitForShortcuts(received + 1))
            co_return std::unexpected(ResultDetail{.code = "not_received", .message = "the shortcut did not arrive"});
        co_return {};
    }

    bench::PhoneLink link_;
    host_test::LineEditProbe& field_ = textField();
    SystemClock clock_;
    WaylandDisplay display_{compositor().toStdString()};
    VirtualKeyboardKeyEvents keys_{compositor().toStdString()};
    DataControlClipboard clipboard_{display_, DataControlClipboard::Selection::clipboard};
    DataControlClipboard selection_{display_, DataControlClipboard::Selection::primary};
    ForeignToplevelWindowLayer windows_{display_};
    KeyboardLane lane_{keys_};
    ClipboardInjector clipboardInjector_{clipboard_, selection_, windows_, lane_, clock_};
    TextInjector text_{lane_, clipboardInjector_};
    SimulatedBrowserTabSwitching tabs_;
    SimulatedVSCodeWindowFocusing vscode_;
    SimulatedSpaceSwitching spaces_;
    SimulatedApplicationLauncher launcher_;
    SimulatedDesktopOpener opener_;
    SimulatedNotifications notifications_;
    SimulatedShortcutRunner shortcutRunner_;
    SimulatedScriptRunner scripts_;
    ScriptedSystemActions systemActions_{scripts_};
    ApplicationActions applications_{launcher_, opener_};
    LiveItemActions liveItems_{tabs_, vscode_, spaces_, applications_};
    TabSwitchAction tabSwitch_{tabs_, notifications_};
    ShortcutAction shortcuts_{shortcutRunner_};
    SystemActionExecutor systemActionExecutor_{systemActions_};
    DictationAction dictation_{text_};
    TextInjectionService presses_{
        link_.configState(),
        clock_,
        notifications_,
        {text_, liveItems_, applications_, tabSwitch_, shortcuts_, systemActionExecutor_, dictation_}};
};

// The floor of a typing press, measured in the same run: a bare Wayland client, no host, that
// types the same ten characters into the same text field through the compositor's virtual
// keyboard (with the system's US layout, sent once) and waits until the field has them. Only
// the key requests and the wait are timed.
class BareVirtualKeyboard {
public:
    BareVirtualKeyboard() {
        display_ = wl_display_connect(compositor().toUtf8().constData());
        if (!display_) fail("cannot connect to the compositor");
        wl_registry* registry = wl_display_get_registry(display_);
        static const wl_registry_listener listener = {.global = &BareVirtualKeyboard::onGlobal,
                                                      .global_remove = [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(registry, &listener, this);
        wl_display_roundtrip(display_);
        if (!seat_ || !manager_) fail("the compositor offers no virtual keyboard");
        keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
        sendUSLayout();
        if (wl_display_roundtrip(display_) < 0) fail("the compositor refused the virtual keyboard");
    }

    // Types the ten characters and waits until the field shows them; the field is emptied
    // after the wait, untimed.
    double typeSeconds() {
        if (!field_.waitForText(QString())) fail("the text field kept its text");
        QElapsedTimer timer;
        timer.start();
        // w a y l a n d - 1 0 at their places on a US keyboard.
        for (const std::uint32_t key : {17u, 30u, 21u, 38u, 30u, 49u, 32u, 12u, 2u, 11u}) {
            zwp_virtual_keyboard_v1_key(keyboard_, 0, key, 1);
            zwp_virtual_keyboard_v1_key(keyboard_, 0, key, 0);
        }
        if (wl_display_flush(display_) < 0) fail("the compositor went away");
        if (!field_.waitForText(QString::fromLatin1(typedText))) fail("the text field missed keys");
        const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
        // Untimed: whatever the compositor said meanwhile is read, so nothing piles up.
        if (wl_display_roundtrip(display_) < 0) fail("the compositor went away");
        field_.send("clear");
        return seconds;
    }

    // Presses Ctrl+Shift+K and waits until the field's program received it.
    double shortcutSeconds() {
        const qsizetype received = field_.shortcuts().size();
        QElapsedTimer timer;
        timer.start();
        // Control and Shift held (their modifier bits in the US layout), K at its place.
        zwp_virtual_keyboard_v1_modifiers(keyboard_, 4 | 1, 0, 0, 0);
        zwp_virtual_keyboard_v1_key(keyboard_, 0, 37, 1);
        zwp_virtual_keyboard_v1_key(keyboard_, 0, 37, 0);
        zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
        if (wl_display_flush(display_) < 0) fail("the compositor went away");
        if (!field_.waitForShortcuts(received + 1)) fail("the shortcut did not arrive");
        const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
        if (wl_display_roundtrip(display_) < 0) fail("the compositor went away");
        return seconds;
    }

private:
    [[noreturn]] static void fail(const char* why) {
        std::fprintf(stderr, "bare virtual keyboard: %s\n", why);
        std::exit(1);
    }

    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
        auto* self = static_cast<BareVirtualKeyboard*>(data);
        if (std::string_view(interface) == wl_seat_interface.name && !self->seat_)
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        if (std::string_view(interface) == zwp_virtual_keyboard_manager_v1_interface.name)
            self->manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }

    void sendUSLayout() {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names{.rules = "evdev", .model = "pc105", .layout = "us", .variant = "", .options = ""};
        xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!keymap) fail("no US layout");
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const auto size = static_cast<std::uint32_t>(std::strlen(text) + 1);
        const int fd = ::memfd_create("bare-keymap", MFD_CLOEXEC);
        if (fd < 0 || ::write(fd, text, size) != static_cast<ssize_t>(size)) fail("cannot write the layout");
        zwp_virtual_keyboard_v1_keymap(keyboard_, XKB_KEYMAP_FORMAT_TEXT_V1, fd, size);
        ::close(fd);
        std::free(text);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }

    host_test::LineEditProbe& field_ = textField();
    wl_display* display_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

WaylandTypingLink& typingLink() {
    static WaylandTypingLink link;
    return link;
}

BareVirtualKeyboard& bareKeyboard() {
    static BareVirtualKeyboard keyboard;
    return keyboard;
}

EchoLink& echoLink() {
    static EchoLink link;
    return link;
}

// The next press leaves once the field was emptied after the last one, as the bare keyboard
// types into an empty field: emptying it is not part of the press.
QString typingPress() {
    if (!textField().waitForText(QString())) {
        std::fprintf(stderr, "the text field kept its text\n");
        std::exit(1);
    }
    return pressFrame(QStringLiteral("type-ten"));
}
QString echoedPress() { return pressFrame(QStringLiteral("type-ten")); }
QString shortcutPress() { return pressFrame(QStringLiteral("press-shortcut")); }

bool succeeded(const QString& answer) { return answer.contains(QLatin1String("\"success\":true")); }

// The iteration times of each benchmark, for the figures printed after the ratios.
std::map<std::string, std::vector<double>>& iterationTimes() {
    static std::map<std::string, std::vector<double>> times;
    return times;
}

double median(std::vector<double> samples) { return samples.empty() ? 0 : percentile(std::move(samples), 0.5); }

// As runRounds, keeping each iteration's time under `name`.
void recordedRounds(benchmark::State& state, const std::string& name, Phones& phones,
                    const std::function<QString()>& frame,
                    const std::function<bool(const QString&)>& answered = nullptr) {
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int round = 0; round < roundsPerIteration; ++round) {
            runRound(phones, 1, frame, samples);
            if (answered && !answered(phones.front()->last())) {
                state.SkipWithError(("unexpected answer: " + phones.front()->last().toStdString()).c_str());
                return;
            }
        }
        const double seconds = percentile(samples, 0.5);
        state.SetIterationTime(seconds);
        iterationTimes()[name].push_back(seconds);
    }
}

void inject_press_rtt_wayland(benchmark::State& state) {
    recordedRounds(state, "press", typingLink().phones(), typingPress, succeeded);
}
void inject_shortcut_rtt_wayland(benchmark::State& state) {
    recordedRounds(state, "shortcut", typingLink().phones(), shortcutPress, succeeded);
}
void ws_echo_press_rtt(benchmark::State& state) { recordedRounds(state, "echo", echoLink().phones(), echoedPress); }
// As the rounds above: each iteration's time is the median of twenty.
template <double (BareVirtualKeyboard::*roundSeconds)()>
void bareRounds(benchmark::State& state, const std::string& name) {
    std::vector<double> samples;
    for (auto _ : state) {
        samples.clear();
        for (int count = 0; count < roundsPerIteration; ++count) samples.push_back((bareKeyboard().*roundSeconds)());
        const double seconds = percentile(samples, 0.5);
        state.SetIterationTime(seconds);
        iterationTimes()[name].push_back(seconds);
    }
}
void bare_virtual_keyboard_rtt(benchmark::State& state) {
    bareRounds<&BareVirtualKeyboard::typeSeconds>(state, "bare");
}
void bare_virtual_keyboard_shortcut_rtt(benchmark::State& state) {
    bareRounds<&BareVirtualKeyboard::shortcutSeconds>(state, "bare_shortcut");
}

// A terminal running `cat` into a file, with its echo and line editing off: the file holds
// every character the terminal received.
class CatTerminal {
public:
    // `program` and its arguments before the command (xterm's end with -e); `environment` its own.
    CatTerminal(const QString& program, QStringList arguments, const QProcessEnvironment& environment) {
        if (!files_.isValid()) fail("no folder for the terminal's file");
        file_ = files_.filePath(QStringLiteral("typed"));
        arguments << QStringLiteral("sh") << QStringLiteral("-c")
                  << QStringLiteral("stty -icanon -echo; exec cat > '%1'").arg(file_);
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, arguments);
        if (!process_.waitForStarted(10000)) fail("the terminal did not start");
        if (!host_test::waitUntil([&] { return QFile::exists(file_); }, host_test::desktopWaitBound))
            fail("the terminal did not run its command");
    }
    ~CatTerminal() {
        process_.kill();
        process_.waitForFinished(10000);
    }

    qsizetype size() const { return QFileInfo(file_).size(); }
    QByteArray contents() const {
        QFile file(file_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool running() const { return process_.state() == QProcess::Running; }

    [[noreturn]] static void fail(const char* why) {
        std::fprintf(stderr, "long text: %s\n", why);
        std::exit(1);
    }

private:
    QTemporaryDir files_;
    QString file_;
    QProcess process_;
};

// Types the long text through the keys' route into the terminal; the time until the terminal
// received all of it (checked whole afterwards, untimed).
double typeLongText(KeyEvents& keys, CatTerminal& terminal) {
    static const QString text = host_test::longText();
    static const QByteArray expected = text.toUtf8();
    KeyboardLane lane(keys);
    const qsizetype before = terminal.size();
    QElapsedTimer timer;
    timer.start();
    const auto typing = host_test::run([&]() -> QCoro::Task<KeyboardLane::Typing> {
        const auto turn = co_await lane.waitForTurn();
        co_return co_await lane.type(turn, KeyboardLane::characters(text));
    }());
    if (!typing.complete) {
        std::fprintf(stderr, "long text: %s\n", typing.failure.c_str());
        std::exit(1);
    }
    if (!host_test::waitUntil([&] { return terminal.size() >= before + expected.size(); }, std::chrono::minutes{5}))
        CatTerminal::fail("the terminal did not receive the whole text");
    const double seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
    if (const QByteArray received = terminal.contents().mid(before); received != expected) {
        qsizetype at = 0;
        while (at < received.size() && at < expected.size() && received[at] == expected[at]) ++at;
        std::fprintf(stderr, "long text: the terminal received another text from byte %lld: \"%s\" for \"%s\"\n",
                     static_cast<long long>(at), received.mid(at, 40).constData(), expected.mid(at, 40).constData());
        std::exit(1);
    }
    if (!terminal.running()) CatTerminal::fail("the terminal went away");
    return seconds;
}

void long_text_wayland(benchmark::State& state) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), compositor());
    environment.remove(QStringLiteral("DISPLAY"));
    VirtualKeyboardKeyEvents keys(compositor().toStdString());
    CatTerminal terminal(QStringLiteral("foot"), {QStringLiteral("-o"), QStringLiteral("scrollback.lines=100")},
                         environment);
    // The terminal has the focus once the compositor says so.
    if (!host_test::waitUntil([] {
            const auto tree = host_test::TestCompositor::swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
            return tree && QString::fromUtf8(tree->toJson()).contains(QStringLiteral("\"app_id\": \"foot\""));
        }))
        CatTerminal::fail("foot did not show");
    for (auto _ : state) state.SetIterationTime(typeLongText(keys, terminal));
}

void long_text_x11(benchmark::State& state) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    X11KeyEvents keys;
    if (!keys.isTrusted()) CatTerminal::fail("no X display with XTest");
    CatTerminal terminal(QStringLiteral("xterm"), {QStringLiteral("-u8"), QStringLiteral("-e")}, environment);
    X11WindowLayer windows;
    if (!host_test::waitUntil([&] {
            const auto active = windows.activeWindow();
            return active && QString::fromStdString(active->className).compare(QStringLiteral("XTerm")) == 0;
        }))
        CatTerminal::fail("xterm did not get the focus");
    for (auto _ : state) state.SetIterationTime(typeLongText(keys, terminal));
}

BENCHMARK(inject_press_rtt_wayland)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(inject_shortcut_rtt_wayland)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_press_rtt)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_virtual_keyboard_rtt)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(bare_virtual_keyboard_shortcut_rtt)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
// Half a minute and more each: one run.
BENCHMARK(long_text_wayland)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
BENCHMARK(long_text_x11)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// A figure: a comparison printed for reading, with no target to meet (scripts/bench counts only
// the lines that begin with "ratio").
void printFigure(const char* name, const char* measured, const char* baseline) {
    const double over = median(iterationTimes()[baseline]);
    if (over <= 0) return;
    std::printf("figure %s %.3g\n", name, median(iterationTimes()[measured]) / over);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    typingLink();
    bareKeyboard();
    echoLink();
    const int result = corvane::bench::runWithRatios(
        argc, argv,
        {// What the host adds to the floor: the phone link, the press service and its layout.
         {"inject_press_rtt_wayland_vs_bare_keyboard", "inject_press_rtt_wayland/iterations:20/manual_time",
          "bare_virtual_keyboard_rtt/iterations:20/manual_time", 1.5},
         {"inject_shortcut_rtt_wayland_vs_bare_keyboard", "inject_shortcut_rtt_wayland/iterations:20/manual_time",
          "bare_virtual_keyboard_shortcut_rtt/iterations:20/manual_time", 1.5},
         // A long text on Wayland, paced for the terminal, against the same on X11.
         {"long_text_wayland_vs_x11", "long_text_wayland/iterations:1/repeats:1/manual_time",
          "long_text_x11/iterations:1/repeats:1/manual_time", 1.0}});
    // The floors against a bare WebSocket echo: how far above the phone link's own round trip
    // the compositor and the text field alone are.
    printFigure("bare_virtual_keyboard_vs_ws_echo", "bare", "echo");
    printFigure("bare_virtual_keyboard_shortcut_vs_ws_echo", "bare_shortcut", "echo");
    printFigure("inject_press_rtt_wayland_vs_ws_echo", "press", "echo");
    printFigure("inject_shortcut_rtt_wayland_vs_ws_echo", "shortcut", "echo");
    std::fflush(stdout);
    return result;
}
