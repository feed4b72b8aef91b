/*
 * Follows a press through TextInjectionService, from a button id to its effect on simulated
 * devices. The service looks the id up in the served config, live items such as browser tabs
 * before deck buttons, then refuses the press or hands it to the action named by the button. The
 * outcome comes back to the caller and also sets or clears service.error(), with a cooldown
 * refusal as the exception. The fixture starts with one typing button and a 250 ms cooldown on a
 * simulated clock, so tests that press repeatedly either advance the clock or set the cooldown to
 * 0.
 */
#include "host/actions/AIActionRunning.h"
#include "host/actions/ApplicationActions.h"
#include "host/actions/DictationAction.h"
#include "host/actions/LiveItemActions.h"
#include "host/actions/RestApiActionRunning.h"
#include "host/actions/ShortcutAction.h"
#include "host/actions/SystemActionExecutor.h"
#include "host/actions/TabSwitchAction.h"
#include "host/actions/TextInjectionService.h"
#include "host/config/HostConfigReading.h"
#include "host/platform/desktop/ScriptedSystemActions.h"
#include "tests/host/actions/SimulatedKeyboardDesk.h"
#include "tests/host/support/EventLoop.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedApplicationLauncher.h"
#include "tests/host/support/simulated/SimulatedBrowserTabSwitching.h"
#include "tests/host/support/simulated/SimulatedDesktopOpener.h"
#include "tests/host/support/simulated/SimulatedNotifications.h"
#include "tests/host/support/simulated/SimulatedScriptRunner.h"
#include "tests/host/support/simulated/SimulatedShortcutRunner.h"
#include "tests/host/support/simulated/SimulatedSpaceSwitching.h"
#include "tests/host/support/simulated/SimulatedVSCodeWindowFocusing.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using host_test::run;
using Event = SimulatedKeyEvents::Event;
using Replacements = PromptReplacement::Replacements;

// Both readings return the same member by reference, so the configured and the effective config
// cannot differ here, and a test's edit to deck shows at the next read.
class ServedDeck final : public HostConfigReading {
public:
    const std::optional<Config>& configured() const override { return deck; }
    const std::optional<Config>& effective() const override { return deck; }

    std::optional<Config> deck;
};

// Succeeds at once and keeps the id, which is enough to show that the press got here.
class RecordingRestApi final : public RestApiActionRunning {
public:
    QCoro::Task<ActionOutcome> executeRestApi(ButtonConfig button) override {
        pressed.push_back(button.id);
        co_return ActionOutcome{};
    }
    std::vector<std::string> pressed;
};

// Fails on purpose with an error that names the button. As the tests give their button a prompt,
// that error shows the press reached this object and was not refused earlier.
class RecordingAI final : public AIActionRunning {
public:
    QCoro::Task<ActionOutcome> executeAI(ButtonConfig button, std::optional<MacContext> context) override {
        pressed.push_back(button.id);
        contexts.push_back(std::move(context));
        co_return std::unexpected(InjectionError::aiMissingPrompt(button.id));
    }
    std::vector<std::string> pressed;
    std::vector<std::optional<MacContext>> contexts;
};

// Without an action, the prompt is what gets injected.
ButtonConfig button(std::string id, std::optional<std::string> action, std::optional<std::string> prompt = {}) {
    ButtonConfig result;
    result.id = std::move(id);
    result.action = std::move(action);
    result.prompt = std::move(prompt);
    return result;
}

ConfigPage page(std::string id, std::vector<ButtonItem> items) {
    ConfigPage result;
    result.id = std::move(id);
    result.buttons = std::move(items);
    return result;
}

class TextInjectionServiceTest : public ::testing::Test {
protected:
    TextInjectionServiceTest() {
        Config config;
        // The last argument is the cooldown in milliseconds; the cooldown test counts on exactly
        // 250.
        config.injection = InjectionConfig(InjectionMode::keystrokes, true, false, 250);
        config.pages = {page("main", {button("hello", std::nullopt, "Hello")})};
        served.deck = config;
    }

