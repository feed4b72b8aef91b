#pragma once

#include "host/platform/firewall/ApplicationFirewall.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <optional>

namespace corvane {

// A firewall asked through its command-line tool in the manner of "socketfilterfw":
// "--getglobalstate", "--getblockall" and "--getappblocked <path>", each printing one sentence.
// Every question runs the tool once and waits for it, at most `runTimeout`; a tool that cannot
// be started, does not finish in time, fails or prints something unexpected gives unknown.
class SocketFilterFirewall final : public ApplicationFirewall {
public:
    static constexpr std::string_view defaultExecutablePath = "/usr/libexec/ApplicationFirewall/socketfilterfw";

    explicit SocketFilterFirewall(QString executablePath = QString::fromUtf8(defaultExecutablePath),
                                  std::chrono::milliseconds runTimeout = std::chrono::seconds{3});

    Status status() const override;
    BlockAllStatus blockAllStatus() const override;
    ApplicationAccess applicationAccess(const std::string& applicationPath) const override;

    // The readings of the tool's answers.
    static Status firewallStatus(const QString& output, int terminationStatus);
    static BlockAllStatus firewallBlockAllStatus(const QString& output, int terminationStatus);
    static ApplicationAccess firewallApplicationAccess(const QString& output, int terminationStatus);

private:
    struct CommandResult {
        QString output;  // standard output and standard error together
        int terminationStatus;
    };
    std::optional<CommandResult> runFirewallCommand(const QStringList& arguments) const;

    QString executablePath_;
    std::chrono::milliseconds runTimeout_;
};

}  // namespace corvane
