#pragma once

#include "core/codec/EnumCoding.h"
#include "core/codec/Record.h"
#include "core/model/ButtonEnums.h"
#include "core/model/Color.h"
#include "core/model/DetailField.h"
#include "core/model/ProviderAction.h"
#include "core/model/SharedOptional.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class IconValidationCache;
struct ButtonUpdate;

// One state of a cycle button.
struct CycleState {
    std::optional<std::string> label{};
    std::optional<std::string> color{};
    std::optional<std::string> icon{};

    bool operator==(const CycleState&) const = default;
};

// One step of a chain button: the button it runs and the pause after it.
struct ChainStep {
    std::string buttonId{};
    // Milliseconds to wait after this step.
    std::optional<std::int64_t> delay{};

    bool operator==(const ChainStep&) const = default;

    std::int64_t resolvedDelay() const { return delay.value_or(0); }
};

// One button of the deck. Every choice setting (action, shape, animation, …) is kept as the
// raw text of the document, so a misspelt choice never fails a deck and is written back as it
// was; the `resolved…`, `is…` and `requires…` accessors read the effective settings with
// their fixed fallbacks. Absent fields stay absent; only "label" and "icon" default (to "")
// when a button is decoded. A deck holds thousands of buttons that each set a few fields: the
// optional texts, lists and numbers cost one pointer when absent, and copies of a button share
// them.
struct ButtonConfig {
    // How an AI button delivers its reply.
    enum class AIOutput { inject, speak, both };

    std::string id{};
    std::string label{};
    std::string icon{};
    SharedOptional<std::string> prompt{};
    SharedOptional<std::string> color{};
    SharedOptional<std::string> animation{};
    SharedOptional<std::string> animationRepeat{};  // key "repeat"
    SharedOptional<std::string> shape{};
    SharedOptional<std::string> action{};
    SharedOptional<std::string> url{};
    SharedOptional<std::string> urlMatch{};
    SharedOptional<std::string> shortcut{};
    SharedOptional<std::string> target{};
    SharedOptional<std::string> systemAction{};
    SharedOptional<std::string> keystroke{};
    SharedOptional<std::string> bundleId{};
    SharedOptional<std::string> httpMethod{};
    SharedOptional<std::string> httpURL{};
    SharedOptional<std::map<std::string, std::string>> httpHeaders{};
    SharedOptional<std::string> httpBody{};
    SharedOptional<std::int64_t> timeoutSeconds{};
    SharedOptional<std::string> groupId{};
    SharedOptional<std::string> groupColor{};
    SharedOptional<std::string> appIconData{};
    SharedOptional<std::map<std::string, std::string>> metadata{};
    std::optional<bool> checked{};
    std::optional<bool> visible{};
    std::optional<bool> enabled{};
    std::optional<bool> confirm{};
    SharedOptional<std::int64_t> confirmTimeout{};
    SharedOptional<std::int64_t> count{};
    SharedOptional<std::int64_t> cycleIndex{};
    SharedOptional<std::vector<CycleState>> states{};
    SharedOptional<std::vector<ChainStep>> steps{};
    SharedOptional<std::string> onError{};
    SharedOptional<std::string> output{};
    SharedOptional<std::string> voice{};
    SharedOptional<std::vector<std::string>> context{};
    SharedOptional<double> silenceTimeout{};
    std::optional<bool> auto_{};  // key "auto"
    std::optional<bool> speakdown{};
    std::optional<bool> hasChildren{};
    SharedOptional<std::vector<ProviderAction>> providerActions{};
    SharedOptional<std::vector<DetailField>> detailFields{};

    bool operator==(const ButtonConfig&) const;

    // A transient button outside any deck (a navigation-menu item run as a button): the four
    // given fields, icon "circle", everything else absent.
    static ButtonConfig synthetic(std::string id, std::string label, std::optional<std::string> action,
                                  std::optional<std::string> prompt);

