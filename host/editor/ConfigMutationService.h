#pragma once

#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/editing/EditFieldValue.h"
#include "core/editing/EditOperation.h"
#include "core/editing/EditRejection.h"
#include "core/model/ButtonUpdate.h"
#include "core/model/Config.h"
#include "core/model/GroupUpdate.h"
#include "core/model/ShownButtonCounts.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/protocol/ApplyEditsResult.h"
#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigMutating.h"
#include "host/config/DeckFile.h"
#include "host/config/DecodedConfigDocument.h"
#include "host/config/KeptDeckFile.h"
#include "host/discovery/DiscoveredGroups.h"
#include "host/editor/ConfigEditingCollaborators.h"
#include "host/editor/ConfigMutationRejection.h"
#include "host/platform/time/Clock.h"

#include <QtCore/QUuid>

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class ConfigLoadValidator;
class ConfigReloading;
class HostConfigState;

// The one writer of the deck file on behalf of phones. A batch of edit operations is refused
// or applied as a whole, as a checked write: the file is read as it is on disk, the batch is
// applied in memory and judged by the identifier, deletion and visibility rules, the text is
// edited only where the batch says, and the new text must decode to exactly the requested
// deck. An unchanged deck is not written; otherwise the old text is backed up once per edit
// session, the new text written through the deck file's owner (DeckFile: never over a file
// someone else saved meanwhile), the deck reloaded without broadcast and, once the write is
// lasting, the change published to every phone but the editing one.
//
// Quick button and group updates take a reduced road: one operation, no expanders, no rules,
// no backup, nothing published. Main thread only.
//
// Every call starts again from the file, but decodes it only when it does not hold the text the
// host loaded or wrote last (compared byte for byte): that one the configuration service keeps with its
// index and decoded deck, and an edit changes only what it changes there, re-reads and
// re-decodes only the pages around the change and checks the deck-wide rules against the ids
// it keeps. Where that cannot follow an edit, the edit reads, edits and verifies the whole text.
class ConfigMutationService final : public ConfigMutating {
public:
    using Fields = std::map<std::string, EditFieldValue>;

    // `reloader` is the configuration service, which owns this service.
    ConfigMutationService(DeckFile& deckFile, HostConfigState& state, ConfigReloading& reloader,
                          const ConfigLoadValidator& validator, Clock& clock);
    ~ConfigMutationService() override;

    // Editing is refused until the collaborators are given; later calls replace them.
    void configure(ConfigEditingCollaborators editing);

    // `origin` is the editing phone's connection, which gets the outcome in its answer
    // instead of a publication; absent, every phone gets it.
    std::expected<ApplyEditsResult, EditRejection> applyEdits(const ApplyEditsParams& params,
                                                              const std::optional<QUuid>& origin) override;
    // Given the result of an edit that changed the deck while its write is made lasting (the
    // folder synced), before anything is published: what needs no disk, such as the answer's
    // text, is made meanwhile. The result returned afterwards is the same.
    // Blocks the caller's thread until the write is lasting; applyEditsAwaited() awaits it.
    using ResultPreparation = std::function<void(const ApplyEditsResult& result)>;
    std::expected<ApplyEditsResult, EditRejection> applyEdits(const ApplyEditsParams& params,
                                                              const std::optional<QUuid>& origin,
                                                              const ResultPreparation& prepare);
    // The same as a coroutine, which awaits the write's being lasting (and first the previous
    // edit's) on the event loop instead of blocking on it: what phones' requests take.
    QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> applyEditsAwaited(ApplyEditsParams params,
                                                                                  std::optional<QUuid> origin,
                                                                                  ResultPreparation prepare);
    QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> applyEditsAwaited(ApplyEditsParams params,
                                                                                  std::optional<QUuid> origin) override;

    // Whether another program holds the deck file open for writing (false when that cannot be
    // told): an edit now would be refused.
    bool deckBeingSavedElsewhere() const { return deckFile_.store().beingWrittenElsewhere().value_or(false); }
    // Ends once the last edit's write is lasting (see DeckFile::untilDurable()).
    QCoro::Task<bool> untilDurable() { return deckFile_.untilDurable(); }

    // ---- Quick updates

    // Checks made by the server before an update is accepted; no side effects.
    std::optional<ConfigMutationRejection> validateButtonUpdate(std::string_view buttonId,
                                                                const ButtonUpdate& updates) const;
    static std::optional<ConfigMutationRejection> validateGroupUpdate(std::string_view groupId,
                                                                      const GroupUpdate& updates);

