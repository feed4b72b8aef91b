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
#include "core/protocol/PageHeaderTexts.h"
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
    // instead of a publication; absent, every phone gets it. In the edit's turn at the deck
    // file, once the write is lasting: the deck written is installed, `answer` told the
    // outcome, then the other phones the change.
    QCoro::Task<EditOutcome> applyEditsAwaited(ApplyEditsParams params, std::optional<QUuid> origin,
                                               ChangeReply<EditOutcome> answer = {}) override;

    // Whether another program holds the deck file open for writing (false when that cannot be
    // told): an edit now would be refused.
    bool deckBeingSavedElsewhere() const { return deckFile_.beingSavedElsewhere(); }
    // The deck file's own name, which the texts a phone reads give.
    std::string deckName() const { return deckFile_.fileName().toStdString(); }

    // ---- Quick updates

    // Checks made by the server before an update is accepted; no side effects.
    std::optional<ConfigMutationRejection> validateButtonUpdate(std::string_view buttonId,
                                                                const ButtonUpdate& updates) const;
    static std::optional<ConfigMutationRejection> validateGroupUpdate(std::string_view groupId,
                                                                      const GroupUpdate& updates);

    // A refused write fails with a parse error carrying the refusal's message. `reply` is told
    // the outcome in the update's turn, once the write is lasting and the deck installed.
    QCoro::Task<ButtonUpdated> updateButton(std::string buttonId, ButtonUpdate updates,
                                            ChangeReply<ButtonUpdated> reply = {}) override;
    // Writes the collapsed state of a group at a page's top level (nothing without one), then
    // reloads the deck in any case and keeps the live lists of the deck it replaces.
    QCoro::Task<GroupUpdated> updateGroup(std::string groupId, GroupUpdate updates,
                                          ChangeReply<GroupUpdated> reply = {}) override;

    // The deck fields a button update sets; fields it leaves out are never removed.
    static Fields fields(const ButtonUpdate& updates);

    // ---- Parts of the checked write

    // New and changed pages of `current`, in its order; deleted pages are not listed.
    static std::vector<ConfigPage> changedPages(const std::optional<Config>& previous, const Config& current);
    // "check_failed" whose message ends with " Reason: " and the reason.
    static EditRejection checkFailed(std::string_view reason);
    // The file holds the edit, but the deck could not be loaded again.
    static EditRejection savedButNotLoaded();
    static constexpr std::string_view differentDeckReason = "The saved deck would differ from the requested change.";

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

    // An edit whose text has taken the deck's place; installed once the write is lasting.
    // `verified` is the deck the whole-text road decoded, none where the kept deck file
    // committed the edit.
    struct Placed {
        std::optional<Written> verified;
    };
    // What an edit comes to before its write lasts: refused or unchanged (the outcome), or placed.
    using Made = std::variant<EditOutcome, Placed>;

    // The steps of an edit are coroutines of its turn, each awaited by its caller as soon as it
    // is made: its reference parameters are the caller's own and outlive it, and what a caller
    // makes for the call alone goes by value. Where the deck file closed while a step waited (the
    // host ends), this service is gone too: after each wait a step first asks the change whether
    // the file is still open, and does nothing more when it is not.

    // applyEditsAwaited() up to its write's placing.
    QCoro::Task<Made> applyUntilPlaced(DeckFile::Change& change, const ApplyEditsParams& params);
    // A quick update in a turn of its own, `reply` told in it, after the update.
    template <class Updated, class Update>
    QCoro::Task<Updated> repliedInTurn(Update update, ChangeReply<Updated> reply);
    // The quick updates up to their write's being lasting and the deck installed.
    QCoro::Task<ButtonUpdated> updateButtonInTurn(DeckFile::Change& change, const std::string& buttonId,
                                                  const ButtonUpdate& updates);
    QCoro::Task<GroupUpdated> updateGroupInTurn(DeckFile::Change& change, const std::string& groupId,
                                                const GroupUpdate& updates);
    // The checked write on the kept deck file; none where it cannot follow the edits (then the
    // whole text is edited).
    QCoro::Task<std::optional<Made>> applyKept(DeckFile::Change& change, const ApplyEditsParams& params,
                                               DeckFile::KeptCheck& current, Clock::MonotonicTime start);
    // Verifies the kept deck's edit and writes it: true when written, false when the deck is
    // unchanged; none where only the whole text can tell. `operated`: the kept deck's pages with
    // the client's operations applied. `pending` is the edited text on its way to disk, which
    // takes the file's place only while the file holds the kept text.
    QCoro::Task<std::optional<std::expected<bool, EditRejection>>> verifyAndWriteKept(
        DeckFile::Change& change, DeckFile::KeptCheck& current, KeptDeck::Edit edit,
        ConfigDocumentStore::PendingWrite pending, const ConfigPages& operated,
        const std::vector<ConfigDocumentEdit>& edits, DiscoveredGroups injectedGroups,
        std::optional<std::string> editSessionId);
    // Whether the file held another text than the kept one when the edit began (the kept deck's
    // edit is undone then, and the edit goes the whole way), or the deck file closed meanwhile.
    QCoro::Task<bool> fileHeldAnotherText(DeckFile::Change& change, DeckFile::KeptCheck& current);
    std::expected<Document, EditRejection> readLatest(const DeckFile::Change& change);
    std::expected<std::vector<ConfigDocumentEdit>, EditRejection> documentEdits(const ApplyEditsParams& params,
                                                                                const Config& deck) const;
    // `kept`, when the edit works on it, tells which ids its pages hold.
    std::optional<EditRejection> ruleRejection(const ApplyEditsParams& params, const Config& original,
                                               const ConfigPages& result, const KeptDeck* kept = nullptr) const;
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
    // text has the file's place when it ends, and is on disk for good once the change's
    // untilDurable() ends.
    QCoro::Task<std::expected<FileSystem::FileStatus, EditRejection>> writeText(DeckFile::Change& change,
                                                                                DeckText before,
                                                                                ConfigDocumentStore::PendingWrite text);
    // The write's outcome as the edit meets it, told in the log.
    static std::expected<FileSystem::FileStatus, EditRejection> writeOutcome(const DeckFile::Outcome& outcome);
    // The outcome as the phone reads it: its texts name the deck file in use.
    EditOutcome namingDeck(EditOutcome outcome) const;
    // The edit session's backup of the text the edit started from, written on a worker thread.
    QCoro::Task<std::expected<void, EditRejection>> backUp(const DeckFile::Change& change,
                                                           std::optional<std::string> editSessionId, DeckText before);
    ApplyEditsResult unchangedResult(const Config& configured);
    // `deck`'s manifest, made from the one answered last: only the headers of the pages `deck`
    // holds anew are built again.
    ConfigManifest manifestOf(const Config& deck);
    // The changed deck `deck`'s result, its JSON text written ahead (ApplyEditsResult::text).
    ApplyEditsResult changedResult(const std::optional<Config>& previous, const Config& deck);
    // After a write has become lasting: the install of the deck written (`verified`, the deck
    // verified in full, or else the kept deck file the write committed), the new effective deck,
    // the answer, then the publication to the other phones.
    EditOutcome installAndPublish(DeckFile::Change& change, const ApplyEditsParams& params,
                                  const std::optional<QUuid>& origin, std::optional<Written> verified,
                                  const ChangeReply<EditOutcome>& answer);
    // The reduced checked write of one quick update; the elapsed milliseconds when it wrote.
    QCoro::Task<std::expected<std::optional<std::int64_t>, EditRejection>> writeChecked(
        DeckFile::Change& change, const EditOperation& operation, DiscoveredGroups injectedGroups);
    // The same on the kept deck file: true when written, false when the deck is unchanged; none
    // where only the whole text can tell.
    using WrittenChecked = std::expected<bool, EditRejection>;
    QCoro::Task<std::optional<WrittenChecked>> writeCheckedKept(DeckFile::Change& change, DeckFile::KeptCheck& current,
                                                                const EditOperation& operation,
                                                                const std::vector<ConfigDocumentEdit>& edits,
                                                                const DiscoveredGroups& injectedGroups);
    // The log line of an edit's checked write, logged after its answer.
    static void logCheckedWriteSoon(const std::string& editId, std::int64_t elapsedMs);
    // Logs the problems a load tolerates that the edit's changed pages have, once the event loop
    // comes round again: after the answer, since asking the keyring which secrets it holds can
    // take longer than the whole edit. A log still waiting is written first.
    void logToleratedProblemsSoon(Config edited, Config before);
    void logPendingProblems();
    std::int64_t milliseconds(Clock::MonotonicTime since) const;

    DeckFile& deckFile_;
    HostConfigState& state_;
    ConfigReloading& reloader_;
    const ConfigLoadValidator& validator_;
    Clock& clock_;
    std::optional<ConfigEditingCollaborators> editing_;
    // The counts and the manifest of the deck answered last.
    ShownButtonCounts shownButtonCounts_;
    ConfigManifest manifest_;
    PageHeaderTexts pageHeaderTexts_;
    std::function<void()> pendingProblems_;
    std::unique_ptr<ScheduledCall> problemLog_;
};

}  // namespace corvane
