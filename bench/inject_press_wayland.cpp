// An authenticated press ("client.execute") of a button that types ten characters into the text
// field of another program on the Wayland compositor of the test services (a headless sway),
// through the compositor's virtual keyboard; the press is answered once the text field has all
// ten, and the field is emptied while the answer travels. Against a bare QtWebSockets echo of
// the same frame with the same client on 127.0.0.1 (median round trip). Runs under
// scripts/with-test-services.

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
#include "host/platform/wayland/WaylandDisplay.h"
#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "tests/host/support/LineEditProbe.h"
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
#include <QtCore/QLoggingCategory>
#include <QtWidgets/QApplication>

namespace {

using namespace corvane;
using namespace corvane::bench;

constexpr const char* typedText = "wayland-10";

// One page with one button that types the ten characters, without a cooldown.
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
                             "\"\n";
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

// The press service typing into the text field through the virtual keyboard, as the phone
// link's `onExecute`; a press ends when the text field shows its characters.
class WaylandTypingLink {
public:
    WaylandTypingLink() : link_(typingDeck()) {
        if (!field_.start(compositor())) {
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
        link_.server().requestServices().onExecute = [this](std::string buttonId, Replacements replacements) {
            return press(std::move(buttonId), std::move(replacements));
        };
    }

    Phones& phones() { return link_.phones(); }

private:
    using Replacements = std::optional<std::map<std::string, std::string>>;

    QCoro::Task<std::expected<void, ResultDetail>> press(std::string buttonId, Replacements replacements) {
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

    bench::PhoneLink link_;
    host_test::LineEditProbe field_;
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
        {lane_, text_, liveItems_, applications_, tabSwitch_, shortcuts_, systemActionExecutor_, dictation_}};
};

WaylandTypingLink& typingLink() {
    static WaylandTypingLink link;
    return link;
}

EchoLink& echoLink() {
    static EchoLink link;
    return link;
}

QString typingPress() { return pressFrame(QStringLiteral("type-ten")); }

bool succeeded(const QString& answer) { return answer.contains(QLatin1String("\"success\":true")); }

void inject_press_rtt_wayland(benchmark::State& state) {
    runRounds(state, typingLink().phones(), 1, 0.5, typingPress, succeeded);
}
void ws_echo_press_rtt(benchmark::State& state) { runRounds(state, echoLink().phones(), 1, 0.5, typingPress); }

BENCHMARK(inject_press_rtt_wayland)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_press_rtt)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    typingLink();
    echoLink();
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"inject_press_rtt_wayland_vs_ws_echo", "inject_press_rtt_wayland/iterations:20/manual_time",
          "ws_echo_press_rtt/iterations:20/manual_time", 1.5}});
}
