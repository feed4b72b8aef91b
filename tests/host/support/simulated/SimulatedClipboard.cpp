#include "tests/host/support/simulated/SimulatedClipboard.h"

namespace corvane {

bool SimulatedClipboard::write(const ClipboardSnapshot& contents) {
    if (writesFail_) return false;
    contents_ = contents;
    ++changeCount_;
    writes_.push_back(contents);
    return true;
}

void SimulatedClipboard::writeByOtherProgram(const ClipboardSnapshot& contents) {
    contents_ = contents;
    ++changeCount_;
}

std::optional<QByteArray> SimulatedClipboard::data(const QString& type) const {
    for (const auto& [format, data] : contents_.formats)
        if (format == type) return data;
    return std::nullopt;
}

}  // namespace corvane
