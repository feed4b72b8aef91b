#include "core/services/ConfigValidator.h"

#include <string_view>
#include <unordered_set>

namespace corvane::ConfigValidator {

namespace {

using Result = std::expected<void, ConfigValidationError>;
// Views of the deck's own ids: the deck outlives the validation, and copying every id of a
// large deck cost more than the checks.
using IdSet = std::unordered_set<std::string_view>;

// The ids seen so far in one validation.
struct SeenIds {
    explicit SeenIds(const Config& config) {
        std::size_t buttons = 0;
        for (const ConfigPage& page : config.pages) buttons += page.buttons.size();
        pages.reserve(config.pages.size());
        this->buttons.reserve(buttons);
    }

    IdSet pages;
    IdSet groups;
    IdSet buttons;
};

Result checkButton(const ButtonConfig& button, const std::string& pageId, SeenIds& seen) {
    if (button.id.empty()) return std::unexpected(ConfigValidationError::emptyButtonId(pageId));
    if (!seen.buttons.insert(button.id).second) {
        return std::unexpected(ConfigValidationError::duplicateButtonId(button.id));
    }
    return {};
}

// The group comes before its members, so an empty group id wins over empty member ids.
Result checkGroup(const ButtonGroup& group, const std::string& pageId, SeenIds& seen) {
    if (group.id.empty()) return std::unexpected(ConfigValidationError::emptyGroupId(pageId));
    if (!seen.groups.insert(group.id).second) return std::unexpected(ConfigValidationError::duplicateGroupId(group.id));
    for (const ButtonConfig& member : group.buttons) {
        if (auto checked = checkButton(member, pageId, seen); !checked) return checked;
    }
    return {};
}

// The empty test comes before the duplicate test, so a second empty id is reported as empty.
Result checkPage(const ConfigPage& page, SeenIds& seen) {
    if (page.id.empty()) return std::unexpected(ConfigValidationError::emptyPageId(page.label));
    if (!seen.pages.insert(page.id).second) return std::unexpected(ConfigValidationError::duplicatePageId(page.id));
    for (const ButtonItem& entry : page.buttons) {
        auto checked =
            entry.isGroup() ? checkGroup(*entry.group(), page.id, seen) : checkButton(*entry.button(), page.id, seen);
        if (!checked) return checked;
    }
    return {};
}

// Only items that open a page are checked; menus and other behaviours may name anything.
Result validateNav(const std::optional<NavConfig>& nav, const IdSet& pageIds) {
    if (!nav) return {};
    for (const NavItem& item : nav->items) {
        if (item.behavior != NavBehavior::page) continue;
        if (!item.page || item.page->empty()) return std::unexpected(ConfigValidationError::navPageMissing(item.id));
        if (!pageIds.contains(*item.page)) {
            return std::unexpected(ConfigValidationError::navPageNotFound(item.id, *item.page));
        }
    }
    return {};
}

}  // namespace

std::expected<void, ConfigValidationError> validate(const Config& config) {
    SeenIds seen(config);
    for (const ConfigPage& page : config.pages) {
        if (auto checked = checkPage(page, seen); !checked) return checked;
    }
    return validateNav(config.nav, seen.pages);
}

}  // namespace corvane::ConfigValidator
