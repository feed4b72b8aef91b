#include "host/discovery/DiscoveredButtons.h"

#include "host/discovery/DiscoveryIds.h"

namespace corvane::DiscoveredButtons {
namespace {

std::string replacingAll(std::string text, std::string_view placeholder, std::string_view value) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t found = text.find(placeholder); found != std::string::npos;
         found = text.find(placeholder, start)) {
        result.append(text, start, found - start).append(value);
        start = found + placeholder.size();
    }
    if (start == 0) return text;
    result.append(text, start);
    return result;
}

std::map<std::string, std::string> buttonMetadata(const DiscoveredItem& item, std::string_view providerId,
                                                  std::string_view groupKey) {
    std::map<std::string, std::string> metadata = item.metadata.value_or(std::map<std::string, std::string>{});
    metadata["_provider"] = providerId;
    metadata["_group"] = groupKey;
    if (item.description) metadata["_description"] = *item.description;
    return metadata;
}

}  // namespace

std::string fillTemplate(std::string_view promptTemplate, const DiscoveredItem& item) {
    std::string prompt = replacingAll(std::string(promptTemplate), "{{name}}", item.name);
    prompt = replacingAll(std::move(prompt), "{{label}}", item.displayLabel);
    return replacingAll(std::move(prompt), "{{description}}", item.description.value_or(""));
}

std::vector<ButtonConfig> build(const std::vector<DiscoveredItem>& items, std::string_view providerId,
                                std::string_view groupKey, std::string_view icon, std::string_view promptTemplate) {
    const std::string groupId = DiscoveryIds::groupId(providerId, groupKey);
    std::vector<ButtonConfig> buttons;
    buttons.reserve(items.size());
    for (const DiscoveredItem& item : items) {
        ButtonConfig button;
        button.id = DiscoveryIds::buttonId(providerId, groupKey, item.name);
        button.label = item.displayLabel;
        button.icon = item.icon ? *item.icon : std::string(icon);
        button.prompt = item.promptOverride ? *item.promptOverride : fillTemplate(promptTemplate, item);
        button.color = item.color;
        button.action = item.action.value_or("inject");
        button.groupId = groupId;
        button.metadata = buttonMetadata(item, providerId, groupKey);
        button.enabled = item.enabled;
        button.hasChildren = item.hasChildren;
        button.providerActions = item.actions;
        button.detailFields = item.detailFields;
        buttons.push_back(std::move(button));
    }
    return buttons;
}

}  // namespace corvane::DiscoveredButtons
