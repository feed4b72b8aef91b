#pragma once

#include "host/config/FileWatcher.h"
#include "host/platform/files/FileEventSource.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace corvane {

class Clock;

// The watcher of the folders that hold the deck: one at a time, replaced when the deck moves to
// other folders. Only changes that can change the deck's text wake it: the other files in those
// folders (the product cache, transcriptions, backups) are not the deck. Main thread only.
class DeckFolderWatch {
public:
    // The paths the deck is reached through right now (the document and the links on the way to
    // its file), asked again for each batch of changes, since a link may be pointed elsewhere.
    using DocumentPaths = std::function<QStringList()>;

    DeckFolderWatch(Clock& clock, FileEventSourceFactory fileEvents);

    // Stops the running watcher and starts one over these folders and the folders of the
    // deck's paths, which calls `onChange` for each burst of changes of the deck's paths or of a
    // folder that holds one. Each burst resolves the paths again before it is reported: the
    // folders the deck is now reached through are watched from then on, those it left are not.
    void start(QStringList folders, DocumentPaths documentPaths, std::function<void()> onChange);
    // The running watcher; none before the first start.
    const FileWatcher* watcher() const { return watcher_.get(); }

private:
    Clock& clock_;
    FileEventSourceFactory fileEvents_;
    std::unique_ptr<FileWatcher> watcher_;
};

}  // namespace corvane
