/*
 * Serves stored icon data by name or path.
 */
#include "tests/host/support/simulated/SimulatedDesktopIcons.h"

namespace corvane {

std::expected<std::string, IconFailure> SimulatedDesktopIcons::icon(std::string_view nameOrPath) {
    // Checked first, so a name both stored and marked broken fails.
    if (broken_.contains(nameOrPath)) return std::unexpected(IconFailure::notEncoded);
    const auto found = icons_.find(nameOrPath);
    if (found == icons_.end()) return std::unexpected(IconFailure::notFound);
    return found->second;
}

std::expected<std::string, IconFailure> SimulatedDesktopIcons::fileIcon(const QString& path) {
    const std::string file = path.toStdString();
    // A broken path keeps its own failure instead of falling back to the folder icon.
    if (icons_.contains(file) || broken_.contains(file)) return icon(file);
    return icon("folder");
}

}  // namespace corvane