    // Waits for the press to finish, so its effects can be checked on the next line.
    ActionOutcome press(const std::string& id, std::optional<Replacements> replacements = std::nullopt) {
        return run(service.execute(id, std::move(replacements)));
    }
    // Moves past any cooldown.
    ActionOutcome pressLater(const std::string& id, std::optional<Replacements> replacements = std::nullopt) {
        desk.clock.advance(10s);
        return press(id, std::move(replacements));
    }
    // Adds to the first page, so served.deck must be set and have one.
    void addButton(ButtonConfig added) { served.deck->pages.front().buttons.emplace_back(std::move(added)); }
    void setCooldown(std::int64_t ms) { served.deck->injection->cooldownMs = ms; }

    // Declared before the service so that it also captures what the service logs while it is being
    // constructed; the last test depends on that.
    host_test::LogCapture logs;
    ServedDeck served;
    host_test::SimulatedKeyboardDesk desk;
    SimulatedBrowserTabSwitching tabs;
    SimulatedVSCodeWindowFocusing vscode;
    SimulatedSpaceSwitching spaces;
    SimulatedApplicationLauncher launcher;
    SimulatedDesktopOpener opener;
    SimulatedNotifications notifications;
    SimulatedShortcutRunner shortcutRunner;
    SimulatedScriptRunner scripts;
    ScriptedSystemActions systemActions{scripts};
    ApplicationActions applications{launcher, opener};
    LiveItemActions liveItems{tabs, vscode, spaces, applications};
    TabSwitchAction tabSwitch{tabs, notifications};
    ShortcutAction shortcuts{shortcutRunner};
    SystemActionExecutor systemActionExecutor{systemActions};
    DictationAction dictation{desk.injector};
    // Built from the members above, so it has to stay below them. The REST and AI services are not
    // among its arguments: tests attach those through setters.
    TextInjectionService service{
        served,
        desk.clock,
        notifications,
        {desk.injector, liveItems, applications, tabSwitch, shortcuts, systemActionExecutor, dictation}};
};

TEST_F(TextInjectionServiceTest, RefusalsSetTheErrorAndASuccessClearsIt) {
    int changes = 0;
    QObject::connect(&service, &TextInjectionService::errorChanged, [&] { ++changes; });
    // Takes the whole config away for one press: having no config is reported like an unknown
    // button.
    const std::optional<Config> deck = std::exchange(served.deck, std::nullopt);
    EXPECT_EQ(press("hello").error(), InjectionError::buttonNotFound("hello"));
    served.deck = deck;
    EXPECT_EQ(press("nothing").error(), InjectionError::buttonNotFound("nothing"));
    EXPECT_EQ(service.error(), InjectionError::buttonNotFound("nothing"));

    // The clock has not moved since the two failed presses, so an id that is not found does not
    // start the cooldown.
    EXPECT_TRUE(press("hello"));
    EXPECT_EQ(service.error(), std::nullopt);
    // One signal for each change of value: none to "hello", "hello" to "nothing", and back to
    // none.
    EXPECT_EQ(changes, 3);
}

// A session that cannot post key events (a compositor without a virtual keyboard, the portal
// refused) refuses the presses that type, paste or press keys, with the reason; the others run
// and fail, if they do, with their own.
TEST_F(TextInjectionServiceTest, WithoutKeyEventsOnlyThePressesThatPostKeysAreRefused) {
    setCooldown(0);
    served.deck->browserTabs = std::vector<BrowserTab>{{"tab", "https://a.test", "A", std::nullopt, 1, 1, "Safari"}};
    ButtonConfig launch = button("launch", "launchApp");
    launch.bundleId = "org.gnome.Calculator";
    launcher.install("org.gnome.Calculator");
    ButtonConfig undo = button("undo", "keystroke");
    undo.keystroke = "cmd+z";
    for (ButtonConfig added : {launch, undo, button("ask", "ai", "Why?"), button("dictate", "dictation")})
        addButton(added);
    RecordingAI ai;
    // The service is given a plain pointer, so the object has to live until the last press.
    service.setAIActions(&ai);
    desk.keys.setTrusted(false);

    const InjectionError denied = InjectionError::accessibilityDenied(desk.keys.unavailableReason());
    for (const char* typing : {"hello", "undo", "dictate"}) {
        // The transcript is there so that the dictation press has words to type; its refusal then
        // comes from the missing key events and not from missing text.
        EXPECT_EQ(press(typing, Replacements{{DictationAction::transcriptKey, "words"}}).error(), denied) << typing;
        EXPECT_EQ(service.error(), denied) << typing;
    }
    EXPECT_TRUE(press("tab"));
    EXPECT_TRUE(press("launch"));
    // This is the recording service's own error, so the press was let through although key events
    // are unavailable.
    EXPECT_EQ(press("ask").error(), InjectionError::aiMissingPrompt("ask"));
    EXPECT_EQ(tabs.switches(), std::vector<std::string>{"index Safari 1 1"});
    EXPECT_EQ(launcher.launched(), std::vector<std::string>{"org.gnome.Calculator"});
    EXPECT_TRUE(desk.keys.events().empty());
}

