/*
 * Runs a firewall command-line tool and reads its answers from the text it prints. Each query runs
 * the tool once through runFirewallCommand, then hands the output and exit status to a matching
 * parser. The parsers depend on nothing but these two arguments. They accept only wording they
 * know, so a failed run or a changed message gives unknown.
 */
#include "host/platform/firewall/SocketFilterFirewall.h"

#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcSocketFilterFirewall, "corvane.NetworkDiagnostics")

QString trimmedSpacesAndTabs(QString text) {
    // Only spaces and tabs go, unlike with QString::trimmed, which strips line breaks too. For
    // blank text start meets end and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t')) ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.sliced(start, end - start);
}

}  // namespace

SocketFilterFirewall::SocketFilterFirewall(QString executablePath, std::chrono::milliseconds runTimeout)
    : executablePath_(std::move(executablePath)), runTimeout_(runTimeout) {}

ApplicationFirewall::Status SocketFilterFirewall::status() const {
    const auto result = runFirewallCommand({QStringLiteral("--getglobalstate")});
    return result ? firewallStatus(result->output, result->terminationStatus) : Status::unknown;
}

ApplicationFirewall::BlockAllStatus SocketFilterFirewall::blockAllStatus() const {
    const auto result = runFirewallCommand({QStringLiteral("--getblockall")});
    return result ? firewallBlockAllStatus(result->output, result->terminationStatus) : BlockAllStatus::unknown;
}

ApplicationFirewall::ApplicationAccess SocketFilterFirewall::applicationAccess(
    const std::string& applicationPath) const {
    const QString path = QString::fromStdString(applicationPath);
    // A path with nothing at it gives unknown without running the tool.
    if (!QFileInfo::exists(path)) return ApplicationAccess::unknown;
    const auto result = runFirewallCommand({QStringLiteral("--getappblocked"), path});
    return result ? firewallApplicationAccess(result->output, result->terminationStatus) : ApplicationAccess::unknown;
}

std::optional<SocketFilterFirewall::CommandResult> SocketFilterFirewall::runFirewallCommand(
    const QStringList& arguments) const {
    QProcess process;
    // Error output is merged into the same text, so a message printed there reaches the parsers
    // too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(executablePath_, arguments, QIODevice::ReadOnly);
    // Starting and finishing each get the full runTimeout_, so a slow run can block the caller for
    // nearly twice that long.
    if (!process.waitForStarted(static_cast<int>(runTimeout_.count()))) {
        qCDebug(lcSocketFilterFirewall, "Could not run firewall command: %s", qUtf8Printable(process.errorString()));
        return std::nullopt;
    }
    if (!process.waitForFinished(static_cast<int>(runTimeout_.count()))) {
        qCDebug(lcSocketFilterFirewall, "Could not run firewall command: %s", "it did not finish in time");
        process.kill();
        // Gives the killed process up to a second to end, since destroying a QProcess that is
        // still running makes Qt warn and wait.
        process.waitForFinished(1000);
        return std::nullopt;
    }
    // exitCode means nothing after a crash; -1 makes every parser answer unknown.
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return CommandResult{QString::fromUtf8(process.readAll()), status};
}

ApplicationFirewall::Status SocketFilterFirewall::firewallStatus(const QString& output, int terminationStatus) {
    static const QRegularExpression statePattern(QStringLiteral("State\\s*=\\s*[0-9]+"));
    if (terminationStatus != 0) return Status::unknown;
    const auto match = statePattern.match(output);
    if (!match.hasMatch()) return Status::unknown;
    // "Firewall is enabled. (State = 1)" matches as "State = 1", splits into "State " and " 1",
    // and trims to "1", which gives enabled.
    const QStringList pieces = match.captured().split(u'=', Qt::SkipEmptyParts);
    const QString value = trimmedSpacesAndTabs(pieces.isEmpty() ? QString() : pieces.last());
    bool isInteger = false;
    const long long state = value.toLongLong(&isInteger);
    // The pattern allows any number of digits, so a number too large for long long fails here.
    if (!isInteger) return Status::unknown;
    // Any state other than zero counts as enabled, so 2 does as well as 1.
    return state == 0 ? Status::disabled : Status::enabled;
}

ApplicationFirewall::BlockAllStatus SocketFilterFirewall::firewallBlockAllStatus(const QString& output,
                                                                                 int terminationStatus) {
    if (terminationStatus != 0) return BlockAllStatus::unknown;
    // The whole output is compared, apart from case and outer white space, so one extra line gives
    // unknown.
    const QString text = output.trimmed().toLower();
    if (text == u"firewall is blocking all non-essential incoming connections" ||
        text == u"firewall is blocking all non-essential incoming connections.")
        return BlockAllStatus::blockingAll;
    if (text == u"firewall has block all state set to disabled.") return BlockAllStatus::notBlockingAll;
    return BlockAllStatus::unknown;
}

ApplicationFirewall::ApplicationAccess SocketFilterFirewall::firewallApplicationAccess(const QString& output,
                                                                                       int terminationStatus) {
    static const QRegularExpression lineBreak(QStringLiteral("\\R"));
    // Both patterns are tied to the end of the line, so an application path that contains " is
    // blocked" further left cannot decide the answer.
    static const QRegularExpression permitted(QStringLiteral(" is permitted\\.?$"));
    static const QRegularExpression blocked(QStringLiteral(" is blocked\\.?$"));
    if (terminationStatus != 0) return ApplicationAccess::unknown;
    QStringList lines;
    for (const QString& line : output.split(lineBreak)) {
        if (QString trimmed = trimmedSpacesAndTabs(line); !trimmed.isEmpty()) lines.append(trimmed);
    }
    // Exactly one line with text is expected: with none there is no answer, and with several it is
    // unclear which one applies.
    if (lines.size() != 1) return ApplicationAccess::unknown;
    // Lowering the case first is what lets the lower-case prefix and patterns match: "Incoming
    // connection to the application is permitted." gives permitted, with or without its full stop.
    const QString line = lines.front().toLower();
    if (!line.startsWith(u"incoming connection to ")) return ApplicationAccess::unknown;
    if (permitted.match(line).hasMatch()) return ApplicationAccess::permitted;
    if (blocked.match(line).hasMatch()) return ApplicationAccess::blocked;
    return ApplicationAccess::unknown;
}

}  // namespace corvane
