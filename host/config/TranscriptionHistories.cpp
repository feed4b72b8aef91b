/*
 * Fills the deck's pages with transcript histories, read through TranscriptionFiles and cut to a
 * size limit. attach adds an entry to the first page that shows a configured button; remember and
 * restore carry the entries over to another Config by page id, without reading files.
 * reloadTranscriptionData refreshes the entries already on the pages, in a copy of the configured
 * deck that then replaces it in state_. Saving and deleting change only the files, so the deck
 * shows the result once that button is reloaded.
 */
#include "host/config/TranscriptionHistories.h"

#include "core/codec/Coding.h"
#include "core/codec/JSONText.h"
#include "host/config/ConfigLogging.h"
#include "host/config/HostConfigState.h"
#include "host/config/ShownButtons.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// The type of the discovery entries whose button gets a transcription history.
constexpr std::string_view transcriptionsProviderType = "transcriptions";

// The first page that shows a button with this id, or nullptr.
ConfigPage* firstPageShowing(Config& config, const std::string& buttonId) {
    // Hidden buttons do not count: a button hidden by itself or with its group is not found, and
    // attach skips its history.
    for (ConfigPage& page : config.pages) {
        if (ShownButtons::any(page, [&](const ButtonConfig& button) { return button.id == buttonId; })) return &page;
    }
    return nullptr;
}

}  // namespace

// Entries must come newest first, since the end of the list is what gets cut. If the limit were
// 100 and three entries took 40 bytes each, the sizes with commas would add up to 41, 82 and 123,
// so two stay and 3 is returned. Callers log that count of entries read, not the count kept.
std::size_t TranscriptionHistories::keepNewestThatFit(std::vector<TranscriptionEntry>& entries,
                                                      const std::string& buttonId) {
    const std::size_t read = entries.size();
    std::size_t used = 0;
    std::size_t kept = 0;
    for (; kept < read; ++kept) {
        const auto text = toJSONText(codec::encodeJSON(entries[kept]));
        // With the comma that separates it from the next.
        const std::size_t size = text ? text->size() + 1 : 0;
        // Stops at the first entry that does not fit, even if an older, shorter one would, so the
        // history has no gaps. When the newest alone is too large, none is left.
        if (used + size > maxHistoryBytes) break;
        used += size;
    }
    if (kept == read) return read;
    entries.resize(kept);
    qCInfo(lcConfigService,
           "Sending the newest %ld of %ld transcriptions for '%s': all of them would not fit one message",
           static_cast<long>(kept), static_cast<long>(read), buttonId.c_str());
    return read;
}

TranscriptionHistories::TranscriptionHistories(HostConfigState& state, TranscriptionFiles files)
    : state_(state), files_(std::move(files)) {}

bool TranscriptionHistories::readsHistories(const DiscoveryConfig& discovery) {
    // The type alone decides, so a source that attach skips for lack of a button id counts too.
    return std::ranges::any_of(discovery.providers,
                               [](const ProviderConfig& source) { return source.type == transcriptionsProviderType; });
}

void TranscriptionHistories::attach(const DiscoveryConfig& discovery, Config& config) const {
    for (const ProviderConfig& source : discovery.providers) {
        if (source.type != transcriptionsProviderType) continue;
        if (!source.buttonId) {
            qCCritical(lcConfigService, "Transcription provider missing buttonId, skipping");
            continue;
        }
        const std::string& buttonId = *source.buttonId;
        // An id that would lead out of the transcriptions folder names no button whose files are read.
        ConfigPage* page =
            TranscriptionFiles::isPlainPathComponent(buttonId) ? firstPageShowing(config, buttonId) : nullptr;
        if (!page) {
            qCCritical(lcConfigService, "Transcription provider buttonId '%s' not found in any page", buttonId.c_str());
            continue;
        }
        TranscriptionFiles::History history = files_.readHistory(buttonId);
        const std::size_t read = keepNewestThatFit(history.entries, buttonId);
        if (!history.folderExists) {
            qCInfo(lcConfigService, "No transcriptions directory for '%s'", buttonId.c_str());
        } else {
            qCInfo(lcConfigService, "Loaded %ld transcriptions for '%s'", static_cast<long>(read), buttonId.c_str());
        }
        // An entry is added even when the folder is missing: reloadTranscriptionData updates only
        // entries it finds, so without an empty one the button's first transcript would not reach
        // the page. Attaching twice to one config would list the history twice.
        if (!page->transcriptions) page->transcriptions.emplace();
        page->transcriptions->push_back({buttonId, source.accentColor, std::move(history.entries)});
    }
}

