/*
 * Keeps two hosts from serving one deck, through a lock file per deck whose name is derived from
 * the deck's path. Taking the lock opens that file, tries for an exclusive flock, and then writes
 * the process id, port and deck into it. The flock alone decides who holds a deck; the text only
 * tells other hosts whom they met. A search for the holder of a port walks the same folder and
 * believes a file's text only while its lock is held.
 */
#include "host/app/RunningHostLock.h"

#include "host/platform/files/FileSystem.h"
#include "host/platform/files/PrivateFolder.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace corvane {

namespace {

constexpr const char* lockSuffix = ".lock";
// After the first try come up to ten more, 10 ms apart, so a deck that is really taken is refused
// after about a tenth of a second.
constexpr int lockAttempts = 10;
constexpr std::chrono::milliseconds lockRetryPause{10};

// Two paths that lead to one file are one deck.
QString deckIdentity(const QString& deckPath) {
    // canonicalFilePath is empty for a file that does not exist; the path is then only tidied as
    // text, with no links followed.
    const QString resolved = QFileInfo(deckPath).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(deckPath) : resolved;
}

QString lockName(const QString& deck) {
    // The hash gives any path, whatever its length or slashes, a file name of fixed size: 24 hex
    // digits, or 96 bits. Changing this scheme would let hosts with the old and the new names
    // serve one deck together.
    const QByteArray digest = QCryptographicHash::hash(deck.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("deck-") + QString::fromLatin1(digest) + QLatin1String(lockSuffix);
}

// On failure errno is left as flock set it, and callers read it at once: EWOULDBLOCK means someone
// else holds the lock, anything else is a real error.
bool lockWithoutWaiting(int fd, int operation) {
    int result = 0;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// "<process id>\n<port>\n<deck>\n"; what is missing reads as 0 or empty.
RunningHostLock::Holder parsed(const QByteArray& text) {
    // "1234\n8080\n/a.yaml\n" gives process 1234, port 8080 and deck /a.yaml. A number that does
    // not parse or fit, such as port 70000, becomes 0.
    const QList<QByteArray> lines = text.split('\n');
    RunningHostLock::Holder holder;
    if (lines.size() > 0) holder.processId = lines[0].toLongLong();
    if (lines.size() > 1) holder.port = lines[1].toUShort();
    if (lines.size() > 2) holder.deck = QString::fromUtf8(lines[2]);
    return holder;
}

// What the lock file says; empty when it cannot be read.
RunningHostLock::Holder readHolder(const PrivateFolder& folder, const QString& name) {
    const auto text = folder.readText(name);
    return text ? parsed(QByteArray::fromStdString(*text)) : RunningHostLock::Holder{};
}

// Another process's lock file, while that process holds it.
std::optional<RunningHostLock::Holder> heldFile(const PrivateFolder& folder, const QString& name) {
    auto fd = folder.openToRead(name);
    if (!fd) return std::nullopt;
    // Getting the shared lock proves that no host holds the file exclusively, so its text is a
    // leftover. Shared rather than exclusive, so that two hosts searching at once do not take each
    // other for holders.
    if (lockWithoutWaiting(fd->get(), LOCK_SH)) return std::nullopt;
    if (errno != EWOULDBLOCK) return std::nullopt;
    return readHolder(folder, name);
}

}  // namespace

QString RunningHostLock::defaultFolder() {
    return XdgLocations::applicationStateDirectory() + QStringLiteral("/running");
}

std::expected<RunningHostLock, RunningHostLock::Failure> RunningHostLock::take(const QString& folder,
                                                                               const QString& deckPath) {
    auto opened = PrivateFolder::open(folder);
    if (!opened) return std::unexpected(Failure(opened.error()));
    const QString deck = deckIdentity(deckPath);
    const QString name = lockName(deck);
    auto fd = opened->openToAppend(name);
    if (!fd) return std::unexpected(Failure(fd.error()));
    // A host looking for who holds a port takes each file's lock for a moment: a few tries
    // tell that from a host that runs.
    bool locked = lockWithoutWaiting(fd->get(), LOCK_EX);
    for (int attempt = 0; !locked && errno == EWOULDBLOCK && attempt < lockAttempts; ++attempt) {
        std::this_thread::sleep_for(lockRetryPause);
        locked = lockWithoutWaiting(fd->get(), LOCK_EX);
    }
    if (!locked) {
        if (errno != EWOULDBLOCK) {
            return std::unexpected(Failure(FileError{FileError::Operation::write, opened->filePath(name), errno}));
        }
        // The holder may have locked the file but not written it yet; the deck is then filled in
        // from our own path, which led to the same file name.
        Holder holder = readHolder(*opened, name);
        if (holder.deck.isEmpty()) holder.deck = deck;
        return std::unexpected(Failure(HeldElsewhere{std::move(holder)}));
    }
    RunningHostLock lock(folder, std::move(*fd), deck);
    // Replaces what an earlier holder left; port 0 stands until recordPort is called.
    lock.write(0);
    return lock;
}

std::optional<RunningHostLock::Holder> RunningHostLock::holderOfPort(std::uint16_t port) const {
    // A search must not create the folder: when it is missing, no host is found.
    auto opened = PrivateFolder::open(folder_, {}, PrivateFolder::Missing::fail);
    if (!opened) return std::nullopt;
    auto names = opened->entryNames();
    if (!names) return std::nullopt;
    for (const QString& name : *names) {
        if (!name.endsWith(QLatin1String(lockSuffix))) continue;
        const std::optional<Holder> holder = heldFile(*opened, name);
        // flock also conflicts between two openings of a file within one process, so our own file
        // looks held here and is told apart by its process id.
        if (holder && holder->port == port && holder->processId != ::getpid()) return holder;
    }
    return std::nullopt;
}

void RunningHostLock::recordPort(std::uint16_t port) { write(port); }

// Emptied first, so that a shorter text does not keep the tail of a longer one. A reader that
// comes between the two steps sees an empty file and gets a Holder of zeros.
void RunningHostLock::write(std::uint16_t port) {
    const QByteArray text = QByteArray::number(static_cast<qint64>(::getpid())) + '\n' + QByteArray::number(port) +
                            '\n' + deck_.toUtf8() + '\n';
    // What the file says is a courtesy to other hosts: the lock itself is what counts.
    if (::ftruncate(fd_.get(), 0) == 0) FileSystem::writeAll(fd_.get(), text.toStdString());
}

QString RunningHostLock::details(const Holder& holder, const QString& home) {
    QString deck = holder.deck;
    const QString homeFolder = QDir::cleanPath(home);
    // The slash keeps /home/u2/a.yaml from matching the home /home/u, while /home/u/a.yaml becomes
    // ~/a.yaml. A home of "/" or an empty one shortens nothing.
    if (homeFolder.size() > 1 && (deck == homeFolder || deck.startsWith(homeFolder + '/')))
        deck = QLatin1Char('~') + deck.mid(homeFolder.size());
    QStringList parts;
    if (holder.processId > 0) parts << QStringLiteral("process %1").arg(holder.processId);
    if (!deck.isEmpty()) parts << QStringLiteral("deck ") + deck;
    return parts.join(QStringLiteral(", "));
}

}  // namespace corvane
