#include "core/deckedit/ConfigVisibilityRules.h"

#include "core/deckedit/ConfigDeletionRules.h"
#include "core/deckedit/internal/DeckItems.h"

#include <algorithm>
#include <string>

namespace corvane {
namespace {

// The page an operation hides: an update of a page setting "visible" to exactly false. A
// removed flag, or any other value, leaves the page visible.
const EditTarget* hiddenPage(const EditOperation& operation) {
    const auto* update = std::get_if<EditOperation::Update>(&operation.value);
    if (update == nullptr || update->target.kind != EditItemKind::page) return nullptr;
    auto visible = update->fields.find("visible");
    if (visible == update->fields.end()) return nullptr;
    const bool* flag = visible->second.asBool();
    return flag != nullptr && !*flag ? &update->target : nullptr;
}

const EditTarget* deletedPage(const EditOperation& operation) {
    const auto* deletion = std::get_if<EditOperation::Delete>(&operation.value);
    return deletion != nullptr && deletion->target.kind == EditItemKind::page ? &deletion->target : nullptr;
}

// The id of the last operation that hides or deletes a page; nothing when none does.
std::optional<std::string> lastPageTakenAway(const std::vector<EditOperation>& operations) {
    std::optional<std::string> id;
    for (const EditOperation& operation : operations) {
        const EditTarget* target = hiddenPage(operation);
        if (target == nullptr) target = deletedPage(operation);
        if (target != nullptr) id = target->id;
    }
    return id;
}

}  // namespace

std::optional<EditRejection> ConfigVisibilityRules::rejection(const std::vector<EditOperation>& operations,
                                                              const Config& original, const ConfigPages& result) {
    for (const EditOperation& operation : operations) {
        const EditTarget* hidden = hiddenPage(operation);
        if (hidden != nullptr && DeckItems::navigationBarOpens(original, hidden->id))
            return EditRejection::hideNavPage(ConfigDeletionRules::targetName(*hidden, original.pages), hidden->id);
    }

    if (result.empty() || std::ranges::any_of(result, &ConfigPage::isVisible)) return std::nullopt;
    return EditRejection::hideLastVisiblePage(lastPageTakenAway(operations));
}

}  // namespace corvane
