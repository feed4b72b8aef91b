/*
 * Turns a snapshot of the selection into text, decoding a plain-text format as UTF-8.
 */
#include "host/platform/clipboard/DataControlPrimarySelection.h"

#include "host/platform/clipboard/DataControlClipboard.h"

namespace corvane {

QCoro::Task<std::optional<QString>> DataControlPrimarySelection::textHeldBy(std::int64_t) {
    // If several formats match, the first in the snapshot's order wins.
    for (const auto& [type, data] : selection_.snapshot().formats)
        if (type == QLatin1String(Clipboard::plainTextType) ||
            type.startsWith(QLatin1String("text/plain;charset=utf-8")))
            co_return QString::fromUtf8(data);
    co_return std::nullopt;
}

}  // namespace corvane
