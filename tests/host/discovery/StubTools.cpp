/*
 * Puts shell scripts in front of the real tools on PATH, so that code under test which starts a
 * tool by name gets a prepared answer. on() collects rules and rewrites the tool's script; the
 * running script appends its arguments to a file, picks a rule and then prints, waits at the gate
 * or hangs. Test and scripts share only files in one temporary folder, through which calls(),
 * openGate() and livingHangers() follow or steer the processes. PATH is changed for the whole
 * process from construction to destruction, so nested objects must end in reverse order.
 */
#include "tests/host/discovery/StubTools.h"

#include "tests/host/support/EventLoop.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <stdexcept>

namespace corvane::discovery_test {

namespace {

// `text` as one single-quoted shell word.
QString quoted(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\''; }

void writeFile(const QString& path, const QByteArray& contents, bool executable = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// Signal 0 only asks whether the process exists. Values of 0 and below are refused first, because
// kill() would take them for process groups.
bool isAlive(qint64 pid) {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    // A zombie has ended; only its parent has not reaped it yet.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The line reads like "123 (sleep) S 1", with the state two characters after the bracket. The
    // name may contain brackets itself, so the last one counts.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

}  // namespace

StubTools::StubTools(bool only) {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a stub tool folder");
    if (::mkfifo(gatePath().toLocal8Bit().constData(), 0600) != 0) throw std::runtime_error("cannot create the gate");
    if (qEnvironmentVariableIsSet("PATH")) previousPath_ = qgetenv("PATH");
    // The stub folder comes first, so its scripts win over installed tools of the same name.
    const QByteArray path = only || !previousPath_ ? dir_.path().toUtf8() : dir_.path().toUtf8() + ':' + *previousPath_;
    qputenv("PATH", path);
}

// An unset PATH is restored as unset, not as empty.
StubTools::~StubTools() {
    if (previousPath_) qputenv("PATH", *previousPath_);
    else qunsetenv("PATH");
}

void StubTools::on(const QString& name, const QString& argumentsPrefix, const StubAnswer& answer) {
    auto tool = std::ranges::find(tools_, name, &std::pair<QString, std::vector<Rule>>::first);
    if (tool == tools_.end()) tool = tools_.insert(tools_.end(), {name, {}});
    // The script takes the first rule that matches, so a general prefix has to be added after the
    // special ones.
    tool->second.push_back({argumentsPrefix, answer});
    writeScript(name);
}

void StubTools::writeScript(const QString& name) {
    const QDir dir(dir_.path());
    // The call is noted before a rule is chosen, so calls without a matching rule are recorded
    // too.
    QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$*\" >> %1\ncase \"$*\" in\n")
                         .arg(quoted(dir.filePath(name + QStringLiteral(".calls"))));
    const auto& rules = std::ranges::find(tools_, name, &std::pair<QString, std::vector<Rule>>::first)->second;
    for (const Rule& rule : rules) {
        // The star stays outside the quotes: "stash" becomes 'stash'*, a literal start followed by
        // anything.
        script += QStringLiteral("  %1*)\n").arg(quoted(rule.prefix));
        if (rule.answer.gated) {
            // A line from the test, or the end of its writing, opens the gate.
            script += QStringLiteral("    read -r _ < %1\n").arg(quoted(gatePath()));
        }
        if (rule.answer.hangs) {
            const QString pids = quoted(dir.filePath(QStringLiteral("hangers")));
            // The sleep runs in the background so that its process id can be noted, while wait
            // keeps the script itself from ending.
            script += QStringLiteral("    sleep 60 &\n    echo $! >> %1\n    wait\n").arg(pids);
        } else {
            // Output goes through a file and cat, so NUL bytes and invalid text arrive unchanged.
            const QString fixture = dir.filePath(QStringLiteral("fixture-%1").arg(++fixtureCount_));
            writeFile(fixture, rule.answer.output);
            script +=
                QStringLiteral("    cat %1\n    exit %2\n    ;;\n").arg(quoted(fixture)).arg(rule.answer.exitStatus);
            continue;
        }
        script += QStringLiteral("    ;;\n");
    }
    // Arguments that no rule covers make the tool fail.
    script += QStringLiteral("esac\nexit 1\n");
    writeFile(dir.filePath(name), script.toUtf8(), true);
}

// Gives one entry per call, in order, with the arguments joined by spaces; a tool not yet called
// gives an empty list.
QStringList StubTools::calls(const QString& name) const {
    QFile file(QDir(dir_.path()).filePath(name + QStringLiteral(".calls")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString StubTools::gatePath() const { return QDir(dir_.path()).filePath(QStringLiteral("gate")); }

bool StubTools::openGate(std::chrono::milliseconds timeout) {
    // Opening the gate for writing succeeds only while a call waits to read it.
    int gate = -1;
    const QByteArray path = gatePath().toLocal8Bit();
    // Without O_NONBLOCK the open would block until a reader came, and the timeout could not take
    // effect.
    if (!host_test::waitUntil([&] { return (gate = ::open(path.constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, timeout))
        return false;
    const bool written = ::write(gate, "\n", 1) == 1;
    ::close(gate);
    return written;
}

std::vector<qint64> StubTools::livingHangers() const {
    QFile file(QDir(dir_.path()).filePath(QStringLiteral("hangers")));
    std::vector<qint64> alive;
    if (!file.open(QIODevice::ReadOnly)) return alive;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The piece after the last newline is empty and converts to 0, which isAlive() rejects.
        if (const qint64 pid = line.trimmed().toLongLong(); isAlive(pid)) alive.push_back(pid);
    }
    return alive;
}

}  // namespace corvane::discovery_test
