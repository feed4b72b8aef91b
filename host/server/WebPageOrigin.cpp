/*
 * Finds a web page's origin in a raw request header, and decides which refusals get a log line.
 * The search keeps no state; the folding remembers, for each source, the time of its last refusal
 * and how many went unlogged.
 */
#include "host/server/WebPageOrigin.h"

#include <QtCore/QList>

#include <algorithm>

namespace corvane {

namespace {

constexpr qsizetype maxLoggedOriginBytes = 200;

bool isWebPage(const QByteArray& origin) {
    const QByteArray value = origin.toLower();
    return value == "null" || value.startsWith("http:") || value.startsWith("https:") || value.startsWith("file:");
}

}  // namespace

std::optional<QByteArray> webPageOrigin(QByteArrayView header) {
    // The request line, then one header per line; a header's name is matched in any case.
    const QList<QByteArray> lines = header.toByteArray().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed().toLower() != "origin") continue;
        // Trimming also drops the '\r' that splitting at '\n' leaves, without which "null" would
        // not match.
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isWebPage(value)) continue;
        // For the log: a peer's bytes, shown as printable ASCII.
        QByteArray shown = value.left(maxLoggedOriginBytes);
        // Where char is signed, bytes from 0x80 up are negative and caught by the first test;
        // where it is unsigned, by the second.
        for (char& byte : shown) {
            if (byte < 0x20 || byte > 0x7e) byte = '?';
        }
        return shown;
    }
    return std::nullopt;
}

std::optional<long> RefusalBursts::refused(const QString& source) {
    const auto now = clock_.monotonicNow();
    auto burst = bursts_.find(source);
    // Each refusal moves `last`, so those at 0, 50 and 100 s form one burst: the first returns 0,
    // the others nothing, and one at 170 s returns 2.
    if (burst != bursts_.end() && now - burst->second.last < quiet) {
        burst->second.last = now;
        ++burst->second.unlogged;
        return std::nullopt;
    }
    long unlogged = 0;
    if (burst != bursts_.end()) {
        unlogged = burst->second.unlogged;
        burst->second = {now, 0};
        return unlogged;
    }
    // Only a new source gets here. Making room before the insertion keeps the map within
    // maxSources; the evicted source's unlogged count is lost.
    if (bursts_.size() >= maxSources) {
        bursts_.erase(std::ranges::min_element(bursts_, {}, [](const auto& entry) { return entry.second.last; }));
    }
    bursts_.emplace(source, Burst{now, 0});
    return unlogged;
}

}  // namespace corvane
