#pragma once

#include "host/platform/files/FileDescriptor.h"
#include "host/platform/files/FileError.h"

#include <QtCore/QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace corvane {

// One host per deck. A running host holds a lock (flock) on a file of its own, named after the
// deck it serves, in the host's state folder, and writes there its process id and, once it
// listens, its port. The state folder is the same in every session of the user (a login over ssh
// may have no XDG_RUNTIME_DIR), and the lock goes with the process, however it ends.
class RunningHostLock {
public:
    // What another running host's file says of it.
    struct Holder {
        // 0 while it has not written its file yet.
        qint64 processId = 0;
        std::uint16_t port = 0;
        QString deck;
    };
    // The deck's lock is held by another process.
    struct HeldElsewhere {
        Holder holder;
    };
    using Failure = std::variant<HeldElsewhere, FileError>;

    // <state folder>/Corvane/running.
    static QString defaultFolder();

    // Takes the lock of the deck at the absolute path `deckPath` (the file its links lead to,
    // when it exists) in `folder`, which is created private when missing.
    static std::expected<RunningHostLock, Failure> take(const QString& folder, const QString& deckPath);
    // The other running host whose file in this lock's folder says it listens on `port`.
    std::optional<Holder> holderOfPort(std::uint16_t port) const;

    // Writes in the file that this host listens on `port`.
    void recordPort(std::uint16_t port);

    // "process 1234, deck ~/decks/a.yaml", the deck written from "~" when it lies in `home`;
    // what the holder's file does not say is left out.
    static QString details(const Holder& holder, const QString& home);

private:
    RunningHostLock(QString folder, FileDescriptor fd, QString deck)
        : folder_(std::move(folder)), fd_(std::move(fd)), deck_(std::move(deck)) {}
    void write(std::uint16_t port);

    QString folder_;
    FileDescriptor fd_;
    QString deck_;
};

}  // namespace corvane
