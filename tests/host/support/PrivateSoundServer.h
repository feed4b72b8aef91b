#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

namespace corvane::host_test {

// A PulseAudio server of its own for one test, under a temporary home, with one null output
// per name given (its description is the name), stopped when the object is destroyed. It
// listens only on a socket in its temporary folder.
class PrivateSoundServer {
public:
    static bool installed();

    explicit PrivateSoundServer(const QStringList& outputs);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // The server as libpulse names it ("unix:<socket>"); empty when it could not start.
    const QString& address() const { return address_; }
    // Makes the output with that name the default one.
    bool setDefaultOutput(const QString& name);
    // Stops and continues the server's process, which meanwhile answers nothing.
    void freeze();
    void thaw();

private:
    bool control(const QStringList& arguments);

    QTemporaryDir dir_;
    QProcess server_;
    QString address_;
};

}  // namespace corvane::host_test
