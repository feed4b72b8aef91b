#pragma once

#include "core/codec/Record.h"

#include <string>

namespace corvane {

// One saved transcript of a button's history; identified within that history by its stamp.
struct TranscriptionEntry {
    std::string timestamp{};
    std::string date{};
    std::string text{};

    const std::string& id() const { return timestamp; }

    bool operator==(const TranscriptionEntry&) const = default;
};

template <>
struct codec::Record<TranscriptionEntry> {
    static constexpr auto fields = codec::fields(codec::required("timestamp", &TranscriptionEntry::timestamp),
                                                 codec::required("date", &TranscriptionEntry::date),
                                                 codec::required("text", &TranscriptionEntry::text));
};

}  // namespace corvane
