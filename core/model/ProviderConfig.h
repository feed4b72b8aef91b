#pragma once

#include "core/codec/Record.h"
#include "core/model/Trigger.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Overrides for one group key of a discovery provider; every field may be absent.
struct GroupTypeConfig {
    std::optional<std::string> label;
    // A colour text, as for a deck group.
    std::optional<std::string> color;
    // Symbol name for the group's buttons.
    std::optional<std::string> icon;
    std::optional<std::string> promptTemplate;
    std::optional<std::string> sortOrder;
    std::optional<std::vector<Trigger>> triggers;
    std::optional<std::string> triggerMatch;
    std::optional<bool> collapsed;

    bool operator==(const GroupTypeConfig&) const = default;
};

// One configured discovery provider of the deck's "discovery" block. Only "type" is
// required; nothing is filled in at decoding.
struct ProviderConfig {
    // Provider kind ("claude-code", "apple", "beads", "git", "github", "test-pagination",
    // "transcriptions").
    std::string type;
    // Tells apart two providers of the same kind; see resolvedId().
    std::optional<std::string> id;
    // The page that receives the provider's groups; without it the provider is skipped.
    std::optional<std::string> targetPage;
    // Shell glob patterns over the names of what the provider finds; see shouldInclude().
    std::optional<std::vector<std::string>> include;
    std::optional<std::vector<std::string>> exclude;
    std::optional<std::vector<std::string>> groupOrder;
    std::optional<std::map<std::string, GroupTypeConfig>> groups;
    // Project folder; a leading "~" is expanded by the provider that uses it.
    std::optional<std::string> projectDir;
    // "transcriptions" providers: the button whose history is loaded, and its accent colour.
    std::optional<std::string> buttonId;
    std::optional<std::string> accentColor;
    // GitHub provider: project board number.
    std::optional<std::int64_t> projectNumber;
    // Apple Music provider; the tokens may hold secret or environment placeholders.
    std::optional<std::string> appleDeveloperToken;
    std::optional<std::string> appleMusicUserToken;
    std::optional<std::string> appleStorefront;

    bool operator==(const ProviderConfig&) const = default;

    // "id" when present (even when empty), else "type".
    const std::string& resolvedId() const { return id ? *id : type; }

    // The include/exclude rule over a found name: excludes win; with no or an empty include
    // list every other name passes.
    bool shouldInclude(std::string_view name) const;
};

template <>
struct codec::Record<GroupTypeConfig> {
    static constexpr auto fields = codec::fields(codec::optional("label", &GroupTypeConfig::label),
                                                 codec::optional("color", &GroupTypeConfig::color),
                                                 codec::optional("icon", &GroupTypeConfig::icon),
                                                 codec::optional("promptTemplate", &GroupTypeConfig::promptTemplate),
                                                 codec::optional("sortOrder", &GroupTypeConfig::sortOrder),
                                                 codec::optional("triggers", &GroupTypeConfig::triggers),
                                                 codec::optional("triggerMatch", &GroupTypeConfig::triggerMatch),
                                                 codec::optional("collapsed", &GroupTypeConfig::collapsed));
};

template <>
struct codec::Record<ProviderConfig> {
    static constexpr auto fields = codec::fields(
        codec::required("type", &ProviderConfig::type), codec::optional("id", &ProviderConfig::id),
        codec::optional("targetPage", &ProviderConfig::targetPage),
        codec::optional("include", &ProviderConfig::include), codec::optional("exclude", &ProviderConfig::exclude),
        codec::optional("groupOrder", &ProviderConfig::groupOrder), codec::optional("groups", &ProviderConfig::groups),
        codec::optional("projectDir", &ProviderConfig::projectDir),
        codec::optional("buttonId", &ProviderConfig::buttonId),
        codec::optional("accentColor", &ProviderConfig::accentColor),
        codec::optional("projectNumber", &ProviderConfig::projectNumber),
        codec::optional("appleDeveloperToken", &ProviderConfig::appleDeveloperToken),
        codec::optional("appleMusicUserToken", &ProviderConfig::appleMusicUserToken),
        codec::optional("appleStorefront", &ProviderConfig::appleStorefront));
};

}  // namespace corvane