    // A refused write fails with a parse error carrying the refusal's message.
    QCoro::Task<std::expected<ButtonConfig, ConfigError>> updateButton(std::string buttonId,
                                                                       ButtonUpdate updates) override;
    // Writes the collapsed state of a group at a page's top level (nothing without one), then
    // reloads the deck in any case and keeps the live lists of the deck it replaces.
    QCoro::Task<std::expected<void, ConfigError>> updateGroup(std::string groupId, GroupUpdate updates) override;

    // The deck fields a button update sets; fields it leaves out are never removed.
    static Fields fields(const ButtonUpdate& updates);

    // ---- Parts of the checked write

    // New and changed pages of `current`, in its order; deleted pages are not listed.
    static std::vector<ConfigPage> changedPages(const std::optional<Config>& previous, const Config& current);
    // "check_failed" whose message ends with " Reason: " and the reason.
    static EditRejection checkFailed(std::string_view reason);
    // The file holds the edit, but the deck could not be loaded again.
    static EditRejection savedButNotLoaded();
    // "save_failed" for a deck that someone else saved while the edit was made: their deck is
    // kept, and the message ends with " Reason: " and `changedWhileSavingReason`.
    static EditRejection changedWhileSaving();
    // "save_failed" for a deck another program holds open for writing (it is in the middle of a
    // save): nothing is written, so nothing it writes is lost.
    static EditRejection beingSavedElsewhere();
    // "save_failed" for a disk (or the user's quota) that is full.
    static EditRejection diskFull();
    // How long edits rest before their freed memory goes back to the system.
    static constexpr std::chrono::milliseconds heapReturnRest{500};
    static constexpr std::string_view differentDeckReason = "The saved deck would differ from the requested change.";
    static constexpr std::string_view changedWhileSavingReason =
        "buttons.yaml was saved on this computer while the edit was being written, so that version was kept. "
        "Refresh and try the edit again.";
    static constexpr std::string_view beingSavedElsewhereReason =
        "buttons.yaml is being saved by another program on this computer, so the edit was not written. Try the "
        "edit again once it is saved.";
    static constexpr std::string_view diskFullReason =
        "The disk that holds buttons.yaml is full, so the edit was not written. Free some space and try again.";
    // Put before the loader's description when the deck on disk does not load: the host never
    // writes such a text, so someone changed the file, possibly while still saving it.
    static constexpr std::string_view changedOnDiskReason =
        "buttons.yaml was changed on this computer and does not load as it is now (another program may still be "
        "saving it): ";

private:
    struct Document {
        std::shared_ptr<const std::string> text;
        DecodedConfigDocument decoded;
    };
    // A text verified in full and written, with the file's status after the write.
    struct Written {
        std::shared_ptr<const std::string> text;
        FileSystem::FileStatus status;
        DecodedConfigDocument decoded;
    };

    // The steps of an edit that writes are coroutines, which await the write's outcome (see
    // DeckFile::write()); each is awaited at once by its caller, so its reference parameters
    // outlive it.

