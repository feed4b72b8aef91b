#pragma once

// A probe program (tests/host/helpers/) run by a test: requests go to its standard input one
// a line, and every line it writes comes to the handler split into its words (arguments are
// percent-encoded, so blanks only separate words). Told to quit when the test is done.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QStringList>

#include <cstdint>
#include <functional>

namespace corvane::host_test {

class ProbeProcess {
public:
    using LineHandler = std::function<void(const QList<QByteArray>& words)>;

    explicit ProbeProcess(LineHandler onLine) : onLine_(std::move(onLine)) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine()) onLine_(process_.readLine().chopped(1).split(' '));
        });
    }
    ~ProbeProcess() {
        if (process_.state() == QProcess::NotRunning) return;
        send("quit");
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    bool start(const QString& program, const QStringList& arguments) {
        process_.start(program, arguments);
        return process_.waitForStarted(5000);
    }
    void send(const QByteArray& line) {
        process_.write(line + '\n');
        process_.waitForBytesWritten(1000);
    }
    std::int64_t processId() const { return process_.processId(); }

private:
    LineHandler onLine_;
    QProcess process_;
};

}  // namespace corvane::host_test
