/*
 * Keeps clipboard contents in memory along with the notice of whoever wrote them last. Writes from
 * either side replace both and raise the change count.
 */
#include "tests/host/support/simulated/SimulatedClipboard.h"

namespace corvane {

bool SimulatedClipboard::write(const ClipboardSnapshot& contents) { return write(contents, nullptr); }

bool SimulatedClipboard::write(const ClipboardSnapshot& contents, FetchNotice fetched) {
    // A refused write leaves the contents, notice, count and log untouched.
    if (writesFail_) return false;
    contents_ = contents;
    fetched_ = std::move(fetched);
    ++changeCount_;
    writes_.push_back(contents);
    return true;
}

void SimulatedClipboard::writeByOtherProgram(const ClipboardSnapshot& contents) {
    contents_ = contents;
    // Drops the earlier writer's notice, since its contents are gone.
    fetched_ = nullptr;
    ++changeCount_;
}

ClipboardSnapshot SimulatedClipboard::fetchByOtherProgram() {
    // Taken before the notice runs, so the caller gets what was there at the paste.
    ClipboardSnapshot taken = contents_;
    // A copy: the notice may write the clipboard.
    if (const FetchNotice notice = fetched_) notice();
    return taken;
}

std::optional<QByteArray> SimulatedClipboard::data(const QString& type) const {
    for (const auto& [format, data] : contents_.formats)
        if (format == type) return data;
    return std::nullopt;
}

}  // namespace corvane