    // applyEdits() up to the wait for the write to be lasting: the edit's deck is installed and
    // its publication waits in pendingPublications_.
    QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> applyUntilDurable(const ApplyEditsParams& params,
                                                                                  const std::optional<QUuid>& origin,
                                                                                  const ResultPreparation& prepare);
    // The quick updates up to the wait for their write to be lasting.
    QCoro::Task<std::expected<ButtonConfig, ConfigError>> updateButtonUntilDurable(const std::string& buttonId,
                                                                                   const ButtonUpdate& updates);
    QCoro::Task<std::expected<void, ConfigError>> updateGroupUntilDurable(const std::string& groupId,
                                                                          const GroupUpdate& updates);
    // Publishes the edits whose writes are lasting, in the order they were made.
    void publishPending();
    // The kept deck file, when the file on disk still holds its text.
    KeptDeckFile* currentKeptDeck();
    // The checked write on the kept deck file; none where it cannot follow the edits (then
    // the whole text is edited).
    QCoro::Task<std::optional<std::expected<ApplyEditsResult, EditRejection>>> applyKept(
        const ApplyEditsParams& params, const std::optional<QUuid>& origin, KeptDeckFile& kept,
        Clock::MonotonicTime start, const ResultPreparation& prepare);
    // Verifies the kept deck's edit and writes it; none where only the whole text can tell.
    // `operated`: the kept deck's pages with the client's operations applied.
    // `pending` is the edited text on its way to disk.
    QCoro::Task<std::optional<std::expected<bool, EditRejection>>> verifyAndWriteKept(
        KeptDeckFile& kept, KeptDeck::Edit edit, ConfigDocumentStore::PendingWrite pending, const ConfigPages& operated,
        const std::vector<ConfigDocumentEdit>& edits, const DiscoveredGroups& injectedGroups,
        const std::optional<std::string>& editSessionId);
    std::expected<Document, EditRejection> readLatest();
    std::expected<std::vector<ConfigDocumentEdit>, EditRejection> documentEdits(const ApplyEditsParams& params,
                                                                                const Config& deck) const;
    // `kept`, when the edit works on it, tells which ids its pages hold.
    std::optional<EditRejection> ruleRejection(const ApplyEditsParams& params, const Config& configured,
                                               const Config& original, const ConfigPages& result,
                                               const KeptDeck* kept = nullptr) const;
    std::expected<std::string, EditRejection> editedText(const std::vector<ConfigDocumentEdit>& edits,
                                                         const Document& latest) const;
    std::expected<DecodedConfigDocument, EditRejection> verified(const Config& original, const ConfigPages& operated,
                                                                 std::string_view edited,
                                                                 const std::vector<ConfigDocumentEdit>& edits,
                                                                 const DiscoveredGroups& injectedGroups) const;
    // The deck the edits ask for: `original` with `operated`, its pages with the client's
    // operations applied (which come first among the edits), then the other edits' effects.
    static Config expectedDeck(const Config& original, const ConfigPages& operated,
                               const std::vector<ConfigDocumentEdit>& edits);
    // Writes the text while the file still holds `before`; the status of the file written. The
    // text has the file's place when it ends, and is on disk for good once
    // DeckFile::untilDurable() ends.
    QCoro::Task<std::expected<FileSystem::FileStatus, EditRejection>> writeText(
        std::shared_ptr<const std::string> before, ConfigDocumentStore::PendingWrite text);
    // The write's outcome as the edit meets it, told in the log.
    static std::expected<FileSystem::FileStatus, EditRejection> writeOutcome(const DeckFile::Outcome& outcome);
    static EditRejection saveFailedBecause(std::string_view reason);
    std::expected<void, EditRejection> snapshot(const std::optional<std::string>& editSessionId,
                                                std::string_view before);
    ApplyEditsResult unchangedResult(const Config& configured);
    // After a write: the install of the deck written (`verified`, the deck verified in full, or
    // else the kept deck file the write committed), the new effective deck, the publication,
    // the answer.
    std::expected<ApplyEditsResult, EditRejection> reloadAndPublish(const ApplyEditsParams& params,
                                                                    const std::optional<QUuid>& origin,
                                                                    std::optional<Written> verified,
                                                                    const ResultPreparation& prepare);
    // The reduced checked write of one quick update; the elapsed milliseconds when it wrote.
    QCoro::Task<std::expected<std::optional<std::int64_t>, EditRejection>> writeChecked(
        const EditOperation& operation, const DiscoveredGroups& injectedGroups);
    // The log line of an edit's checked write, logged after its answer.
    static void logCheckedWriteSoon(const std::string& editId, std::int64_t elapsedMs);
    // Logs the problems a load tolerates that the edit's changed pages have, once the event loop
    // comes round again: after the answer, since asking the keyring which secrets it holds can
    // take longer than the whole edit. A log still waiting is written first.
    void logToleratedProblemsSoon(Config edited, Config before);
    void logPendingProblems();
    // Gives the heaps' free memory back once edits have rested for `heapReturnRest` (see the
    // source); each edit puts it off again.
    void returnFreeHeapAtRest();
    std::int64_t milliseconds(Clock::MonotonicTime since) const;

    DeckFile& deckFile_;
    HostConfigState& state_;
    ConfigReloading& reloader_;
    const ConfigLoadValidator& validator_;
    Clock& clock_;
    std::optional<ConfigEditingCollaborators> editing_;
    ShownButtonCounts shownButtonCounts_;
    // The publications of edits whose writes are not yet known to be lasting.
    std::deque<std::move_only_function<void()>> pendingPublications_;
    std::function<void()> pendingProblems_;
    std::unique_ptr<ScheduledCall> problemLog_;
    std::unique_ptr<ScheduledCall> heapReturn_;
};

}  // namespace corvane
