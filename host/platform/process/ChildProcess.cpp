#include "host/platform/process/ChildProcess.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <sys/types.h>
#include <unistd.h>
#include <csignal>
#include <map>
#include <vector>

namespace corvane {

namespace {

ChildProcessFailure failure(ChildProcessFailure::Kind kind, std::string description) {
    return {kind, std::move(description)};
}

// The processes descended from `root` as the process table has them now.
std::vector<pid_t> descendantsOf(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        const auto pid = static_cast<pid_t>(entry.toInt(&isProcess));
        if (!isProcess) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid …"; the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children.emplace(static_cast<pid_t>(fields[1].toInt()), pid);
    }
    std::vector<pid_t> found;
    std::vector<pid_t> pending = {root};
    while (!pending.empty()) {
        const pid_t parent = pending.back();
        pending.pop_back();
        for (auto [child, end] = children.equal_range(parent); child != end; ++child) {
            found.push_back(child->second);
            pending.push_back(child->second);
        }
    }
    return found;
}

// Kills the child and what it started, and reaps the child. (Found through the process table
// rather than a process group of its own: a group needs a call in the forked child, which
// makes Qt fork instead of vfork, a cost every run would pay.) Stopped processes reap no
// children, so the ids found stay theirs until they are killed.
void killProcessTree(QProcess& process) {
    const auto root = static_cast<pid_t>(process.processId());
    if (root > 0) {
        ::kill(root, SIGSTOP);
        const std::vector<pid_t> descendants = descendantsOf(root);
        for (const pid_t pid : descendants) ::kill(pid, SIGSTOP);
        for (const pid_t pid : descendants) ::kill(pid, SIGKILL);
    }
    process.kill();
    process.waitForFinished(1000);
}

}  // namespace

std::expected<QByteArray, ChildProcessFailure> ChildProcess::run() const {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());

    const QDeadlineTimer deadline(timeout);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime()))) {
        if (process.state() != QProcess::NotRunning) {
            killProcessTree(process);
            return std::unexpected(failure(ChildProcessFailure::Kind::timedOut, "it did not start in time"));
        }
        return std::unexpected(failure(ChildProcessFailure::Kind::notStarted, process.errorString().toStdString()));
    }
    if (!process.waitForFinished(static_cast<int>(deadline.remainingTime()))) {
        killProcessTree(process);
        return std::unexpected(failure(ChildProcessFailure::Kind::timedOut,
                                       "it did not finish within " + std::to_string(timeout.count()) + " ms"));
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        return std::unexpected(failure(ChildProcessFailure::Kind::unsuccessful, "it ended by a signal"));
    }
    if (process.exitCode() != 0) {
        return std::unexpected(failure(ChildProcessFailure::Kind::unsuccessful,
                                       "it ended with status " + std::to_string(process.exitCode())));
    }
    return process.readAllStandardOutput();
}

}  // namespace corvane
