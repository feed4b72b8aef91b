#pragma once

#include "core/deckedit/ConfigEditExpanding.h"

#include <memory>
#include <vector>

namespace corvane {

class ConfigEditPublishing;
class ConfigSnapshotStore;

// What the checked write of phone edits needs besides the deck file and state: where the
// change is published, where pre-edit backups go, and the chrome-row expanders in the order
// they run.
struct ConfigEditingCollaborators {
    ConfigEditPublishing& publisher;
    ConfigSnapshotStore& snapshots;
    std::vector<std::shared_ptr<const ConfigEditExpanding>> expanders;
};

}  // namespace corvane
