/*
 * Writes log lines to the server's logging category and caps how many of one kind from one source
 * appear within an interval. The printf-style entry points format their text and meet in write(),
 * which counts per kind and source in a map, passes the first lines through and folds the rest.
 * The first line after a quiet spell schedules endInterval(), which turns each folded count into
 * one summary line and empties the map.
 */
#include "host/server/PeerLog.h"

#include "host/server/ServerLogging.h"

namespace corvane {

namespace {

const QString otherSources = QStringLiteral("other sources");

// Whether the log takes lines of this level; a line it would drop is neither formatted nor
// counted.
bool isWritten(QtMsgType level) {
    return level == QtCriticalMsg ? lcWebSocketServer().isCriticalEnabled() : lcWebSocketServer().isInfoEnabled();
}

void writeLine(QtMsgType level, const QString& line) {
    if (level == QtCriticalMsg) {
        qCCritical(lcWebSocketServer, "%s", qUtf8Printable(line));
    } else {
        qCInfo(lcWebSocketServer, "%s", qUtf8Printable(line));
    }
}

// A security line's tag stays at the front of the line that counts its kind.
std::pair<QString, QString> splitTag(const QString& line) {
    for (const QLatin1StringView tag : {QLatin1StringView("[AUDIT] "), QLatin1StringView("[SECURITY] ")}) {
        if (line.startsWith(tag)) return {tag, line.mid(tag.size())};
    }
    return {QString(), line};
}

}  // namespace

PeerLog::PeerLog(Clock& clock) : clock_(clock) {}

PeerLog::~PeerLog() = default;

void PeerLog::info(const QString& source, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeFormatted(QtInfoMsg, source, format, arguments);
    va_end(arguments);
}

void PeerLog::critical(const QString& source, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeFormatted(QtCriticalMsg, source, format, arguments);
    va_end(arguments);
}

void PeerLog::writeFormatted(QtMsgType level, const QString& source, const char* format, va_list arguments) {
    if (!isWritten(level)) return;
    write(level, format, source, QString::vasprintf(format, arguments));
}

void PeerLog::write(QtMsgType level, std::string_view kind, const QString& source, const QString& line) {
    if (!isWritten(level)) return;
    // The interval starts with the first line that finds no call pending, not at a fixed clock
    // time, so an idle log schedules nothing.
    if (!intervalEnd_) intervalEnd_ = clock_.schedule(interval, [this] { endInterval(); });
    Entry& entry = entryFor(kind, source);
    entry.level = level;
    if (entry.written < linesPerInterval) {
        ++entry.written;
        writeLine(level, line);
        return;
    }
    ++entry.folded;
    entry.lastFolded = line;
}

PeerLog::Entry& PeerLog::entryFor(std::string_view kind, const QString& source) {
    Key key{std::string(kind), source};
    // A key already in the map keeps its own entry even when the map is full. A new one moves to
    // the shared source, so growth past the limit is bounded by the number of kinds.
    if (entries_.size() >= maxEntries && !entries_.contains(key)) key.second = otherSources;
    return entries_[key];
}

void PeerLog::endInterval() {
    const auto minutes = std::chrono::duration_cast<std::chrono::seconds>(interval).count();
    for (const auto& [key, entry] : entries_) {
        if (entry.folded == 0) continue;
        const auto [tag, rest] = splitTag(entry.lastFolded);
        // Eight lines of one kind leave five written and three folded, hence "3 more like this".
        // The folded text is filled in last, so a "%1" within it is not taken for a place to fill.
        writeLine(entry.level, QStringLiteral("%1%2 more like this from %3 in the last %4 s, the last: %5")
                                   .arg(tag)
                                   .arg(entry.folded)
                                   .arg(key.second)
                                   .arg(minutes)
                                   .arg(rest));
    }
    entries_.clear();
    // Without the reset, write() would see a pending call and schedule no further summary.
    intervalEnd_.reset();
}

}  // namespace corvane
