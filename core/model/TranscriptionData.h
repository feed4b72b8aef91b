#pragma once

#include "core/codec/Record.h"
#include "core/model/TranscriptionEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The transcript history of one button, as the host attaches it to the button's page and
// sends it to phones after a transcript is saved or deleted.
struct TranscriptionData {
    std::string buttonId{};
    // Colour text for showing the history, carried as written.
    std::optional<std::string> accentColor{};
    // In the order the producer gives them.
    std::vector<TranscriptionEntry> entries{};

    bool operator==(const TranscriptionData&) const = default;
};

template <>
struct codec::Record<TranscriptionData> {
    static constexpr auto fields = codec::fields(codec::required("buttonId", &TranscriptionData::buttonId),
                                                 codec::optional("accentColor", &TranscriptionData::accentColor),
                                                 codec::required("entries", &TranscriptionData::entries));
};

}  // namespace corvane
