#pragma once

#include "host/platform/time/Clock.h"

#include <QtCore/QString>

#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace corvane {

// The phone link's log lines that a remote peer's doing makes it write, folded so that no peer
// can make the log grow faster than a small fixed rate. A line's kind is its format; its source
// is the peer's address. In each minute the first five lines of one kind from one source are
// written as they come; the others are counted, and one line says how many there were when the
// minute ends. Beyond 64 kinds and sources in a minute, new sources share one count per kind.
// Main thread only.
class PeerLog {
public:
    static constexpr std::chrono::seconds interval{60};
    static constexpr int linesPerInterval = 5;
    static constexpr std::size_t maxEntries = 64;

    explicit PeerLog(Clock& clock);
    ~PeerLog();
    PeerLog(const PeerLog&) = delete;
    PeerLog& operator=(const PeerLog&) = delete;

    // printf-style; the format names the kind of line.
    void info(const QString& source, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void critical(const QString& source, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A line whose kind is named apart from its text (a fixed text, never one a peer chose).
    void write(QtMsgType level, std::string_view kind, const QString& source, const QString& line);

private:
    struct Entry {
        QtMsgType level = QtInfoMsg;
        int written = 0;
        long folded = 0;
        QString lastFolded;
    };
    using Key = std::pair<std::string, QString>;

    void writeFormatted(QtMsgType level, const QString& source, const char* format, va_list arguments);
    Entry& entryFor(std::string_view kind, const QString& source);
    // Writes the counts of the minute that ended and starts afresh.
    void endInterval();

    Clock& clock_;
    std::map<Key, Entry> entries_;
    std::unique_ptr<ScheduledCall> intervalEnd_;
};

}  // namespace corvane
