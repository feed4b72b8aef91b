#pragma once

#include "host/platform/icons/DesktopIcons.h"

#include <map>
#include <set>

namespace corvane {

// A catalogue of icons set by the test: each name or path gives the data stored for it,
// notFound when none is stored and notEncoded for the names marked broken. A file's icon is
// the one stored for its path, else the "folder" icon.
class SimulatedDesktopIcons final : public DesktopIcons {
public:
    std::expected<std::string, IconFailure> icon(std::string_view nameOrPath) override;
    std::expected<std::string, IconFailure> fileIcon(const QString& path) override;
    std::uint64_t changeStamp() override { return changes_; }

    void add(std::string nameOrPath, std::string data) {
        icons_[std::move(nameOrPath)] = std::move(data);
        ++changes_;
    }
    void markBroken(std::string nameOrPath) {
        broken_.insert(std::move(nameOrPath));
        ++changes_;
    }

private:
    std::map<std::string, std::string, std::less<>> icons_;
    std::set<std::string, std::less<>> broken_;
    std::uint64_t changes_ = 0;
};

}  // namespace corvane
