#pragma once

#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>

#include <initializer_list>
#include <memory>
#include <vector>

namespace corvane {

// Turns Unix signals (SIGINT, SIGTERM, …) into a Qt signal on the main thread's event loop,
// so the host can stop cleanly when interrupted. The handler only writes the signal number
// to a socket; everything else happens on the event loop. Meant to exist once per process;
// destroying it gives the signals their default handling back.
class UnixSignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    std::vector<int> signalNumbers_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace corvane
