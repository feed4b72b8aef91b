/*
 * Gathers file events into bursts and reports each burst with one call of onChange_. The first
 * event schedules reportBurst after `latency`; events arriving before it fires are logged and
 * covered by the same report. When it fires, the source is first moved to the folders follow_ now
 * gives, if they differ. running_ holds the result of the source's last start and gates both
 * following and stopping.
 */
#include "host/config/FileWatcher.h"

#include "host/config/ConfigLogging.h"

namespace corvane {

FileWatcher::FileWatcher(QStringList pathsToWatch, std::function<void()> onChange,
                         std::unique_ptr<FileEventSource> source, Clock& clock, FoldersToWatch follow)
    : pathsToWatch_(std::move(pathsToWatch)),
      onChange_(std::move(onChange)),
      follow_(std::move(follow)),
      source_(std::move(source)),
      clock_(clock) {}

// The source's handler and the scheduled burst both capture `this`, so both are ended before the
// members go.
FileWatcher::~FileWatcher() { stop(); }

void FileWatcher::start() {
    if (running_) {
        qCDebug(lcFileWatcher, "File watcher already running");
        return;
    }
    if (pathsToWatch_.isEmpty()) {
        qCCritical(lcFileWatcher, "No directories configured for file watcher");
        return;
    }
    qCInfo(lcFileWatcher, "Starting file watcher for: %s", qUtf8Printable(pathsToWatch_.join(QStringLiteral(", "))));
    running_ = source_->start(pathsToWatch_, [this](const std::vector<FileEvent>& events) { handleEvents(events); });
    if (!running_) {
        qCCritical(lcFileWatcher, "Failed to start file watcher");
        return;
    }
    qCInfo(lcFileWatcher, "File watcher started successfully");
}

void FileWatcher::followFolders() {
    if (!follow_ || !running_) return;
    QStringList folders = follow_();
    // An empty answer keeps the current watch. The comparison includes order, so the same folders
    // listed differently restart the source.
    if (folders.isEmpty() || folders == pathsToWatch_) return;
    qCInfo(lcFileWatcher, "Watching other folders now: %s", qUtf8Printable(folders.join(QStringLiteral(", "))));
    source_->stop();
    pathsToWatch_ = std::move(folders);
    running_ = source_->start(pathsToWatch_, [this](const std::vector<FileEvent>& events) { handleEvents(events); });
    if (!running_) qCCritical(lcFileWatcher, "Failed to start file watcher");
}

void FileWatcher::stop() {
    if (running_) {
        qCInfo(lcFileWatcher, "Stopping file watcher");
        source_->stop();
        running_ = false;
    }
    pendingBurst_.reset();
}

void FileWatcher::handleEvents(const std::vector<FileEvent>& events) {
    for (const FileEvent& event : events) {
        qCDebug(lcFileWatcher, "File event: %s (%s)", qUtf8Printable(event.path), event.kindText().data());
    }
    // The wait runs from the first event and is not extended by later ones, so steady changes
    // cannot hold the report back.
    if (!pendingBurst_) pendingBurst_ = clock_.schedule(latency, [this] { reportBurst(); });
}

void FileWatcher::reportBurst() {
    // Cleared first, so that an event arriving during the steps below schedules a new burst
    // instead of being taken as part of this one.
    pendingBurst_.reset();
    followFolders();
    qCInfo(lcFileWatcher, "Change detected, triggering callback");
    onChange_();
}

}  // namespace corvane
