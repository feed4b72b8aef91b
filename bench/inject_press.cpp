// An authenticated press ("client.execute") of an inject button on the last page of the
// 1000-page deck, through the press service to a pasted text on a simulated desktop (keys and
// clipboard), with no cooldown, against a bare QtWebSockets echo of the same frame with the same
// client on 127.0.0.1: one phone (median round trip), and ten phones pressing at once (99th
// percentile).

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
#include "host/platform/clipboard/Clipboard.h"
#include "host/platform/desktop/ScriptedSystemActions.h"
#include "host/platform/keyboard/KeyEvents.h"
#include "tests/host/support/simulated/SimulatedApplicationLauncher.h"
#include "tests/host/support/simulated/SimulatedBrowserTabSwitching.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedNotifications.h"
#include "tests/host/support/simulated/SimulatedScriptRunner.h"
#include "tests/host/support/simulated/SimulatedShortcutRunner.h"
#include "tests/host/support/simulated/SimulatedSpaceSwitching.h"
#include "tests/host/support/simulated/SimulatedVSCodeWindowFocusing.h"
#include "tests/host/support/simulated/SimulatedWindowLayer.h"

#include <benchmark/benchmark.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>

namespace {

using namespace corvane;
using namespace corvane::bench;

// The deck pastes without a cooldown.
Config pastingDeck() {
    Config deck = largeDeckConfig();
    deck.injection = InjectionConfig(InjectionMode::clipboard, true, false, 0);
    return deck;
}

// The last inject button of the last page whose prompt needs no replacement.
std::string lastInjectButton(const Config& deck) {
    const std::vector<ButtonConfig> buttons = deck.pages.back().allButtonsIncludingHidden();
    for (auto button = buttons.rbegin(); button != buttons.rend(); ++button) {
        if (button->resolvedAction() == ButtonAction::inject && button->prompt &&
            button->prompt->find("{{") == std::string::npos)
            return button->id;
    }
    std::fprintf(stderr, "the last page has no inject button\n");
    std::exit(1);
}

// The desktop that takes the pastes: like a real one it keeps the clipboard's contents and
// hands the key events on, and no history of them, so the thousands of presses of a run do not
// grow the heap (the recording fakes of the tests do).
class PastingKeyEvents final : public KeyEvents {
public:
    bool isTrusted() const override { return true; }
    bool postsKeyWithoutBlocking(KeyCombination) override { return true; }
    bool postKey(KeyCombination) override { return true; }
    bool typeCharacter(const QString&) override { return true; }
};

class PastingClipboard final : public Clipboard {
public:
    ClipboardSnapshot snapshot() override { return contents_; }
    bool write(const ClipboardSnapshot& contents) override { return write(contents, nullptr); }
    bool write(const ClipboardSnapshot& contents, FetchNotice) override {
        contents_ = contents;
        ++changeCount_;
        return true;
    }
    std::uint64_t changeCount() const override { return changeCount_; }

private:
    ClipboardSnapshot contents_;
    std::uint64_t changeCount_ = 0;
};

// The press service over a simulated desktop, as the phone link's `onExecute`.
class InjectLink {
public:
    InjectLink() : link_(pastingDeck()) {
        buttonId_ = QString::fromStdString(lastInjectButton(*link_.configState().effective()));
        link_.server().requestServices().onExecute = [this](std::string buttonId, Replacements replacements) {
            return press(std::move(buttonId), std::move(replacements));
        };
    }

    Phones& phones() { return link_.phones(); }
    const QString& buttonId() const { return buttonId_; }

private:
    using Replacements = std::optional<std::map<std::string, std::string>>;

    QCoro::Task<std::expected<void, ResultDetail>> press(std::string buttonId, Replacements replacements) {
        const ActionOutcome outcome = co_await presses_.execute(std::move(buttonId), std::move(replacements));
        if (!outcome) co_return std::unexpected(outcome.error().resultDetail());
        co_return {};
    }

    bench::PhoneLink link_;
    QString buttonId_;
    SystemClock clock_;
    PastingKeyEvents keys_;
    PastingClipboard clipboard_;
    PastingClipboard selection_;
    SimulatedWindowLayer windows_;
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

InjectLink& injectLink() {
    static InjectLink link;
    return link;
}

EchoLink& echoLink() {
    static EchoLink link;
    return link;
}

QString injectPress() { return pressFrame(injectLink().buttonId()); }

bool succeeded(const QString& answer) { return answer.contains(QLatin1String("\"success\":true")); }

void inject_press_rtt(benchmark::State& state) {
    runRounds(state, injectLink().phones(), 1, 0.5, injectPress, succeeded);
}
void ws_echo_press_rtt(benchmark::State& state) { runRounds(state, echoLink().phones(), 1, 0.5, injectPress); }
void inject_press_10_phones_p99(benchmark::State& state) {
    runRounds(state, injectLink().phones(), phoneCount, 0.99, injectPress, succeeded);
}
void ws_echo_press_10_phones_p99(benchmark::State& state) {
    runRounds(state, echoLink().phones(), phoneCount, 0.99, injectPress);
}

BENCHMARK(inject_press_rtt)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_press_rtt)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(inject_press_10_phones_p99)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(ws_echo_press_10_phones_p99)->UseManualTime()->Iterations(roundIterations)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The server and the press service log every press; the log is not what is measured here.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=false"));
    warmUp(injectLink().phones(), injectPress);
    warmUp(echoLink().phones(), injectPress);
    return corvane::bench::runWithRatios(
        argc, argv,
        {{"inject_press_rtt_vs_ws_echo", "inject_press_rtt/iterations:250/manual_time",
          "ws_echo_press_rtt/iterations:250/manual_time", 1.3},
         {"inject_press_p99_10_phones_vs_ws_echo", "inject_press_10_phones_p99/iterations:250/manual_time",
          "ws_echo_press_10_phones_p99/iterations:250/manual_time", 2}});
}