TEST_F(TextInjectionServiceTest, LiveItemsComeFirstAndSkipTheCooldown) {
    // The tab, the VS Code window and the deck button share the id "hello", so what happens shows
    // which is looked up first.
    served.deck->browserTabs = std::vector<BrowserTab>{{"hello", "https://a.test", "A", std::nullopt, 2, 5, "Safari"}};
    served.deck->vscodeWindows = std::vector<VSCodeWindow>{{"hello", "t", "corvane", 0, "/src"}};
    served.deck->dockApps = std::vector<DockApp>{{"calc", "Calculator", "org.gnome.Calculator"}};
    launcher.install("org.gnome.Calculator");

    // Two presses at the same clock time both succeed, which the 250 ms cooldown would forbid for
    // a deck button.
    EXPECT_TRUE(press("hello"));
    EXPECT_TRUE(press("hello"));
    EXPECT_EQ(tabs.switches(), (std::vector<std::string>{"index Safari 2 5", "index Safari 2 5"}));
    EXPECT_TRUE(vscode.focused().empty());
    EXPECT_TRUE(desk.keys.events().empty());

    // A Dock item is found by its application id, not its own id.
    EXPECT_TRUE(press("org.gnome.Calculator"));
    EXPECT_EQ(press("calc").error(), InjectionError::buttonNotFound("calc"));
    EXPECT_EQ(launcher.launched(), std::vector<std::string>{"org.gnome.Calculator"});

    // Live presses did not stamp the cooldown.
    EXPECT_TRUE(press("hello"));
    // With the tab gone, the same id finds the VS Code window, still ahead of the deck button that
    // types "Hello".
    served.deck->browserTabs.reset();
    EXPECT_TRUE(press("hello"));
    EXPECT_EQ(vscode.focused(), std::vector<std::string>{"corvane @ /src"});
}

TEST_F(TextInjectionServiceTest, HiddenButtonsAndNavigationButtonsRun) {
    ButtonConfig hidden = button("secret", std::nullopt, "S");
    hidden.visible = false;
    ConfigPage hiddenPage = page("hidden", {hidden});
    hiddenPage.visible = false;
    ButtonGroup group;
    group.id = "g";
    group.buttons = {button("member", std::nullopt, "M")};
    hiddenPage.buttons.emplace_back(group);
    // The page is copied into the deck here, so it has to be complete by now, group included.
    served.deck->pages.push_back(hiddenPage);

    // Two navigation items share the id "twin". This one leads to a page and has nothing to run,
    // so the search passes over it and finds the button inside the menu, which types "T".
    NavItem pageItem{"twin", "Twin", std::nullopt, NavBehavior::page, "main"};
    NavItem menuItem{"more", "More", std::nullopt, NavBehavior::menu};
    menuItem.menu =
        std::vector<NavMenuItem>{{"twin", "Twin", std::nullopt, NavBehavior::button, std::nullopt, std::nullopt, "T"}};
    NavItem buttonItem{"nav", "Nav", std::nullopt, NavBehavior::button};
    buttonItem.prompt = "N";
    served.deck->nav = NavConfig{{pageItem, menuItem, buttonItem}};

    // The cooldown is still on, so each press first moves the clock. One letter per button makes
    // the typed text show both that each ran and in which order.
    for (const char* id : {"secret", "member", "twin", "nav"}) EXPECT_TRUE(pressLater(id)) << id;
    EXPECT_EQ(desk.keys.typedText(), "SMTN");
}