void TranscriptionHistories::remember(const Config& config) {
    remembered_.clear();
    for (const ConfigPage& page : config.pages) {
        if (page.transcriptions && !page.transcriptions->empty())
            remembered_.emplace_back(page.id, *page.transcriptions);
    }
}

void TranscriptionHistories::restore(Config& config) const {
    // A remembered list replaces the page's whole list. It is dropped when the page is gone, and a
    // page with nothing remembered keeps what it has.
    for (const auto& [pageId, data] : remembered_) {
        const auto page = std::ranges::find(config.pages, pageId, &ConfigPage::id);
        if (page != config.pages.end()) page->transcriptions = data;
    }
}

std::expected<void, FileError> TranscriptionHistories::saveTranscription(std::string_view text,
                                                                         const std::string& buttonId,
                                                                         const std::string& timestamp) {
    return files_.save(text, buttonId, timestamp);
}

std::expected<void, TranscriptionFiles::DeleteFailure> TranscriptionHistories::deleteTranscription(
    const std::string& buttonId, const std::string& timestamp) {
    return files_.remove(buttonId, timestamp);
}

std::optional<TranscriptionData> TranscriptionHistories::reloadTranscriptionData(const std::string& buttonId) {
    if (!state_.configured()) return std::nullopt;
    Config working = *state_.configured();
    // The colour comes from the discovery settings, which this call does not receive, so it is
    // taken over from an entry about to be replaced.
    std::optional<std::string> accentColor;
    // Read as const, so that looking at a page does not count as writing it and end its sharing
    // with the current deck.
    for (const ConfigPage& page : std::as_const(working.pages)) {
        if (!page.transcriptions) continue;
        const auto shown = std::ranges::find(*page.transcriptions, buttonId, &TranscriptionData::buttonId);
        if (shown != page.transcriptions->end()) {
            accentColor = shown->accentColor;
            break;
        }
    }
    TranscriptionData data{buttonId, accentColor, files_.readHistory(buttonId).entries};
    const std::size_t read = keepNewestThatFit(data.entries, buttonId);
    // Only the pages showing the button are written; the others stay shared with the deck replaced.
    for (std::size_t index = 0; index < working.pages.size(); ++index) {
        const auto& shownOnPage = std::as_const(working.pages)[index].transcriptions;
        if (!shownOnPage ||
            std::ranges::find(*shownOnPage, buttonId, &TranscriptionData::buttonId) == shownOnPage->end())
            continue;
        for (TranscriptionData& shown : *working.pages[index].transcriptions) {
            if (shown.buttonId == buttonId) shown = data;
        }
    }
    // Reached even when no page had an entry for the button: the deck's pages are then unchanged,
    // and the history read is still returned.
    state_.installConfigured(std::move(working));
    qCInfo(lcConfigService, "Reloaded %ld transcriptions for '%s'", static_cast<long>(read), buttonId.c_str());
    return data;
}

// A returned detail means failure; success gives none.
std::optional<ResultDetail> TranscriptionHistories::archiveDictation(std::string_view text, bool isSpeakdown) {
    const std::string kind = isSpeakdown ? "speakdown" : "dictate";
    auto archived = files_.archiveDictation(text, isSpeakdown);
    if (archived) {
        qCInfo(lcConfigService, "Archived %s: %s", kind.c_str(), qUtf8Printable(*archived));
        return std::nullopt;
    }
    const std::string description = archived.error().describe();
    qCCritical(lcConfigService, "Failed to archive %s: %s", kind.c_str(), description.c_str());
    return ResultDetail{"archive_failed", "Failed to save " + kind + " transcript: " + description};
}

}  // namespace corvane
