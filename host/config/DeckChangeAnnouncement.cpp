/*
 * Compares the new deck with the previous one in a run of early returns: no previous deck, no
 * diff, an empty diff, then a diff that can go out as it is. A deck that passes all of these is
 * sent whole. The origin picks only the wording and level of the log line, never the outcome.
 */
#include "host/config/DeckChangeAnnouncement.h"

#include "core/services/ConfigDiffEngine.h"
#include "host/config/ConfigLogging.h"

namespace corvane::DeckChangeAnnouncement {

namespace {

// A diff without a change list counts as 0; the cast makes the count fit the %ld of the log lines.
long announcedChangeCount(const ConfigDiff& diff) { return diff.changes ? static_cast<long>(diff.changes->size()) : 0; }

}  // namespace

Outcome decide(const std::optional<Config>& previous, const Config& current, Origin origin) {
    const bool pushed = origin != Origin::fileChange;
    // A file change gets the push wording here too, but it is read only where `pushed` is true.
    const char* update = origin == Origin::discoveryRun ? "discovery update" : "discovery push update";
    const Outcome whole{.send = true, .diff = std::nullopt};
    if (!previous) {
        qCInfo(lcConfigService, "Initial config load, sending full config");
        return whole;
    }
    // Both decks were read and checked, and share the pages the change left alone.
    std::optional<ConfigDiff> diff = ConfigDiffEngine::diffSharing(*previous, current);
    if (!diff) {
        if (pushed) qCInfo(lcConfigService, "Applied %s produced structural change; sending full config", update);
        else qCInfo(lcConfigService, "Structural changes detected, sending full config");
        return whole;
    }
    // Tested before the reload question, because both branches below send something.
    if (!diff->hasChanges()) {
        if (pushed) qCInfo(lcConfigService, "Applied %s: no effective config changes after merge", update);
        else qCDebug(lcConfigService, "No meaningful changes detected, skipping broadcast");
        return {.send = false, .diff = std::nullopt};
    }
    const long changes = announcedChangeCount(*diff);
    if (!diff->requiresFullReload()) {
        const char* manifestAffecting = flagText(diff->hasManifestAffectingChanges());
        if (pushed)
            qCInfo(lcConfigService, "Applied %s: changes=%ld, manifestAffecting=%s", update, changes,
                   manifestAffecting);
        else
            qCInfo(lcConfigService, "Sending differential update: changes=%ld, manifestAffecting=%s", changes,
                   manifestAffecting);
        // The diff is moved out here, so the log line above has to read it first.
        return {.send = true, .diff = std::move(diff)};
    }
    if (pushed) qCInfo(lcConfigService, "Applied %s with %ld changes; sending full config", update, changes);
    else qCInfo(lcConfigService, "Too many changes (%ld), sending full config", changes);
    return whole;
}

}  // namespace corvane::DeckChangeAnnouncement
