/*
 * Loads the windows VS Code saved in its storage file and pairs them with live windows by
 * comparing frames. Reading feeds the parser, which flattens the saved state into one list; each
 * successful match then marks its entry as used, so the result depends on the order in which live
 * windows ask. A file that cannot be read or decoded gives an empty list, and then nothing
 * matches.
 */
#include "host/actions/VSCodeStoredWindows.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "host/platform/files/XdgLocations.h"

#include <QtCore/QFile>
#include <QtCore/QUrl>

#include <cmath>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcVSCodeService, "corvane.VSCodeService")

namespace corvane {

QString VSCodeStoredWindows::defaultPath() {
    return XdgLocations::configHome() + QStringLiteral("/Code/User/globalStorage/storage.json");
}

VSCodeStoredWindows VSCodeStoredWindows::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcVSCodeService, "Could not read VS Code storage.json");
        return VSCodeStoredWindows();
    }
    const QByteArray text = file.readAll();
    return parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

VSCodeStoredWindows VSCodeStoredWindows::parse(std::string_view json) {
    const auto document = parseJSON(json);
    // This points into the parsed document, which therefore has to stay alive until the decoding
    // below is done.
    const JSONValue* windowsState = document && document->isObject() ? document->find("windowsState") : nullptr;
    if (!windowsState || !windowsState->isObject()) {
        qCDebug(lcVSCodeService, "Could not parse windowsState from storage.json");
        return VSCodeStoredWindows();
    }
    auto state = codec::decodeJSON<VSCodeWindowsState>(*windowsState);
    if (!state) {
        qCDebug(lcVSCodeService, "Could not decode windowsState structure");
        return VSCodeStoredWindows();
    }
    std::vector<VSCodeStoredWindow> windows;
    // The last active window goes first because matching takes the first entry that fits: if two
    // saved frames are both close enough, it wins.
    if (state->lastActiveWindow) windows.push_back(std::move(*state->lastActiveWindow));
    if (state->openedWindows)
        for (auto& window : *state->openedWindows) windows.push_back(std::move(window));
    qCDebug(lcVSCodeService, "Read %ld windows from VS Code storage.json", static_cast<long>(windows.size()));
    return VSCodeStoredWindows(std::move(windows));
}

// The flags are sized from the member, since the parameter has been moved from by then. This
// relies on windows_ being declared before used_.
VSCodeStoredWindows::VSCodeStoredWindows(std::vector<VSCodeStoredWindow> windows)
    : windows_(std::move(windows)), used_(windows_.size(), false) {}

std::optional<StoredWindowMatch> VSCodeStoredWindows::takeMatch(double x, double y, double width, double height) {
    // Cuts toward zero: 102.9 becomes 102 and -2.7 becomes -2.
    const auto truncated = [](double value) { return static_cast<std::int64_t>(std::trunc(value)); };
    const std::int64_t liveX = truncated(x), liveY = truncated(y), liveWidth = truncated(width),
                       liveHeight = truncated(height);
    for (std::size_t position = 0; position < windows_.size(); ++position) {
        const VSCodeStoredWindow& stored = windows_[position];
        if (used_[position] || !stored.uiState) continue;
        const VSCodeUIState& frame = *stored.uiState;
        // The bounds are inclusive. With a stored x of 99, a live x of 102.9 counts as 102 and
        // fits with a difference of 3, while 103 does not.
        const bool matches = std::llabs(liveX - frame.x) <= 3 && std::llabs(liveY - frame.y) <= 3 &&
                             std::llabs(liveWidth - frame.width) <= 20 && std::llabs(liveHeight - frame.height) <= 20;
        // An entry without a folder, or with one that is not a valid URL, is passed over without
        // being marked, and the search continues.
        if (!matches || !stored.folder) continue;
        const QUrl folder(QString::fromStdString(*stored.folder), QUrl::StrictMode);
        if (!folder.isValid()) continue;
        used_[position] = true;
        const QString path = folder.path(QUrl::FullyDecoded);
        return StoredWindowMatch{path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty).toStdString(),
                                 path.toStdString()};
    }
    return std::nullopt;
}

}  // namespace corvane
