/*
 * Keeps images by desktop id and encodes them as base64 PNG at lookup time, so a test can swap an
 * icon between lookups. Installing and uninstalling move a change stamp, by which a caller can
 * tell that earlier results may be stale.
 */
#pragma once

#include "host/platform/icons/ApplicationIcons.h"
#include "host/platform/icons/IconEncoder.h"

#include <QtGui/QImage>

#include <map>
#include <vector>

namespace corvane {

// A catalogue of applications and their icons that tests fill; it records every lookup. Icons
// come out drawn as the real lookup draws them.
class SimulatedApplicationIcons final : public ApplicationIcons {
public:
    void install(const std::string& desktopId, QImage icon) {
        icons_.insert_or_assign(desktopId, std::move(icon));
        ++changes_;
    }
    void uninstall(const std::string& desktopId) {
        icons_.erase(desktopId);
        // Rises even when the id was not installed, so a new stamp does not prove a different
        // catalogue.
        ++changes_;
    }

    std::expected<std::string, Failure> applicationIcon(std::string_view desktopId) const override {
        // Recorded before the search, so lookups that fail are listed too, and repeated ones
        // appear again.
        lookups_.emplace_back(desktopId);
        const auto found = icons_.find(std::string(desktopId));
        if (found == icons_.end()) return std::unexpected(Failure::noApplication);
        auto encoded = IconEncoder::encodeAsBase64PNG(found->second, {IconEncoder::iconSize, IconEncoder::iconSize});
        if (!encoded) return std::unexpected(Failure::notEncoded);
        return std::move(*encoded);
    }

    std::uint64_t changeStamp() const override { return changes_; }

    const std::vector<std::string>& lookups() const { return lookups_; }

private:
    std::map<std::string, QImage> icons_;
    mutable std::vector<std::string> lookups_;
    std::uint64_t changes_ = 0;
};

}  // namespace corvane
