#pragma once

#include "core/model/Config.h"
#include "core/model/DiscoveryConfig.h"
#include "core/model/ResultDetail.h"
#include "core/model/TranscriptionData.h"
#include "host/config/TranscriptionFiles.h"
#include "host/config/TranscriptionKeeping.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

class HostConfigState;

// The transcript histories the deck's pages show, and the transcripts and dictations phones
// ask to keep. A load with a discovery block attaches the history of each "transcriptions"
// source to the first page that shows its button, and the pages' histories are remembered;
// a load of a deck without the block gets the remembered ones back. Main thread only.
//
// Phones get a history whole, with its page and in each update after a save or a delete, so a
// history holds only the newest transcripts whose JSON fits `maxHistoryBytes`: the update then
// stays within the phone link's largest message (4 MiB) and well inside what may wait to be
// sent to a phone (16 MiB), where the whole of a long history would make the link close every
// phone. The files keep every transcript.
class TranscriptionHistories final : public TranscriptionKeeping {
public:
    static constexpr std::size_t maxHistoryBytes = 4 * 1024 * 1024 - 64 * 1024;

    // The histories of each page that shows one, by page id, in the deck's order.
    using PageHistories = std::vector<std::pair<std::string, std::vector<TranscriptionData>>>;

    TranscriptionHistories(HostConfigState& state, TranscriptionFiles files);

    // Whether a load of a deck with this block reads histories from the transcript files.
    static bool readsHistories(const DiscoveryConfig& discovery);

    // Attaches the history of each "transcriptions" source of the block to the first page
    // that shows its button.
    void attach(const DiscoveryConfig& discovery, Config& config) const;
    // Remembers the pages' histories, given back by restore().
    void remember(const Config& config);
    // Puts the remembered histories on the pages that are still there.
    void restore(Config& config) const;
    const PageHistories& remembered() const { return remembered_; }
    void setRemembered(PageHistories pages) { remembered_ = std::move(pages); }

    std::expected<void, FileError> saveTranscription(std::string_view text, const std::string& buttonId,
                                                     const std::string& timestamp) override;
    std::expected<void, TranscriptionFiles::DeleteFailure> deleteTranscription(const std::string& buttonId,
                                                                               const std::string& timestamp) override;
    // Reads the button's history again into every page of the configured deck that shows it;
    // absent without a deck.
    std::optional<TranscriptionData> reloadTranscriptionData(const std::string& buttonId) override;
    std::optional<ResultDetail> archiveDictation(std::string_view text, bool isSpeakdown) override;

    // Cuts the entries (newest first) to the newest that fit `maxHistoryBytes`; returns how
    // many there were.
    static std::size_t keepNewestThatFit(std::vector<TranscriptionEntry>& entries, const std::string& buttonId);

private:
    HostConfigState& state_;
    TranscriptionFiles files_;
    PageHistories remembered_;
};

}  // namespace corvane
