#pragma once

#include "host/platform/files/FileEventSource.h"

#include <QtCore/QString>

#include <unordered_map>

class QSocketNotifier;

namespace corvane {

// The Linux file event source: inotify, read on the main thread when the kernel has events.
// Every folder below the given ones gets a watch of its own, and so does each new folder as
// soon as its creation is read; symbolic links below the given folders are not followed.
class InotifyFileEventSource final : public FileEventSource {
public:
    InotifyFileEventSource();
    ~InotifyFileEventSource() override;
    InotifyFileEventSource(const InotifyFileEventSource&) = delete;
    InotifyFileEventSource& operator=(const InotifyFileEventSource&) = delete;

    bool start(const QStringList& folders, Handler handler) override;
    void stop() override;

    // The folders watched now.
    std::size_t watchCount() const { return folders_.size(); }

private:
    void readEvents();
    // Watches the folder and every folder below it.
    void watchTree(const QString& folder, bool followLink);
    bool watch(const QString& folder, bool followLink);

    int descriptor_ = -1;
    // Deleted later, not at once: stop() may run inside the notifier's own signal. A child of the
    // application, which deletes it if the event loop ends first.
    QSocketNotifier* notifier_ = nullptr;
    QStringList roots_;
    // Watch descriptor → the folder it watches.
    std::unordered_map<int, QString> folders_;
    Handler handler_;
};

}  // namespace corvane
