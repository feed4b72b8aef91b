#pragma once

#include <string>

namespace corvane {

// A desktop firewall that filters incoming connections per application, asked whether it
// lets the host's listener be reached. Each answer may be unknown when the firewall cannot be
// asked or answers something unexpected.
class ApplicationFirewall {
public:
    enum class Status { enabled, disabled, unknown };
    enum class BlockAllStatus { blockingAll, notBlockingAll, unknown };
    enum class ApplicationAccess { permitted, blocked, unknown };

    virtual ~ApplicationFirewall() = default;

    virtual Status status() const = 0;
    virtual BlockAllStatus blockAllStatus() const = 0;
    // Whether connections to the application at `applicationPath` are let in.
    virtual ApplicationAccess applicationAccess(const std::string& applicationPath) const = 0;
};

// Linux has no firewall of this kind: packet filters do not decide per application, so there
// is nothing to warn about.
class NoApplicationFirewall final : public ApplicationFirewall {
public:
    Status status() const override { return Status::disabled; }
    BlockAllStatus blockAllStatus() const override { return BlockAllStatus::unknown; }
    ApplicationAccess applicationAccess(const std::string&) const override { return ApplicationAccess::unknown; }
};

}  // namespace corvane
