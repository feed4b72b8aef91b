#include "core/services/ConfigValidator.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::ConfigValidator {

namespace {

using Result = std::expected<void, ConfigValidationError>;

// Views of the deck's own ids: the deck outlives the validation, and copying every id of a
// large deck cost more than the checks. Open addressing in one array: a deck of tens of
// thousands of buttons took as many allocations in a node-based set.
class IdSet {
public:
    void reserve(std::size_t count) {
        std::size_t capacity = 16;
        while (capacity < 2 * count) capacity *= 2;
        if (capacity > slots_.size()) rehash(capacity);
    }

    // False when the id is in the set already. Ids are never empty (those are refused first).
    bool insert(std::string_view id) {
        if (2 * (size_ + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
        std::string_view& slot = slots_[slotOf(id)];
        if (slot.data() != nullptr) return false;
        slot = id;
        ++size_;
        return true;
    }

    bool contains(std::string_view id) const { return !slots_.empty() && slots_[slotOf(id)].data() != nullptr; }

private:
    // The id's slot, or the free one where it would go.
    std::size_t slotOf(std::string_view id) const {
        const std::size_t mask = slots_.size() - 1;
        const std::size_t hash = std::hash<std::string_view>{}(id);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            if (slots_[at].data() == nullptr || slots_[at] == id) return at;
        }
    }

    void rehash(std::size_t capacity) {
        std::vector<std::string_view> old = std::exchange(slots_, std::vector<std::string_view>(capacity));
        for (std::string_view id : old) {
            if (id.data() != nullptr) slots_[slotOf(id)] = id;
        }
    }

    std::vector<std::string_view> slots_;
    std::size_t size_ = 0;
};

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
    if (!seen.buttons.insert(button.id)) {
        return std::unexpected(ConfigValidationError::duplicateButtonId(button.id));
    }
    return {};
}

// The group comes before its members, so an empty group id wins over empty member ids.
Result checkGroup(const ButtonGroup& group, const std::string& pageId, SeenIds& seen) {
    if (group.id.empty()) return std::unexpected(ConfigValidationError::emptyGroupId(pageId));
    if (!seen.groups.insert(group.id)) return std::unexpected(ConfigValidationError::duplicateGroupId(group.id));
    for (const ButtonConfig& member : group.buttons) {
        if (auto checked = checkButton(member, pageId, seen); !checked) return checked;
    }
    return {};
}

// The empty test comes before the duplicate test, so a second empty id is reported as empty.
Result checkPage(const ConfigPage& page, SeenIds& seen) {
    if (page.id.empty()) return std::unexpected(ConfigValidationError::emptyPageId(page.label));
    if (!seen.pages.insert(page.id)) return std::unexpected(ConfigValidationError::duplicatePageId(page.id));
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
