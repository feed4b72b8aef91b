#pragma once

#include "core/editing/EditOperation.h"
#include "core/editing/EditRejection.h"
#include "core/editing/EditTarget.h"
#include "core/model/ButtonConfig.h"
#include "core/model/Config.h"
#include "core/model/ConfigPage.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Deletions and chain edits that the applier accepts one by one but that would break the deck
// as a whole: a chain step naming a button the edited deck lacks, deleting a page the
// navigation bar opens, deleting a button a remaining chain runs, deleting the last page.
class ConfigDeletionRules {
public:
    ConfigDeletionRules() = delete;

    // The first refusal of the batch, or nothing. `original` is the deck before the edit,
    // `result` the pages the applier produced from it.
    static std::optional<EditRejection> rejection(const std::vector<EditOperation>& operations, const Config& original,
                                                  const ConfigPages& result);

    // The display name of the target among the pages: the name of the first page, section or
    // button with its id, a chrome row's section label, else the id itself.
    static std::string targetName(const EditTarget& target, const ConfigPages& pages);

private:
    // The buttons the deletion of `target` takes out of `pages`; none for a chrome row or a
    // target that is not found. Pointers refer into `pages`.
    static std::vector<const ButtonConfig*> removedButtons(const EditTarget& target, const ConfigPages& pages);
};

}  // namespace corvane
