#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace corvane {

// One change below a watched folder. Reading a file is never one.
struct FileEvent {
    enum class Kind { created, modified, attributesChanged, removed, movedAway, movedHere };

    QString path;
    Kind kind = Kind::modified;

    // "created", "modified", ... for log lines.
    std::string_view kindText() const;

    bool operator==(const FileEvent&) const = default;
};

// Reports what changes below a set of folders, their subfolders included (also those created
// later): creations, writes, attribute changes, deletions and moves, never reads. Events come
// on the main thread, a batch at a time, and only for changes made after start().
class FileEventSource {
public:
    using Handler = std::function<void(const std::vector<FileEvent>& events)>;

    virtual ~FileEventSource() = default;

    // Starts reporting to `handler`; false when none of the folders can be watched (nothing is
    // reported then). Folders that cannot be watched are left out.
    virtual bool start(const QStringList& folders, Handler handler) = 0;
    // Stops reporting; the handler is not called again. Safe to call when not started.
    virtual void stop() = 0;
};

// Makes a fresh source for each watcher the host starts.
using FileEventSourceFactory = std::function<std::unique_ptr<FileEventSource>()>;

}  // namespace corvane
