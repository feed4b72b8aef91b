#pragma once

#include "host/platform/files/FileEventSource.h"
#include "host/platform/time/Clock.h"

#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

// Tells the configuration service that something changed in the folders that hold the deck,
// their subfolders included. It does not look at which file changed or how: whether the deck
// itself changed is the service's question. The changes of one burst (those within `latency`
// of the first) make one call of the change handler, on the main thread.
class FileWatcher {
public:
    static constexpr std::chrono::milliseconds latency{100};
    // The folders to watch now, asked after each burst before it is reported.
    using FoldersToWatch = std::function<QStringList()>;

    // Does not start. The clock times the bursts. With `follow`, the folders it gives after a
    // burst replace the watched ones when they differ (a link on the way to the deck may point
    // elsewhere now), before the change is reported: a change made after that report is seen.
    FileWatcher(QStringList pathsToWatch, std::function<void()> onChange, std::unique_ptr<FileEventSource> source,
                Clock& clock, FoldersToWatch follow = {});
    // Stops; no change is reported afterwards, not even one of a burst under way.
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Starts watching; changes made before are never reported. A second call only logs.
    void start();
    // Stops watching and drops a burst under way; it can be started again.
    void stop();

    bool isRunning() const { return running_; }
    const QStringList& pathsToWatch() const { return pathsToWatch_; }

private:
    void handleEvents(const std::vector<FileEvent>& events);
    void reportBurst();
    void followFolders();

    QStringList pathsToWatch_;
    std::function<void()> onChange_;
    FoldersToWatch follow_;
    std::unique_ptr<FileEventSource> source_;
    Clock& clock_;
    bool running_ = false;
    std::unique_ptr<ScheduledCall> pendingBurst_;
};

}  // namespace corvane