    // The icon shown when the button's own icon names no known symbol.
    static constexpr std::string_view fallbackIcon = "questionmark.square.dashed";
    static constexpr std::int64_t defaultTimeoutSeconds = 30;
    static constexpr std::int64_t maxTimeoutSeconds = 300;
    static constexpr std::int64_t defaultConfirmTimeout = 3;
    static constexpr double defaultSilenceTimeout = 1.5;
    static constexpr double minSilenceTimeout = 0.5;
    static constexpr double maxSilenceTimeout = 10;
    // Where a switch-tab button's site icon is fetched; see faviconURL().
    static constexpr std::string_view faviconServiceURL = "https://www.google.com/s2/favicons";
    static constexpr std::string_view faviconSize = "64";

    // Symbol name → known, shared by every button of the process and safe across threads.
    static IconValidationCache& iconValidationCache();

    // ---- Resolved settings (never fail)

    ButtonAction resolvedAction() const;
    ButtonAnimation resolvedAnimation() const;
    ButtonRepeat resolvedRepeat() const;
    ButtonShape resolvedShape(ButtonShape defaultShape) const;
    URLMatchMode resolvedURLMatchMode() const;
    ShortcutTarget resolvedTarget() const;
    std::optional<SystemAction> resolvedSystemAction() const;
    ChainErrorPolicy resolvedChainErrorPolicy() const;
    AIOutput resolvedOutput() const;
    std::optional<std::string> resolvedKeystroke() const;
    std::string resolvedHTTPMethod() const;
    std::int64_t resolvedTimeoutSeconds() const;
    std::int64_t resolvedConfirmTimeout() const;
    std::int64_t resolvedCount() const;
    std::int64_t resolvedCycleIndex() const;
    std::vector<ChainStep> resolvedSteps() const;
    std::vector<std::string> resolvedContext() const;
    std::optional<std::string> resolvedVoice() const;
    // Absent means no silence timeout (the user ends the input).
    std::optional<double> resolvedSilenceTimeout() const;
    bool resolvedAuto() const;
    bool resolvedSpeakdown() const;
    bool isChecked() const;
    bool isVisible() const;
    bool isEnabled() const;
    bool requiresConfirm() const;
    bool isValidIcon() const;
    std::string resolvedIcon() const;
    Color resolvedColor() const;
    std::optional<Color> resolvedGroupColor() const;
    // The site icon address of a switch-tab button, from the host of its "url".
    std::optional<std::string> faviconURL() const;

    // ---- State updates

    // Stores each field the update carries, exactly as received; absent fields are left alone.
    void apply(const ButtonUpdate& update);
    // `index` wrapped into 0 ..< states.size(); absent without states.
    std::optional<std::int64_t> wrappedCycleIndex(std::int64_t index) const;
    std::optional<CycleState> cycleState(std::int64_t index) const;
    std::optional<CycleState> currentCycleState() const;
};

template <>
struct codec::Record<CycleState> {
    static constexpr auto fields =
        codec::fields(codec::optional("label", &CycleState::label), codec::optional("color", &CycleState::color),
                      codec::optional("icon", &CycleState::icon));
};

template <>
struct codec::Record<ChainStep> {
    static constexpr auto fields =
        codec::fields(codec::required("buttonId", &ChainStep::buttonId), codec::optional("delay", &ChainStep::delay));
};

