#pragma once

#include "core/model/Config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace corvane {

class ApplicationIcons;

// The icons of the deck's launch buttons, which phones show because they cannot look
// applications up themselves. Each application is looked up once; its icon is kept until the
// installed applications or the icon theme change.
class LaunchButtonIcons {
public:
    explicit LaunchButtonIcons(const ApplicationIcons& icons) : icons_(icons) {}

    // Gives every launch button (action launchApp with a bundle id) of the pages, hidden ones
    // and group members included, its application's icon; a button whose application is not
    // found loses the icon the deck file gave it. Other buttons are left as they are, and
    // only the pages whose icons change are written.
    void populate(ConfigPages& pages);

    // The application's icon as base64 PNG text, or nothing (with a debug line) when there is
    // no such application or its icon cannot be encoded. Looked up afresh.
    static std::optional<std::string> fetchAppIcon(const std::string& bundleId, const ApplicationIcons& icons);

private:
    // What a launch button opening `bundleId` shows.
    const SharedOptional<std::string>& iconOf(const std::string& bundleId);

    const ApplicationIcons& icons_;
    // One icon text per application, which its launch buttons share.
    std::unordered_map<std::string, SharedOptional<std::string>> cache_;
    std::optional<std::uint64_t> cachedStamp_;
};

}  // namespace corvane