TEST_F(TextInjectionServiceTest, APressRunsTheButtonAsItWasWhenPressed) {
    // The press has picked up its button by the time execute returns, so changing the config
    // before the task is awaited does not alter what is typed.
    auto typing = service.execute("hello", std::nullopt);
    served.deck->pages.front().buttons.front().button()->prompt = "Changed meanwhile";
    ASSERT_TRUE(run(std::move(typing)));
    EXPECT_EQ(desk.keys.typedText(), "Hello");
}

TEST_F(TextInjectionServiceTest, TheCooldownRefusesDeckPressesTooSoonAndKeepsTheError) {
    addButton(button("counter", "counter"));
    // The host cannot run this action, yet the press counts: it sets the error and starts the
    // cooldown at time 0.
    EXPECT_EQ(press("counter").error(), InjectionError::actionNotHostExecutable("counter", "counter"));

    desk.clock.advance(100ms);
    EXPECT_EQ(press("hello").error(), InjectionError::cooldownActive());
    // A press refused by the cooldown leaves the earlier error in place, unlike the other
    // refusals.
    EXPECT_EQ(service.error(), InjectionError::actionNotHostExecutable("counter", "counter"));

    // Measured from the first press, which the refused one did not restamp; exactly the
    // cooldown is enough.
    desk.clock.advance(150ms);
    // 100 ms and 150 ms make 250 ms since the first press. Had the refused press at 100 ms
    // restarted the cooldown, only 150 ms would have passed and this one would fail.
    EXPECT_TRUE(press("hello"));
    EXPECT_EQ(service.error(), std::nullopt);

    // A cooldown of 0 lets presses through at the same clock time.
    setCooldown(0);
    EXPECT_TRUE(press("hello"));
    EXPECT_TRUE(press("hello"));
    EXPECT_EQ(desk.keys.typedText(), "HelloHelloHello");
}

TEST_F(TextInjectionServiceTest, DispatchesByTheExactActionName) {
    setCooldown(0);
    launcher.install("org.gnome.Calculator");
    using Field = SharedOptional<std::string> ButtonConfig::*;
    // Sets one optional text field, chosen by a member pointer, on a copy of the button, so each
    // case below fits in one expression.
    const auto with = [](ButtonConfig result, Field field, std::string value) {
        result.*field = std::move(value);
        return result;
    };
    // Names are matched exactly. "ShowDesktop" differs from "showDesktop" by one capital and
    // counts as missing, as does an empty bundle id. "Inject" and "launch" match no action, so
    // these buttons fall back to having their prompts typed, while "toggle" is known but not for
    // the host to run.
    for (ButtonConfig added :
         {with(button("launch", "launchApp"), &ButtonConfig::bundleId, "org.gnome.Calculator"),
          with(button("noBundle", "launchApp"), &ButtonConfig::bundleId, ""),
          with(button("system", "systemAction"), &ButtonConfig::systemAction, "showDesktop"),
          with(button("badSystem", "systemAction"), &ButtonConfig::systemAction, "ShowDesktop"),
          with(button("undo", "keystroke"), &ButtonConfig::keystroke, "cmd+z"), button("noKeys", "keystroke"),
          with(button("shortcut", "runShortcut"), &ButtonConfig::shortcut, "Morning"), button("tab", "switchTab"),
          button("Cased", "Inject", "a"), button("odd", "launch", "b"), button("toggle", "toggle")})
        addButton(added);

    struct Case {
        std::string id;
        ActionOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"launch", {}},
        {"noBundle", std::unexpected(InjectionError::missingBundleId("noBundle"))},
        {"system", {}},
        {"badSystem", std::unexpected(InjectionError::missingSystemAction("badSystem"))},
        {"undo", {}},
        {"noKeys", std::unexpected(InjectionError::missingKeystroke("noKeys"))},
        {"shortcut", {}},
        {"tab", std::unexpected(InjectionError::missingURL("tab"))},
        {"Cased", {}},
        {"odd", {}},
        {"toggle", std::unexpected(InjectionError::actionNotHostExecutable("toggle", "toggle"))},
        {"restApi", std::unexpected(InjectionError::restApiRequestFailed("service not available"))},
        {"ai", std::unexpected(InjectionError::aiProviderError("service not available"))},
    };
    // No REST or AI service is attached in this test, so both presses end in "service not
    // available".
    addButton(button("restApi", "restApi"));
    addButton(button("ai", "ai"));
    for (const Case& expected : cases) {
        EXPECT_EQ(press(expected.id), expected.outcome) << expected.id;
        // The order of the cases mixes successes and failures, so this also checks that a success
        // clears the error left by the case before it.
        EXPECT_EQ(service.error(), expected.outcome ? std::nullopt : std::optional(expected.outcome.error()))
            << expected.id;
    }
    EXPECT_EQ(launcher.launched(), std::vector<std::string>{"org.gnome.Calculator"});
    EXPECT_EQ(scripts.scripts().size(), 1u);
    EXPECT_EQ(shortcutRunner.names(), std::vector<std::string>{"Morning"});
    // "cmd+z" arrives as one combination, key code 6 with the command modifier, and the two
    // fallback buttons each type their prompt. The refused presses add nothing.
    EXPECT_EQ(desk.keys.events(),
              (std::vector<Event>{KeyCombination{6, ModifierFlag::command}, QString("a"), QString("b")}));
}

