/*
 * Turns the kernel's inotify records into batches of file events for one handler. Starting opens a
 * non-blocking descriptor, puts watches on the given folder trees and lets a socket notifier
 * trigger the reading; each record's watch descriptor is then turned back into a path through
 * folders_. That map grows while events are read, as new folders appear, and is emptied by
 * stopping. Starting stops first, so a running source can be started again with other folders.
 */
#include "host/platform/files/InotifyFileEventSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>

#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcInotifyFileEventSource, "corvane.FileWatcher")

// Changes only: opening, reading and closing a file unwritten are left out, so the host's own
// reads of the deck never come back as events.
constexpr std::uint32_t changeMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_DELETE_SELF |
                                     IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF;

// IN_MODIFY and IN_CLOSE_WRITE have no test of their own and fall through to modified. Flags
// beside the event bit do no harm: IN_CREATE | IN_ISDIR gives created.
FileEvent::Kind kindOf(std::uint32_t mask) {
    if (mask & IN_CREATE) return FileEvent::Kind::created;
    if (mask & IN_ATTRIB) return FileEvent::Kind::attributesChanged;
    if (mask & (IN_DELETE | IN_DELETE_SELF)) return FileEvent::Kind::removed;
    if (mask & (IN_MOVED_FROM | IN_MOVE_SELF)) return FileEvent::Kind::movedAway;
    if (mask & IN_MOVED_TO) return FileEvent::Kind::movedHere;
    return FileEvent::Kind::modified;
}

}  // namespace

InotifyFileEventSource::InotifyFileEventSource() = default;

InotifyFileEventSource::~InotifyFileEventSource() { stop(); }

// One watched folder is enough to succeed: with three folders of which two are missing it still
// returns true. With none it cleans up and returns false, and the handler is never stored.
bool InotifyFileEventSource::start(const QStringList& folders, Handler handler) {
    stop();
    descriptor_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor_ < 0) {
        qCCritical(lcInotifyFileEventSource, "Cannot use inotify: %s", std::strerror(errno));
        return false;
    }
    roots_ = folders;
    for (const QString& folder : folders) watchTree(folder, true);
    if (folders_.empty()) {
        stop();
        return false;
    }
    handler_ = std::move(handler);
    // The application owns it too: a source stopped once the event loop has ended (as the
    // program ends) leaves it to a deferred delete that never runs.
    QCoreApplication* application = QCoreApplication::instance();
    // A QObject's parent must live in the same thread, so on another thread the notifier gets no
    // owner.
    QObject* owner = application && application->thread() == QThread::currentThread() ? application : nullptr;
    notifier_ = new QSocketNotifier(static_cast<qintptr>(descriptor_), QSocketNotifier::Read, owner);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { readEvents(); });
    return true;
}

void InotifyFileEventSource::stop() {
    if (notifier_) {
        // The notifier outlives this call until its deferred delete, while the descriptor is
        // closed below; left enabled, it would keep watching a number that another open may reuse.
        notifier_->setEnabled(false);
        notifier_->disconnect();
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    // Closing the descriptor ended its watches, and a new inotify instance hands out its own
    // numbers, so old entries would name wrong folders.
    folders_.clear();
    roots_.clear();
    handler_ = nullptr;
}

void InotifyFileEventSource::readEvents() {
    std::vector<FileEvent> events;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        // An empty queue ends the loop with EAGAIN; events gathered in earlier rounds are still
        // delivered.
        if (length <= 0) break;
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Done before the branches that continue, or they would loop on the same record. The
            // length counts the name's zero padding: a name padded to 16 bytes moves on by 32.
            at += sizeof(inotify_event) + event->len;
            // An overflow record carries the watch descriptor -1, so it must be handled before the
            // lookup, which would drop it.
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost; something changed somewhere below the folders.
                for (const QString& root : roots_) events.push_back({root, FileEvent::Kind::modified});
                continue;
            }
            const auto folder = folders_.find(event->wd);
            if (folder == folders_.end()) continue;
            if (event->mask & IN_IGNORED) {
                folders_.erase(folder);
                continue;
            }
            // A record without a name is about the watched folder itself.
            const QString path =
                event->len > 0 ? folder->second + '/' + QFile::decodeName(event->name) : folder->second;
            if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) watchTree(path, false);
            events.push_back({path, kindOf(event->mask)});
        }
    }
    if (events.empty() || !handler_) return;
    // The handler may stop or destroy this source; nothing here is touched after it.
    const Handler handler = handler_;
    handler(events);
}

// The folder is watched before it is listed, so that a subfolder made in between shows up in the
// listing or as an event.
void InotifyFileEventSource::watchTree(const QString& folder, bool followLink) {
    int failed = watch(folder, followLink) ? 0 : 1;
    QDirIterator below(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (below.hasNext()) {
        if (!watch(below.next(), false)) ++failed;
    }
    // A tree too large for the system's watch limit would otherwise log a line per folder.
    if (failed > 0)
        qCWarning(lcInotifyFileEventSource, "%d folders in %s are not watched", failed, qUtf8Printable(folder));
}

bool InotifyFileEventSource::watch(const QString& folder, bool followLink) {
    const std::uint32_t mask = changeMask | IN_ONLYDIR | (followLink ? 0 : IN_DONT_FOLLOW);
    const int watchDescriptor = ::inotify_add_watch(descriptor_, QFile::encodeName(folder).constData(), mask);
    if (watchDescriptor < 0) {
        qCDebug(lcInotifyFileEventSource, "Cannot watch %s: %s", qUtf8Printable(folder), std::strerror(errno));
        return false;
    }
    // The kernel returns the same descriptor for a folder it already watches, so one moved within
    // the trees gets its new path here.
    folders_[watchDescriptor] = folder;
    return true;
}

}  // namespace corvane
