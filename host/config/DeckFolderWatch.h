#pragma once

#include "host/config/FileWatcher.h"
#include "host/platform/files/FileEventSource.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace corvane {

class Clock;

// The watcher of the folders that hold the deck: one at a time, replaced when the deck moves to
// other folders. Main thread only.
class DeckFolderWatch {
public:
    DeckFolderWatch(Clock& clock, FileEventSourceFactory fileEvents);

    // Stops the running watcher and starts one over these folders, which calls `onChange` for
    // each burst of changes in them.
    void start(QStringList folders, std::function<void()> onChange);
    // The running watcher; none before the first start.
    const FileWatcher* watcher() const { return watcher_.get(); }

private:
    Clock& clock_;
    FileEventSourceFactory fileEvents_;
    std::unique_ptr<FileWatcher> watcher_;
};

}  // namespace corvane
