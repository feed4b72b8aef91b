#pragma once

#include "core/model/ResultDetail.h"
#include "core/model/TranscriptionData.h"
#include "host/config/TranscriptionFiles.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The configuration service's keeping of transcripts and dictations, as phone requests reach it.
class TranscriptionKeeping {
public:
    virtual ~TranscriptionKeeping() = default;

    virtual std::expected<void, FileError> saveTranscription(std::string_view text, const std::string& buttonId,
                                                             const std::string& timestamp) = 0;
    virtual std::expected<void, TranscriptionFiles::DeleteFailure> deleteTranscription(
        const std::string& buttonId, const std::string& timestamp) = 0;
    // The button's history read again; absent without a deck.
    virtual std::optional<TranscriptionData> reloadTranscriptionData(const std::string& buttonId) = 0;
    // Absent on success; the "archive_failed" warning otherwise.
    virtual std::optional<ResultDetail> archiveDictation(std::string_view text, bool isSpeakdown) = 0;
};

}  // namespace corvane
