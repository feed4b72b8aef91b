#pragma once

// Command-line tools that discovery tests put on a search path of their own: shell scripts
// that answer chosen arguments with fixture output and an exit status, or never finish.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvane::discovery_test {

// How a stub answers one call.
struct StubAnswer {
    QByteArray output;
    int exitStatus = 0;
    // Never finishes: it waits on a child of its own, which a time-out must end too.
    bool hangs = false;
    // Answers only once the test opens the gate (StubTools::openGate).
    bool gated = false;

    static StubAnswer printing(QByteArray output) { return {std::move(output), 0, false, false}; }
    static StubAnswer failing(int status = 1) { return {{}, status, false, false}; }
    static StubAnswer hanging() { return {{}, 0, true, false}; }
    static StubAnswer printingOnceOpened(QByteArray output) { return {std::move(output), 0, false, true}; }
};

// A folder of stub tools put in front of PATH while it exists (PATH comes back when it is
// destroyed). Each tool answers the first rule whose argument prefix its arguments start
// with, else fails with status 1, and records every call's arguments.
class StubTools {
public:
    // `only`: the search path holds this folder alone, so no real tool is found.
    explicit StubTools(bool only = false);
    ~StubTools();
    StubTools(const StubTools&) = delete;
    StubTools& operator=(const StubTools&) = delete;

    // Adds a rule to the tool `name`: arguments beginning with `argumentsPrefix` (joined by
    // single spaces) get `answer`.
    void on(const QString& name, const QString& argumentsPrefix, const StubAnswer& answer);

    // The arguments of the tool's calls so far, each joined by single spaces, in order.
    QStringList calls(const QString& name) const;

    // The process ids of the children of hanging calls that are still alive.
    std::vector<qint64> livingHangers() const;

    // Lets every gated call waiting now go on; waits until one is waiting. False when none
    // came within `timeout`.
    bool openGate(std::chrono::milliseconds timeout = std::chrono::seconds{10});

    QString folder() const { return dir_.path(); }

private:
    struct Rule {
        QString prefix;
        StubAnswer answer;
    };
    void writeScript(const QString& name);
    QString gatePath() const;

    QTemporaryDir dir_;
    std::optional<QByteArray> previousPath_;
    std::vector<std::pair<QString, std::vector<Rule>>> tools_;
    int fixtureCount_ = 0;
};

}  // namespace corvane::discovery_test
