#pragma once

#include "host/platform/files/FileEventSource.h"

#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace corvane {

// Stands in for the file system's change reports in tests. It makes the sources that the
// host's watchers start, and a test reports changes to it: each batch reaches every running
// source that watches a folder holding the changed path, at once.
class SimulatedFileEvents {
public:
    SimulatedFileEvents();
    ~SimulatedFileEvents();
    SimulatedFileEvents(const SimulatedFileEvents&) = delete;
    SimulatedFileEvents& operator=(const SimulatedFileEvents&) = delete;

    // Sources that report to this object; they may outlive it.
    FileEventSourceFactory factory() const;

    // Hands the batch to every running source that watches a folder holding one of its paths;
    // returns how many sources it reached.
    std::size_t report(const std::vector<FileEvent>& events);
    std::size_t report(const QString& path, FileEvent::Kind kind = FileEvent::Kind::modified) {
        return report(std::vector{FileEvent{path, kind}});
    }

    // The folders of each running source, oldest source first.
    std::vector<QStringList> runningSources() const;
    // Whether sources started from now on fail as if no folder could be watched.
    void setStartsFail(bool fail);

private:
    struct Hub;
    class Source;
    std::shared_ptr<Hub> hub_;
};

}  // namespace corvane
