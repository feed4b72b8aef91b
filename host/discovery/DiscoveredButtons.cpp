/*
 * Turns the items a provider discovered into button configurations, using up the item list on the
 * way. `build` owns its list and moves most fields out of each item, so within one round a step
 * that reads a field must run before the step that moves it. A prompt is the item's override or
 * the group's template, whose placeholders are filled in three passes over the whole text. Nothing
 * is kept between calls.
 */
#include "host/discovery/DiscoveredButtons.h"

#include "host/discovery/DiscoveryIds.h"

#include <utility>

namespace corvane::DiscoveredButtons {
namespace {

// The search runs over `text` while the output grows in `result`, so an inserted value is not
// searched again for the same placeholder. `placeholder` must not be empty, or `start` would not
// advance.
std::string replacingAll(std::string text, std::string_view placeholder, std::string_view value) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(placeholder); found != std::string::npos;
         found = text.find(placeholder, start)) {
        result.append(text, start, found - start).append(value);
        start = found + placeholder.size();
    }
    // Each match moves `start` past a placeholder, so zero means that none was found.
    if (start == 0) return text;
    result.append(text, start);
    return result;
}

// The item's metadata, taken from it, with the provider's keys.
std::map<std::string, std::string> buttonMetadata(DiscoveredItem& item, std::string_view providerId,
                                                  std::string_view groupKey) {
    std::map<std::string, std::string> metadata =
        std::move(item.metadata).value_or(std::map<std::string, std::string>{});
    // These assignments replace an entry the item brought under the same key.
    metadata.insert_or_assign("_provider", std::string(providerId));
    metadata.insert_or_assign("_group", std::string(groupKey));
    if (item.description) metadata.insert_or_assign("_description", *item.description);
    return metadata;
}

}  // namespace

std::string fillTemplate(std::string_view promptTemplate, const DiscoveredItem& item) {
    std::string prompt = replacingAll(std::string(promptTemplate), "{{name}}", item.name);
    prompt = replacingAll(std::move(prompt), "{{label}}", item.displayLabel);
    return replacingAll(std::move(prompt), "{{description}}", item.description.value_or(""));
}

std::vector<ButtonConfig> build(std::vector<DiscoveredItem> items, std::string_view providerId,
                                std::string_view groupKey, std::string_view icon, std::string_view promptTemplate) {
    const std::string groupId = DiscoveryIds::groupId(providerId, groupKey);
    std::vector<ButtonConfig> buttons;
    buttons.reserve(items.size());
    for (DiscoveredItem& item : items) {
        ButtonConfig& button = buttons.emplace_back();
        button.id = DiscoveryIds::buttonId(providerId, groupKey, item.name);
        button.icon = item.icon ? std::move(*item.icon) : std::string(icon);
        // Reads `displayLabel` and `description`, so it has to come before the label is moved out
        // below.
        button.prompt = item.promptOverride ? std::move(*item.promptOverride) : fillTemplate(promptTemplate, item);
        button.metadata = buttonMetadata(item, providerId, groupKey);
        button.label = std::move(item.displayLabel);
        button.color = std::move(item.color);
        button.action = std::move(item.action).value_or("inject");
        button.groupId = groupId;
        button.enabled = item.enabled;
        button.hasChildren = item.hasChildren;
        button.providerActions = std::move(item.actions);
        button.detailFields = std::move(item.detailFields);
    }
    return buttons;
}

}  // namespace corvane::DiscoveredButtons