TEST_F(TextInjectionServiceTest, RestAndAIPressesReachTheirServices) {
    setCooldown(0);
    addButton(button("rest", "restApi"));
    addButton(button("ask", "ai", "Why?"));
    RecordingRestApi restApi;
    RecordingAI ai;
    service.setRestApiActions(&restApi);
    service.setAIActions(&ai);
    MacContext context;
    context.frontmostAppName = "Terminal";
    // The context is set before the press and handed to the AI service along with the button.
    service.setCurrentContext(context);

    EXPECT_TRUE(press("rest"));
    EXPECT_EQ(press("ask").error(), InjectionError::aiMissingPrompt("ask"));
    EXPECT_EQ(restApi.pressed, std::vector<std::string>{"rest"});
    EXPECT_EQ(ai.contexts, std::vector<std::optional<MacContext>>{context});
}

TEST_F(TextInjectionServiceTest, ReplacementsReachInjectionAndDictationWithinTheSizeLimit) {
    setCooldown(0);
    addButton(button("greet", std::nullopt, "Hi {{name}}"));
    addButton(button("big", "inject", "{{fill}}!"));
    addButton(button("dictate", "dictation"));

    EXPECT_TRUE(press("greet", Replacements{{"name", "Ada"}}));
    // The placeholder in double braces is filled from the map before the text is typed: "Hi
    // {{name}}" becomes "Hi Ada".
    EXPECT_EQ(desk.keys.typedText(), "Hi Ada");

    // The limit holds for the text after replacement: 99999 bytes and "!" pass, one more fails.
    desk.keys.clear();
    // From here on text goes through the clipboard instead of keystrokes, which is why the
    // dictated words are looked for there at the end.
    served.deck->injection->mode = InjectionMode::clipboard;
    EXPECT_TRUE(press("big", Replacements{{"fill", std::string(99'999, 'x')}}));
    // The error carries the size after replacement: 100,000 filled bytes and the "!" make 100,001.
    EXPECT_EQ(press("big", Replacements{{"fill", std::string(100'000, 'x')}}).error(),
              InjectionError::promptTooLarge(100'001));

    // Dictation takes its words from the replacements too, under this fixed key, as the button has
    // no prompt of its own.
    EXPECT_TRUE(press("dictate", Replacements{{"__dictation__", "buy milk"}}));
    EXPECT_EQ(desk.clipboard.data("text/plain"), "buy milk");
}

TEST_F(TextInjectionServiceTest, AsksOnceForNotificationPermissionAndOnlyLogsTheAnswer) {
    // The test presses nothing: the request is made while the fixture constructs the service, and
    // the answer shows up in the log.
    EXPECT_TRUE(logs.contains("Notification permission granted"));
}

}  // namespace
}  // namespace corvane