template <>
struct codec::Record<ButtonConfig> {
    // Read in declaration order ("repeat" seventh) …
    static constexpr auto fields = codec::fields(
        codec::required("id", &ButtonConfig::id), codec::defaulted("label", &ButtonConfig::label, ""),
        codec::defaulted("icon", &ButtonConfig::icon, ""), codec::optional("prompt", &ButtonConfig::prompt),
        codec::optional("color", &ButtonConfig::color), codec::optional("animation", &ButtonConfig::animation),
        codec::optional("repeat", &ButtonConfig::animationRepeat), codec::optional("shape", &ButtonConfig::shape),
        codec::optional("action", &ButtonConfig::action), codec::optional("url", &ButtonConfig::url),
        codec::optional("urlMatch", &ButtonConfig::urlMatch), codec::optional("shortcut", &ButtonConfig::shortcut),
        codec::optional("target", &ButtonConfig::target), codec::optional("systemAction", &ButtonConfig::systemAction),
        codec::optional("keystroke", &ButtonConfig::keystroke), codec::optional("bundleId", &ButtonConfig::bundleId),
        codec::optional("httpMethod", &ButtonConfig::httpMethod), codec::optional("httpURL", &ButtonConfig::httpURL),
        codec::optional("httpHeaders", &ButtonConfig::httpHeaders),
        codec::optional("httpBody", &ButtonConfig::httpBody),
        codec::optional("timeoutSeconds", &ButtonConfig::timeoutSeconds),
        codec::optional("groupId", &ButtonConfig::groupId), codec::optional("groupColor", &ButtonConfig::groupColor),
        codec::optional("appIconData", &ButtonConfig::appIconData), codec::optional("checked", &ButtonConfig::checked),
        codec::optional("metadata", &ButtonConfig::metadata), codec::optional("visible", &ButtonConfig::visible),
        codec::optional("enabled", &ButtonConfig::enabled), codec::optional("confirm", &ButtonConfig::confirm),
        codec::optional("confirmTimeout", &ButtonConfig::confirmTimeout),
        codec::optional("count", &ButtonConfig::count), codec::optional("cycleIndex", &ButtonConfig::cycleIndex),
        codec::optional("states", &ButtonConfig::states), codec::optional("steps", &ButtonConfig::steps),
        codec::optional("onError", &ButtonConfig::onError), codec::optional("output", &ButtonConfig::output),
        codec::optional("voice", &ButtonConfig::voice), codec::optional("context", &ButtonConfig::context),
        codec::optional("silenceTimeout", &ButtonConfig::silenceTimeout), codec::optional("auto", &ButtonConfig::auto_),
        codec::optional("speakdown", &ButtonConfig::speakdown),
        codec::optional("hasChildren", &ButtonConfig::hasChildren),
        codec::optional("providerActions", &ButtonConfig::providerActions),
        codec::optional("detailFields", &ButtonConfig::detailFields));

    // … and written with "repeat" last.
    static constexpr std::array<std::string_view, 44> encodeOrder = {
        "id",           "label",          "icon",     "prompt",     "color",          "animation",
        "shape",        "action",         "url",      "urlMatch",   "shortcut",       "target",
        "systemAction", "keystroke",      "bundleId", "httpMethod", "httpURL",        "httpHeaders",
        "httpBody",     "timeoutSeconds", "groupId",  "groupColor", "appIconData",    "checked",
        "metadata",     "visible",        "enabled",  "confirm",    "confirmTimeout", "count",
        "cycleIndex",   "states",         "steps",    "onError",    "output",         "voice",
        "context",      "silenceTimeout", "auto",     "speakdown",  "hasChildren",    "providerActions",
        "detailFields", "repeat"};
};

// Compiled once, in ButtonConfig.cpp.
extern template struct codec::RecordCoding<ButtonConfig>;

template <>
struct codec::EnumTraits<ButtonConfig::AIOutput> {
    static constexpr std::string_view typeName = "AIOutput";
    static constexpr std::array cases = {
        std::pair{ButtonConfig::AIOutput::inject, std::string_view("inject")},
        std::pair{ButtonConfig::AIOutput::speak, std::string_view("speak")},
        std::pair{ButtonConfig::AIOutput::both, std::string_view("both")},
    };
};

// Unlike the other button choices, the AI output is only parsed from its text and has no
// coding of its own (a button writes its raw "output" text); declared and left undefined so
// that coding it does not compile.
template <>
struct codec::ValueCoder<ButtonConfig::AIOutput>;

}  // namespace corvane
