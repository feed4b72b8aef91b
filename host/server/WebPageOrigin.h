#pragma once

#include "host/platform/time/Clock.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>

namespace corvane {

// The "Origin" a browser puts in every WebSocket upgrade a web page makes: "http:", "https:"
// or "file:" followed by the page's address, or "null" for a page without one. The phone app
// sends none, so an upgrade that carries such an origin is a web page open in a browser on
// the network, which must not reach the link (nor try pairing codes); it is refused before
// the handshake. Other origins are let through.
//
// `header` is the request's header block up to its empty line; the first web page origin among
// its "Origin" lines, if any, is returned (cut to 200 bytes and shown as printable ASCII, for the log).
std::optional<QByteArray> webPageOrigin(QByteArrayView header);

// Folds the log lines of refused web pages: one line per source and burst, a burst being
// refusals less than `quiet` apart. The next burst's line says how many were refused unlogged
// since the last line. At most `maxSources` sources are remembered; beyond that the quietest
// is forgotten. Main thread only.
class RefusalBursts {
public:
    static constexpr std::chrono::seconds quiet{60};
    static constexpr std::size_t maxSources = 256;

    explicit RefusalBursts(const Clock& clock) : clock_(clock) {}

    // Counts one refusal from the source; when it starts a burst, the number of earlier
    // refusals of that source that were not logged (the caller writes its line), else none.
    std::optional<long> refused(const QString& source);

private:
    struct Burst {
        Clock::MonotonicTime last;
        long unlogged = 0;
    };

    const Clock& clock_;
    std::map<QString, Burst> bursts_;
};

}  // namespace corvane
