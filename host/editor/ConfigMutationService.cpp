/*
 * Turns edit requests into a new text of the deck file and then brings the in-memory deck and the
 * clients up to date. A batch of operations, a button update or a group update first waits for its
 * turn on the deck file, so changes run one after another. Within its turn an edit is tried on the
 * kept deck, and where that gives no usable answer the file is read, edited as YAML, decoded again
 * and compared with the deck the operations should give. Memory is updated only after the write is
 * durable. A change can close while a coroutine is suspended, so isOpen() is tested after waits
 * before results are used.
 */
#include "host/editor/ConfigMutationService.h"

#include "core/deckedit/ConfigDeletionRules.h"
#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigItemIDRules.h"
#include "core/deckedit/ConfigVisibilityRules.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/editing/EditOperationApplier.h"
#include "core/model/FormerPages.h"
#include "core/protocol/ApplyEditsResultText.h"
#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigEditPublishing.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/config/ConfigReloading.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/config/DiscoveryGroupInjection.h"
#include "host/config/EffectiveConfigComposer.h"
#include "host/config/HostConfigState.h"
#include "host/editor/EditorLogging.h"
#include "host/editor/SaveRefusals.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <ranges>
#include <string_view>
#include <utility>

namespace corvane {

namespace {

// Whether any page holds a button with the id, hidden buttons and group members included.
bool holdsButton(const Config& deck, std::string_view buttonId) {
    return std::ranges::any_of(
        deck.pages, [&](const ConfigPage& page) { return page.findButtonIncludingHidden(buttonId).has_value(); });
}

// Looks at the items placed directly on a page and does not descend into groups, so a group inside
// another group is not found here.
bool holdsTopLevelGroup(const Config& deck, std::string_view groupId) {
    for (const ConfigPage& page : deck.pages) {
        for (const ButtonItem& item : page.buttons) {
            if (const ButtonGroup* group = item.group(); group && group->id == groupId) return true;
        }
    }
    return false;
}

// No effective deck, or one without a dock list, gives an empty list, which the id rules then
// treat as no dock ids to clash with.
std::vector<std::string> dockBundleIDs(const std::optional<Config>& effective) {
    std::vector<std::string> ids;
    if (!effective || !effective->dockApps) return ids;
    for (const DockApp& app : *effective->dockApps) ids.push_back(app.bundleId);
    return ids;
}

// Quick updates answer with a ConfigError where batches answer with an EditRejection; both have
// the deck's file name worked into the refusal.
ConfigError asConfigError(const EditRejection& rejection, const DeckFile& deckFile) {
    return ConfigError::editRefused(SaveRefusals::namingDeck(rejection, deckFile.fileName().toStdString()));
}

// Where the kept deck's index places a button, for the applier to look there first.
EditOperationApplier::ButtonPageGuess buttonPageGuess(const KeptDeck& deck) {
    // Holds the deck by reference, so the guess must not outlive the KeptDeck it was made from.
    // Here it is passed straight to an apply() call and dropped.
    return [&deck](std::string_view id) { return deck.pageOfOnlyButton(id); };
}

}  // namespace

// editing_ stays empty until configure() is called. Until then applyEditsAwaited refuses batches,
// while button and group updates work, since their path does not touch editing_.
ConfigMutationService::ConfigMutationService(DeckFile& deckFile, HostConfigState& state, ConfigReloading& reloader,
                                             const ConfigLoadValidator& validator, Clock& clock)
    : deckFile_(deckFile), state_(state), reloader_(reloader), validator_(validator), clock_(clock) {}

ConfigMutationService::~ConfigMutationService() = default;

// A second call replaces the collaborators given before.
void ConfigMutationService::configure(ConfigEditingCollaborators editing) { editing_.emplace(std::move(editing)); }

// ---- The checked write

QCoro::Task<ConfigMutating::EditOutcome> ConfigMutationService::applyEditsAwaited(ApplyEditsParams params,
                                                                                  std::optional<QUuid> origin,
                                                                                  ChangeReply<EditOutcome> answer) {
    // The turn is held until this coroutine ends. The kept deck may be left half edited across a
    // wait, which is sound only because no other change can start meanwhile.
    auto turn = deckFile_.change();
    std::optional<DeckFile::Change> change = co_await std::move(turn);
    if (!change) co_return std::unexpected(EditRejection::editingUnavailable());
    auto applying = applyUntilPlaced(*change, params);
    Made made = co_await std::move(applying);
    // This test has to come before the variant is looked at: a change that closed on the way comes
    // back as a default-made Made, which says nothing about the edit. The exits that find the
    // change gone return editingUnavailable without calling answer.
    if (!change->isOpen()) co_return std::unexpected(EditRejection::editingUnavailable());
    // An EditOutcome here means that no new text was placed, either because the edit was refused
    // or because it changed nothing, so there is no write to wait for and nothing to install.
    if (auto* refusedOrUnchanged = std::get_if<EditOutcome>(&made)) {
        EditOutcome outcome = namingDeck(std::move(*refusedOrUnchanged));
        if (answer) answer(outcome);
        co_return outcome;
    }
    // Installed, answered and published only once the write lasts, all at once: nothing reads
    // the deck in between, so no phone is served a page whose change it has not heard of yet.
    if (!co_await change->untilDurable()) co_return std::unexpected(EditRejection::editingUnavailable());
    // verified is filled when the whole file was read and decoded for this edit, and empty when
    // the edit went through the kept deck. installAndPublish chooses its way of loading by that.
    co_return installAndPublish(*change, params, origin, std::move(std::get<Placed>(made).verified), answer);
}

// Tries the kept deck first and reads the whole file only when that gives no answer that can
// stand. Returns Placed once the new text has taken the file's place, or an EditOutcome when the
// edit was refused or changed nothing.
QCoro::Task<ConfigMutationService::Made> ConfigMutationService::applyUntilPlaced(DeckFile::Change& change,
                                                                                 const ApplyEditsParams& params) {
    // Both halves are preconditions for the rest: documentEdits and the backup dereference
    // editing_, and the unchanged answers dereference state_.configured(). The same test covers
    // applyKept, which is called from here.
    if (!editing_ || !state_.configured()) co_return EditOutcome(std::unexpected(EditRejection::editingUnavailable()));
    const auto start = clock_.monotonicNow();
    auto toEdit = change.keptToEdit();
    std::optional<DeckFile::KeptCheck> current = co_await std::move(toEdit);
    if (!change.isOpen()) co_return Made{};
    if (current) {
        auto applying = applyKept(change, params, *current, start);
        std::optional<Made> done = co_await std::move(applying);
        if (!change.isOpen()) co_return Made{};
        // A placed edit's text took the file's place only where the file held the kept text,
        // which the placing checked under the file's lease. Anything else told from the kept deck
        // counts only where the file held the kept text; a file saved meanwhile is edited the
        // whole way.
        if (done && std::holds_alternative<Placed>(*done)) co_return std::move(*done);
        // For example, the kept deck has no button "a" and the edit is refused for that, but the
        // user has just saved a file that adds "a". holds() then gives false, the refusal is
        // dropped, and the code below edits the newer file.
        if (done) {
            auto holding = current->holds();
            const bool holds = co_await std::move(holding);
            if (!change.isOpen()) co_return Made{};
            if (holds) co_return std::move(*done);
        }
    }

    const Config& configured = *state_.configured();
    auto latest = readLatest(change);
    if (!latest) co_return EditOutcome(std::unexpected(latest.error()));
    const Config& original = latest->decoded.config;

    // The operations are carried out twice from here on, once as edits of the YAML text and once
    // on the model's pages. verified() later demands that both lead to the same deck, so a slip in
    // either is caught before anything is written.
    auto edits = documentEdits(params, original);
    if (!edits) co_return EditOutcome(std::unexpected(edits.error()));
    auto result = EditOperationApplier::apply(params.operations, original.pages);
    if (!result) co_return EditOutcome(std::unexpected(result.error()));
    // Rules are asked before the text is edited, so a broken rule is what the user hears about
    // even if the text edit would fail as well.
    if (auto refused = ruleRejection(params, original, *result)) {
        co_return EditOutcome(std::unexpected(*refused));
    }

    auto edited = editedText(*edits, *latest);
    if (!edited) co_return EditOutcome(std::unexpected(edited.error()));
    auto document = verified(original, *result, *edited, *edits, state_.configuredInjectedGroups());
    if (!document) co_return EditOutcome(std::unexpected(document.error()));

    // Compares decks, not texts. Setting a label to the value it already has ends here, with no
    // backup made and no write started.
    if (document->config == original) co_return EditOutcome(unchangedResult(configured));
    // The backup has to be finished before the new text is started, since it keeps the text as it
    // was before this edit. If it cannot be saved, the edit is refused and the file stays as it
    // is.
    auto backingUp = backUp(change, params.editSessionId, DeckText(latest->text));
    const auto backedUp = co_await std::move(backingUp);
    if (!change.isOpen()) co_return Made{};
    if (!backedUp) co_return EditOutcome(std::unexpected(backedUp.error()));
    // One shared string serves both the write and the later install, so what is loaded is what was
    // verified and written.
    auto text = std::make_shared<const std::string>(std::move(*edited));
    auto writing = writeText(change, DeckText(latest->text), change.startWrite(DeckText(text)));
    auto written = co_await std::move(writing);
    if (!change.isOpen()) co_return Made{};
    if (!written) co_return EditOutcome(std::unexpected(written.error()));
    logCheckedWriteSoon(params.editId, milliseconds(start));
    // Carries the text, the file status and the decoded document along, so that installing needs
    // no second decoding.
    co_return Placed{Written{std::move(text), *written, std::move(*document)}};
}

// Gives nullopt when the kept deck cannot settle the matter and the file must be read whole, an
// EditOutcome for a refusal or no change, and an empty Placed after a write. The Placed needs no
// content because the kept deck and its status have already taken the edit in.
QCoro::Task<std::optional<ConfigMutationService::Made>> ConfigMutationService::applyKept(DeckFile::Change& change,
                                                                                         const ApplyEditsParams& params,
                                                                                         DeckFile::KeptCheck& current,
                                                                                         Clock::MonotonicTime start) {
    KeptDeckFile& kept = current.kept();
    const Config& configured = *state_.configured();
    const Config& original = kept.deck.deck();
    auto edits = documentEdits(params, original);
    if (!edits) co_return EditOutcome(std::unexpected(edits.error()));

    // The edited text starts on its way to disk as soon as it is made; the index follows it,
    // and the rules and the verification run, while it is written, and only a text that passes
    // them takes the file's place.
    std::optional<ConfigDocumentStore::PendingWrite> pending;
    // The callback runs inside edit(), as soon as the text exists. It drops an earlier pending
    // write before starting the next, as the two would use the same file beside the deck.
    KeptDeck::Outcome outcome = kept.deck.edit(*edits, [&](const DeckText& text) {
        pending.reset();
        pending.emplace(change.startWrite(text));
    });
    // Only an Edit has a text that may be placed; for the other outcomes a write already under way
    // is given up. After this block pending is set exactly when the outcome is an Edit, which both
    // refuse and the dereference of pending further down rely on.
    if (!std::holds_alternative<KeptDeck::Edit>(outcome)) {
        pending.reset();
    } else if (!pending || !pending->text().isSameAs(kept.deck.deckText())) {
        // The two texts share their file beside the deck: the first is given up (without a
        // wait) before the next is started, so that the writer removes it before it writes the next.
        pending.reset();
        pending.emplace(change.startWrite(kept.deck.deckText()));
    }
    // A set pending means the kept deck has been edited, so it must be restored before the refusal
    // goes out; otherwise the next edit would build on one that was turned down. With the other
    // outcomes there is no edit to take back.
    const auto refuse = [&](EditRejection rejection) {
        if (pending) kept.deck.restore();
        return EditOutcome(std::unexpected(std::move(rejection)));
    };
    // The text has been edited by now, but its outcome is looked at last. Errors of the operations
    // come first, then the rules, then a failure of the text edit, which is the order
    // applyUntilPlaced reports them in.
    auto result = EditOperationApplier::apply(params.operations, original.pages, buttonPageGuess(kept.deck));
    if (!result) co_return refuse(result.error());
    if (auto refused = ruleRejection(params, original, *result, &kept.deck)) co_return refuse(*refused);

    // The kept deck could not follow this edit, which says nothing about whether the edit is
    // valid. Reading the file whole decides that.
    if (std::holds_alternative<KeptDeck::Unfollowed>(outcome)) co_return std::nullopt;
    if (const auto* failure = std::get_if<ConfigYAMLEditor::Failure>(&outcome)) {
        co_return EditOutcome(std::unexpected(failure->asRejection()));
    }
    if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) co_return EditOutcome(unchangedResult(configured));
    auto writing =
        verifyAndWriteKept(change, current, std::get<KeptDeck::Edit>(std::move(outcome)), std::move(*pending), *result,
                           *edits, state_.configuredInjectedGroups(), params.editSessionId);
    auto written = co_await std::move(writing);
    // The result is unwrapped layer by layer: nothing means go the whole way, an error is a
    // refusal, false means the deck is unchanged, and true means the new text is in place.
    if (!change.isOpen() || !written) co_return std::nullopt;
    if (!*written) co_return EditOutcome(std::unexpected(written->error()));
    if (!**written) co_return EditOutcome(unchangedResult(configured));
    logCheckedWriteSoon(params.editId, milliseconds(start));
    co_return Placed{};
}

// Also gives true when the change has closed, so that callers stop in both cases; they return
// nullopt and their own callers test isOpen(). When the file did hold another text, the kept deck
// is restored here, and the caller need not do it again.
QCoro::Task<bool> ConfigMutationService::fileHeldAnotherText(DeckFile::Change& change, DeckFile::KeptCheck& current) {
    auto holding = current.holds();
    const bool holds = co_await std::move(holding);
    if (!change.isOpen()) co_return true;
    if (!holds) current.kept().deck.restore();
    co_return !holds;
}

// Checks an edit already made on the kept deck, backs up if the session needs it, places the
// pending text and commits the kept deck. Gives nullopt to send the edit the whole way, an error
// to refuse it, false for an edit without effect and true for one written. The groups and the
// session id come by value, so they stay the same across the waits.
QCoro::Task<std::optional<std::expected<bool, EditRejection>>> ConfigMutationService::verifyAndWriteKept(
    DeckFile::Change& change, DeckFile::KeptCheck& current, KeptDeck::Edit edit,
    ConfigDocumentStore::PendingWrite pending, const ConfigPages& operated,
    const std::vector<ConfigDocumentEdit>& edits, DiscoveredGroups injectedGroups,
    std::optional<std::string> editSessionId) {
    KeptDeckFile& kept = current.kept();
    const Config& original = kept.deck.deck();
    // What the whole text's verification decides, from the pages that changed and the ids kept:
    // a deck that would not pass, or that is not the one asked for, goes the whole way, which
    // tells why.
    if (!(edit.deck == expectedDeck(original, operated, edits)) || !kept.deck.passesIdRules(edit, injectedGroups) ||
        !validator_.acceptsPort(edit.deck)) {
        // restore() must come before the edit goes the whole way or is refused, since the kept
        // deck would otherwise carry a text that is not in the file into the next edit.
        kept.deck.restore();
        co_return std::nullopt;
    }
    // The deck reads the same after the edit as before, so the pending write is dropped with this
    // coroutine and the file is left alone.
    if (edit.deck == original) {
        kept.deck.restore();
        co_return false;
    }
    // The edit goes the whole way where the file held another text than the kept one when the
    // edit began (the check under way since). A session's first edit backs up the text it
    // started from, so it learns that first. Any other edit's text is placed at once, which
    // checks under the file's lease that the file holds the text before the edit; only a
    // placing that failed asks the check begun with the edit (answered at once when asked
    // before), to tell a save the edit should follow from one made while it was written.
    const DeckText before = kept.deck.deckTextBefore();
    // editSessionId is tested first because quick updates pass none and may run before editing_ is
    // set. In a session's first edit hasBackup is false and the backup is made; once it exists,
    // later edits of that session skip this block.
    const bool backsUp = editSessionId && !editing_->snapshots.hasBackup(*editSessionId, deckFile_.documentPath());
    if (backsUp) {
        auto holding = fileHeldAnotherText(change, current);
        if (co_await std::move(holding)) co_return std::nullopt;
        // Hands over a copy of before, which is needed again as the text the file must hold when
        // the new one is placed.
        auto backingUp = backUp(change, editSessionId, before);
        const auto backedUp = co_await std::move(backingUp);
        if (!change.isOpen()) co_return std::nullopt;
        if (!backedUp) {
            kept.deck.restore();
            co_return std::unexpected(backedUp.error());
        }
    }
    // The kept deck stays half edited while the write is awaited: nothing else can read it,
    // since every other change of the deck file waits for this one's turn to end.
    auto writing = change.write(before, std::move(pending));
    const std::optional<DeckFile::Outcome> outcome = co_await std::move(writing);
    if (!outcome || !change.isOpen()) co_return std::nullopt;
    // Suppose the placing was refused because the file had changed. If it already held another
    // text when the edit began, the edit is made again on that newer text; if it held the kept
    // text then and was saved during the write, the edit is refused below.
    if (!std::holds_alternative<DeckFile::Installed>(*outcome)) {
        auto holding = fileHeldAnotherText(change, current);
        if (co_await std::move(holding)) co_return std::nullopt;
    }
    const auto written = writeOutcome(*outcome);
    if (!written) {
        kept.deck.restore();
        co_return std::unexpected(written.error());
    }
    // Must run before commit: original refers into the kept deck, and edit is moved away by the
    // commit. The call takes copies of both decks.
    logToleratedProblemsSoon(edit.deck, original);
    // The commit and the status belong together, so that the kept deck and the recorded file
    // status both describe the text just placed.
    kept.deck.commit(std::move(edit));
    kept.status = *written;
    co_return true;
}

// Describes the effective deck where there is one and falls back to the configured deck before the
// first has been composed. No pages are sent, as none changed.
ApplyEditsResult ConfigMutationService::unchangedResult(const Config& configured) {
    const Config& current = state_.effective() ? *state_.effective() : configured;
    return ApplyEditsResult{.changed = false, .pages = {}, .manifest = manifestOf(current)};
}

// manifest_ lives on between calls and is brought forward to the given deck in place, so this is
// not a plain read of the deck. The caller gets a copy that later calls do not alter.
ConfigManifest ConfigMutationService::manifestOf(const Config& deck) {
    shownButtonCounts_.advance(manifest_, deck);
    return manifest_;
}

// Lists the pages that differ from the previous deck next to the manifest of the new one, and adds
// the answer as ready-made text where it can be built.
ApplyEditsResult ConfigMutationService::changedResult(const std::optional<Config>& previous, const Config& deck) {
    ApplyEditsResult result{.changed = true, .pages = changedPages(previous, deck), .manifest = manifestOf(deck)};
    // The answer is mostly the manifest's page headers: those of the pages the edit left alone
    // are written as they were last time.
    if (auto headers = pageHeaderTexts_.of(deck, result.manifest)) {
        // The text is an extra: if the headers or the text cannot be made, result.text stays unset
        // and the answer still has its pages and manifest.
        if (auto text = applyEditsResultText(result, *headers)) {
            result.text = std::make_shared<const std::string>(std::move(*text));
        }
    }
    return result;
}

// Without a session id there is nothing to back up and the call succeeds. An error means that the
// earlier text could not be kept, and callers must then refuse the edit instead of writing.
QCoro::Task<std::expected<void, EditRejection>> ConfigMutationService::backUp(const DeckFile::Change& change,
                                                                              std::optional<std::string> editSessionId,
                                                                              DeckText before) {
    if (!editSessionId) co_return {};
    auto writing = change.backUp(editing_->snapshots, std::move(*editSessionId), std::move(before));
    const auto backup = co_await std::move(writing);
    if (!backup) {
        qCCritical(lcConfigMutationService, "Edit refused: could not save the pre-edit snapshot: %s",
                   backup.error().describe().c_str());
        co_return std::unexpected(SaveRefusals::backupFailed(backup.error()));
    }
    co_return {};
}

// A plain function and not a coroutine, so loading, installing, answering and publishing run
// without a suspension between them. The file is already durable when it is called, so a failure
// here cannot undo the save and is reported as saved but not loaded.
ConfigMutating::EditOutcome ConfigMutationService::installAndPublish(DeckFile::Change& change,
                                                                     const ApplyEditsParams& params,
                                                                     const std::optional<QUuid>& origin,
                                                                     std::optional<Written> verified,
                                                                     const ChangeReply<EditOutcome>& answer) {
    // The returns below pass their outcome through here once, so the caller's reply and the
    // returned value are the same and a refusal names the deck in both.
    const auto answered = [&](EditOutcome outcome) {
        outcome = namingDeck(std::move(outcome));
        if (answer) answer(outcome);
        return outcome;
    };
    // A copy taken before the reload, because the page comparison and the publisher need the deck
    // as it was after the state has moved on.
    std::optional<Config> previous = state_.effective();
    auto reloaded = verified ? reloader_.installVerified(change, std::move(verified->text), verified->status,
                                                         std::move(verified->decoded))
                             : reloader_.installWritten(change);
    if (!reloaded) {
        qCCritical(lcConfigMutationService, "Edited deck saved but not reloaded: %s",
                   reloaded.error().errorDescription().c_str());
        return answered(std::unexpected(savedButNotLoaded()));
    }
    if (!state_.configured()) return answered(std::unexpected(savedButNotLoaded()));

    Config effective = EffectiveConfigComposer::afterEdit(*state_.configured(), previous);
    state_.installEffective(effective);
    // The one who made the edit is answered before the change is published to others.
    // changedResult also moves the manifest forward, so it is called once for the edit and its
    // outcome reused for the return.
    EditOutcome outcome = answered(changedResult(previous, effective));
    editing_->publisher.publishEdit(previous, effective, origin);
    qCDebug(lcConfigMutationService, "Applied %zu edit operation(s) for edit %s", params.operations.size(),
            params.editId.c_str());
    return outcome;
}

// Reads and decodes the file as it stands, without checking the deck against the validator's
// rules; that is done on the edited deck in verified(). The text and the decoded document returned
// belong together, which editedText depends on.
std::expected<ConfigMutationService::Document, EditRejection> ConfigMutationService::readLatest(
    const DeckFile::Change& change) {
    // Not while another program is saving it: its first half may be a deck on its own.
    auto read = change.read();
    if (!read) {
        qCCritical(lcConfigMutationService, "Edit refused: could not read the deck: %s",
                   read.error().describe().c_str());
        // EBUSY stands for a file another program is still saving and gets a refusal of its own,
        // apart from other read errors.
        if (read.error().code == EBUSY) return std::unexpected(SaveRefusals::beingSavedElsewhere());
        return std::unexpected(SaveRefusals::fileFailed(read.error()));
    }
    auto decoded = validator_.decodeDocument(read->text);
    if (!decoded) {
        // The edit has not been applied yet, so a decoding error comes from the file as found; the
        // prefix tells the user that and not that the edit was wrong.
        return std::unexpected(
            checkFailed(std::string(SaveRefusals::changedOnDiskReason) + decoded.error().errorDescription()));
    }
    return Document{std::make_shared<const std::string>(std::move(read->text)), std::move(*decoded)};
}

// Puts the client's operations first, in their order, and the expanders' follow-up edits after
// them. Two operations and one follow-up give a list of three, of which the first two have a
// clientOperation(); expectedDeck tells them apart by that. Expanders are given the deck from
// before the operations. editing_ must be set, which applyUntilPlaced has checked.
std::expected<std::vector<ConfigDocumentEdit>, EditRejection> ConfigMutationService::documentEdits(
    const ApplyEditsParams& params, const Config& deck) const {
    std::vector<ConfigDocumentEdit> edits;
    for (const EditOperation& operation : params.operations) edits.push_back(ConfigDocumentEdit::client(operation));
    for (const auto& expander : editing_->expanders) {
        auto expansions = expander->expansions(params.operations, deck);
        if (!expansions) return std::unexpected(expansions.error());
        std::ranges::move(*expansions, std::back_inserter(edits));
    }
    return edits;
}

// Asks the id, deletion and visibility rules in that order and returns the first refusal, or
// nullopt when they let the edit pass. With kept given, new ids are looked up in its index;
// without it, the rules work from the original deck.
std::optional<EditRejection> ConfigMutationService::ruleRejection(const ApplyEditsParams& params,
                                                                  const Config& original, const ConfigPages& result,
                                                                  const KeptDeck* kept) const {
    const std::vector<std::string> newIDs = ConfigItemIDRules::newIDs(params.operations);
    // Discovered groups matter here only for ids that the operations bring in, so without new ids
    // an empty list takes their place.
    static const DiscoveredGroups none;
    const DiscoveredGroups& injected = newIDs.empty() ? none : state_.configuredInjectedGroups();
    const auto refused =
        kept ? ConfigItemIDRules::rejection(
                   newIDs, original, [&](const std::string& id) { return kept->ids().holds(id); }, injected,
                   dockBundleIDs(state_.effective()))
             : ConfigItemIDRules::rejection(newIDs, original, injected, dockBundleIDs(state_.effective()));
    if (refused) return refused;
    if (auto refused = ConfigDeletionRules::rejection(params.operations, original, result)) return refused;
    return ConfigVisibilityRules::rejection(params.operations, original, result);
}

// The editor works on the text with the node tree decoded from it, so both must come from the same
// Document; a tree from another text would not match the places to edit.
std::expected<std::string, EditRejection> ConfigMutationService::editedText(
    const std::vector<ConfigDocumentEdit>& edits, const Document& latest) const {
    auto edited = ConfigYAMLEditor().applying(edits, *latest.text, latest.decoded.root());
    if (!edited) return std::unexpected(edited.error().asRejection());
    return std::move(*edited);
}

// Decodes the edited text from scratch, so the check covers what a later load will read and not
// what the editor meant to write. Returns the document as the file has it, without the discovered
// groups.
std::expected<DecodedConfigDocument, EditRejection> ConfigMutationService::verified(
    const Config& original, const ConfigPages& operated, std::string_view edited,
    const std::vector<ConfigDocumentEdit>& edits, const DiscoveredGroups& injectedGroups) const {
    auto decoded = validator_.decodeDocument(edited);
    if (!decoded) return std::unexpected(checkFailed(decoded.error().errorDescription()));
    // Discovered groups take part only so that references to them resolve.
    std::optional<Config> withGroups;
    // The groups go into a copy. Put into decoded->config itself, they would make the comparison
    // below fail and end up in the document handed on to be installed.
    if (!injectedGroups.empty()) {
        withGroups = decoded->config;
        DiscoveryGroupInjection::inject(injectedGroups, *withGroups);
    }
    if (auto valid = validator_.validate(withGroups ? *withGroups : decoded->config); !valid) {
        return std::unexpected(checkFailed(valid.error().errorDescription()));
    }
    // A text can be valid and still say something else than was asked for. If an edit of one
    // button's label also disturbed a second button, the decks would differ here and the edit
    // would be refused unwritten.
    if (decoded->config != expectedDeck(original, operated, edits)) {
        return std::unexpected(checkFailed(differentDeckReason));
    }
    return std::move(*decoded);
}

// Works out the deck an edit should lead to without looking at the edited text, which is what
// makes it a useful check on that text.
Config ConfigMutationService::expectedDeck(const Config& original, const ConfigPages& operated,
                                           const std::vector<ConfigDocumentEdit>& edits) {
    // The operations apply one at a time, so all of them at once give the pages they give one
    // after the other; the expanders' edits follow them.
    Config expected = original;
    expected.pages = operated;
    for (const ConfigDocumentEdit& edit : edits) {
        // Client operations are skipped because their effect is already in operated; applying them
        // again would, for instance, add a new button twice.
        if (!edit.clientOperation()) expected = edit.intendedEffect(std::move(expected));
    }
    return expected;
}

// A missing outcome is turned into editingUnavailable, though the callers test isOpen() first and
// leave on their own when the change has closed.
QCoro::Task<std::expected<FileSystem::FileStatus, EditRejection>> ConfigMutationService::writeText(
    DeckFile::Change& change, DeckText before, ConfigDocumentStore::PendingWrite text) {
    // Only while the file holds what this edit read: a deck someone saved after that, even
    // while the new text takes its place, is kept, and the edit refused.
    auto writing = change.write(std::move(before), std::move(text));
    const std::optional<DeckFile::Outcome> outcome = co_await std::move(writing);
    if (!outcome) co_return std::unexpected(EditRejection::editingUnavailable());
    co_return writeOutcome(*outcome);
}

// Turns the three ways a placing can end into a file status or a refusal with its message, and
// logs the refusals. Both routes end here, so the same failure reads the same whichever way the
// edit went.
std::expected<FileSystem::FileStatus, EditRejection> ConfigMutationService::writeOutcome(
    const DeckFile::Outcome& outcome) {
    if (const auto* installed = std::get_if<DeckFile::Installed>(&outcome)) {
        if (installed->replacedOtherLinks) {
            qCWarning(lcConfigMutationService,
                      "buttons.yaml has other hard links: edits replace the file, so saves through its other names "
                      "no longer reach the deck");
        }
        return *installed->status;
    }
    if (const auto* refused = std::get_if<DeckFile::Refused>(&outcome)) {
        if (refused->why == DeckFile::Refused::Why::savedElsewhere) {
            qCCritical(lcConfigMutationService, "Edit refused: the deck changed on disk while the edit was made");
            return std::unexpected(SaveRefusals::changedWhileSaving());
        }
        qCCritical(lcConfigMutationService, "Edit refused: could not write the deck: another program is saving it");
        return std::unexpected(SaveRefusals::beingSavedElsewhere());
    }
    // std::get throws on a variant holding something else, so a further alternative of Outcome has
    // to be handled above this line.
    const FileError& error = std::get<DeckFile::Failed>(outcome).error;
    qCCritical(lcConfigMutationService, "Edit refused: could not write the deck: %s", error.describe().c_str());
    return std::unexpected(SaveRefusals::fileFailed(error));
}

// The lambda copies the id and the time and does not capture this, so it can still run after the
// request's parameters, or this service, are gone.
void ConfigMutationService::logCheckedWriteSoon(const std::string& editId, std::int64_t elapsedMs) {
    // Written once the event loop is free: the log's file and terminal cost the answer nothing.
    QTimer::singleShot(0, [editId, elapsedMs] {
        qCInfo(lcConfigMutationService, "checked write editId=%s elapsedMs=%lld", editId.c_str(),
               static_cast<long long>(elapsedMs));
    });
}

// Takes both decks by value, because the kept deck they come from is committed, and may be edited
// again, before the log is written.
void ConfigMutationService::logToleratedProblemsSoon(Config edited, Config before) {
    // There is one slot for pending problems, so what waits in it is logged now and not
    // overwritten. With edits A and B in quick succession, the call for B logs A at once and then
    // stores B.
    logPendingProblems();
    pendingProblems_ = [this, edited = std::move(edited), before = std::move(before)] {
        validator_.logToleratedProblems(edited, before);
    };
    problemLog_ = clock_.schedule(std::chrono::milliseconds(0), [this] { logPendingProblems(); });
}

// The slot is emptied before its function runs, so an entry is logged once, and a call that finds
// nothing pending does nothing.
void ConfigMutationService::logPendingProblems() {
    if (auto log = std::exchange(pendingProblems_, nullptr)) log();
}

// Lists the pages of the current deck that are new or differ from the earlier page with their id,
// in the current order. From pages A, B to A, changed B, C it gives changed B and C; a page that
// was removed does not appear.
std::vector<ConfigPage> ConfigMutationService::changedPages(const std::optional<Config>& previous,
                                                            const Config& current) {
    static const ConfigPages none;
    // No previous deck counts as one without pages, so the whole current deck is returned as
    // changed.
    const FormerPages before(previous ? previous->pages : none);
    std::vector<ConfigPage> changed;
    for (std::size_t place = 0; place < current.pages.size(); ++place) {
        const ConfigPage& page = current.pages[place];
        // A page the two decks share is unchanged without a look at its buttons.
        if (before.sharesAt(place, page)) continue;
        const ConfigPage* earlier = before.withIdOf(place, page);
        // The addresses are compared first, which spares a full page comparison when both decks
        // hold the very same page.
        if (!earlier || (earlier != &page && !(*earlier == page))) changed.push_back(page);
    }
    return changed;
}

// Keeps the standard message of a failed check and adds the cause behind it, so the user sees
// both. No target is named, as the fault concerns the deck as a whole.
EditRejection ConfigMutationService::checkFailed(std::string_view reason) {
    EditRejection rejection = EditRejection::checkFailed(std::nullopt);
    rejection.message += " Reason: ";
    rejection.message += reason;
    return rejection;
}

EditRejection ConfigMutationService::savedButNotLoaded() {
    return EditRejection{.code = EditRejection::Code::saveFailed,
                         .message =
                             "Your computer saved your changes but couldn't load the deck again, so what you see "
                             "may be out of date. Refresh to try again.",
                         .targetId = std::nullopt};
}

// A successful outcome passes through untouched; a refusal gets the deck's name. Refusals made
// deeper down leave it out, so it is added once, just before the answer goes out.
ConfigMutating::EditOutcome ConfigMutationService::namingDeck(EditOutcome outcome) const {
    if (outcome) return outcome;
    return std::unexpected(SaveRefusals::namingDeck(std::move(outcome.error()), deckName()));
}

// The cast cuts off fractions, so 1.9 ms is logged as 1.
std::int64_t ConfigMutationService::milliseconds(Clock::MonotonicTime since) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonicNow() - since).count();
}

// ---- Quick updates

std::optional<ConfigMutationRejection> ConfigMutationService::validateButtonUpdate(std::string_view buttonId,
                                                                                   const ButtonUpdate& updates) const {
    // Looks at the deck in memory without waiting for a turn, so the answer may be out of date by
    // the time the update runs; updateButtonInTurn therefore looks for the button again.
    const auto& deck = state_.configured();
    // A missing button is reported before an empty update, so an unknown id with no changes gives
    // buttonNotFound.
    if (!deck || !holdsButton(*deck, buttonId)) return ConfigMutationRejection::buttonNotFound();
    if (!updates.hasChanges()) return ConfigMutationRejection::invalidRequest();
    return std::nullopt;
}

// The id is not looked at here. An unknown group is found out by updateGroupInTurn, which answers
// with an error of its own.
std::optional<ConfigMutationRejection> ConfigMutationService::validateGroupUpdate(std::string_view,
                                                                                  const GroupUpdate& updates) {
    if (!updates.hasChanges()) return ConfigMutationRejection::invalidRequest();
    return std::nullopt;
}

// A key appears only for a value the update carries, and a missing key leaves that field of the
// button alone. An update with checked set to false and a label gives two entries, as the test is
// whether the optional is filled and not what it holds.
ConfigMutationService::Fields ConfigMutationService::fields(const ButtonUpdate& updates) {
    Fields fields;
    auto set = [&](const char* key, const auto& value, auto make) {
        if (value) fields.emplace(key, make(*value));
    };
    set("checked", updates.checked, EditFieldValue::boolean);
    set("visible", updates.visible, EditFieldValue::boolean);
    set("enabled", updates.enabled, EditFieldValue::boolean);
    set("color", updates.color, EditFieldValue::text);
    set("label", updates.label, EditFieldValue::text);
    set("icon", updates.icon, EditFieldValue::text);
    set("count", updates.count, EditFieldValue::integer);
    set("cycleIndex", updates.cycleIndex, EditFieldValue::integer);
    return fields;
}

// The common frame of button and group updates: wait for the turn, run the update within it, then
// reply while the turn is still held, before another change can start. If the change is gone
// before or after the update, the error is returned without calling reply.
template <class Updated, class Update>
QCoro::Task<Updated> ConfigMutationService::repliedInTurn(Update update, ChangeReply<Updated> reply) {
    auto turn = deckFile_.change();
    std::optional<DeckFile::Change> change = co_await std::move(turn);
    if (!change) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    auto updating = update(*change);
    Updated updated = co_await std::move(updating);
    if (!change->isOpen()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    if (reply) reply(updated);
    co_return updated;
}

QCoro::Task<ConfigMutating::ButtonUpdated> ConfigMutationService::updateButton(std::string buttonId,
                                                                               ButtonUpdate updates,
                                                                               ChangeReply<ButtonUpdated> reply) {
    // The lambda captures by reference. That holds because the id and the updates are by-value
    // parameters kept in this coroutine's frame, which lives until the awaited task has finished.
    auto updating = repliedInTurn<ButtonUpdated>(
        [&](DeckFile::Change& change) { return updateButtonInTurn(change, buttonId, updates); }, std::move(reply));
    co_return co_await std::move(updating);
}

// Writes the update to the file, waits until it lasts, and then makes the same update on the
// configured deck in memory, without loading the file again as a group update does.
QCoro::Task<ConfigMutating::ButtonUpdated> ConfigMutationService::updateButtonInTurn(DeckFile::Change& change,
                                                                                     const std::string& buttonId,
                                                                                     const ButtonUpdate& updates) {
    if (!state_.configured()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    if (!holdsButton(*state_.configured(), buttonId)) {
        co_return std::unexpected(ConfigError::parseError("Button '" + buttonId + "' not found"));
    }
    const auto operation = EditOperation::update(EditTarget{EditItemKind::button, buttonId}, fields(updates));
    auto writing = writeChecked(change, operation, state_.configuredInjectedGroups());
    auto written = co_await std::move(writing);
    if (!change.isOpen()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    if (!written) co_return std::unexpected(asConfigError(written.error(), deckFile_));
    // An empty value means that nothing was written because the file already says this. The update
    // is still applied in memory below, which may differ from the file.
    if (*written) {
        qCInfo(lcConfigMutationService, "checked write button=%s elapsedMs=%lld", buttonId.c_str(),
               static_cast<long long>(**written));
    }
    if (!co_await change.untilDurable()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    if (!state_.configured()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    // The update is made on a copy that is installed only if the button was found, so a failure
    // leaves the deck in memory as it was.
    Config configured = *state_.configured();
    auto button = configured.applyButtonUpdate(buttonId, updates);
    if (!button) co_return std::unexpected(ConfigError::parseError("Button '" + buttonId + "' not found after update"));
    state_.installConfigured(std::move(configured));
    co_return std::move(*button);
}

QCoro::Task<ConfigMutating::GroupUpdated> ConfigMutationService::updateGroup(std::string groupId, GroupUpdate updates,
                                                                             ChangeReply<GroupUpdated> reply) {
    auto updating = repliedInTurn<GroupUpdated>(
        [&](DeckFile::Change& change) { return updateGroupInTurn(change, groupId, updates); }, std::move(reply));
    co_return co_await std::move(updating);
}

// Unlike a button update, this ends by loading the file again. Only collapsed is written, so an
// update without it skips the write and goes straight to the reload.
QCoro::Task<ConfigMutating::GroupUpdated> ConfigMutationService::updateGroupInTurn(DeckFile::Change& change,
                                                                                   const std::string& groupId,
                                                                                   const GroupUpdate& updates) {
    if (!state_.configured()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    // Only groups placed directly on a page are accepted, and the check runs before anything is
    // written.
    if (!holdsTopLevelGroup(*state_.configured(), groupId)) {
        co_return std::unexpected(ConfigError::parseError("Group '" + groupId + "' not found"));
    }
    if (updates.collapsed) {
        const auto operation = EditOperation::update(EditTarget{EditItemKind::section, groupId},
                                                     {{"collapsed", EditFieldValue::boolean(*updates.collapsed)}});
        auto writing = writeChecked(change, operation, state_.configuredInjectedGroups());
        auto written = co_await std::move(writing);
        if (!change.isOpen()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
        if (!written) co_return std::unexpected(asConfigError(written.error(), deckFile_));
        if (*written) {
            qCInfo(lcConfigMutationService, "checked write group=%s elapsedMs=%lld", groupId.c_str(),
                   static_cast<long long>(**written));
        }
        // The reload below must not start earlier, or memory could show a state that the disk does
        // not yet keep.
        if (!co_await change.untilDurable()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    }
    // The live lists of the deck the reload replaces stay.
    const std::optional<Config> before = state_.configured();
    if (auto reloaded = reloader_.reloadSuppressingBroadcast(change); !reloaded) {
        co_return std::unexpected(reloaded.error());
    }
    if (state_.configured() && before) {
        Config reloaded = *state_.configured();
        // These four lists are carried over from the deck in memory. A further live list in Config
        // would need a line here too, or a group update would replace it with whatever the file
        // gives.
        reloaded.dockApps = before->dockApps;
        reloaded.browserTabs = before->browserTabs;
        reloaded.vscodeWindows = before->vscodeWindows;
        reloaded.macSpaces = before->macSpaces;
        state_.installConfigured(std::move(reloaded));
    }
    co_return {};
}

// The kept-deck route for a single quick operation. It has no rules, expanders or session backup,
// and gives nullopt to go the whole way, false for no change and true once written.
QCoro::Task<std::optional<ConfigMutationService::WrittenChecked>> ConfigMutationService::writeCheckedKept(
    DeckFile::Change& change, DeckFile::KeptCheck& current, const EditOperation& operation,
    const std::vector<ConfigDocumentEdit>& edits, const DiscoveredGroups& injectedGroups) {
    KeptDeck& deck = current.kept().deck;
    auto applied = EditOperationApplier::apply({operation}, deck.deck().pages, buttonPageGuess(deck));
    // The operation is tried on the model before the kept deck is edited, so this refusal has
    // nothing to restore.
    if (!applied) co_return std::unexpected(applied.error());
    KeptDeck::Outcome outcome = deck.edit(edits);
    if (const auto* failure = std::get_if<ConfigYAMLEditor::Failure>(&outcome)) {
        co_return std::unexpected(failure->asRejection());
    }
    if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) co_return false;
    auto* edit = std::get_if<KeptDeck::Edit>(&outcome);
    // Neither a failure nor unchanged nor an edit: the kept deck could not follow, and the file
    // has to be read whole.
    if (!edit) co_return std::nullopt;
    auto writing = verifyAndWriteKept(change, current, std::move(*edit), change.startWrite(deck.deckText()), *applied,
                                      edits, injectedGroups, std::nullopt);
    auto written = co_await std::move(writing);
    if (!change.isOpen() || !written) co_return std::nullopt;
    co_return *written;
}

// Gives the elapsed milliseconds when a text was written and an empty value when nothing needed
// writing. A change that closed on the way gives an empty value too, so callers must test isOpen()
// before reading the result.
QCoro::Task<std::expected<std::optional<std::int64_t>, EditRejection>> ConfigMutationService::writeChecked(
    DeckFile::Change& change, const EditOperation& operation, DiscoveredGroups injectedGroups) {
    const auto start = clock_.monotonicNow();
    const std::vector<ConfigDocumentEdit> edits{ConfigDocumentEdit::client(operation)};
    auto toEdit = change.keptToEdit();
    std::optional<DeckFile::KeptCheck> current = co_await std::move(toEdit);
    if (!change.isOpen()) co_return std::nullopt;
    if (current) {
        auto writing = writeCheckedKept(change, *current, operation, edits, injectedGroups);
        std::optional<WrittenChecked> done = co_await std::move(writing);
        if (!change.isOpen()) co_return std::nullopt;
        // As for an edit: told from the kept deck, it counts only where the file held its text.
        if (done) {
            auto holding = current->holds();
            const bool holds = co_await std::move(holding);
            if (!change.isOpen()) co_return std::nullopt;
            // When the file held the kept text, a refusal is passed on, a finished write gives its
            // time and an unchanged deck gives an empty value. Otherwise the answer is dropped and
            // the update starts over from the file below.
            if (holds && !*done) co_return std::unexpected(std::move(done->error()));
            if (holds) co_return **done ? std::optional(milliseconds(start)) : std::nullopt;
        }
    }

    // The same steps as the whole-file route of a batch, with the one operation and without
    // expanders, rules or backup.
    auto latest = readLatest(change);
    if (!latest) co_return std::unexpected(latest.error());
    auto applied = EditOperationApplier::apply({operation}, latest->decoded.config.pages);
    if (!applied) co_return std::unexpected(applied.error());
    auto edited = editedText(edits, *latest);
    if (!edited) co_return std::unexpected(edited.error());
    auto document = verified(latest->decoded.config, *applied, *edited, edits, injectedGroups);
    if (!document) co_return std::unexpected(document.error());
    // The file already says what was asked, as when a group that is collapsed is collapsed again,
    // so no write is started.
    if (document->config == latest->decoded.config) co_return std::nullopt;
    auto writing = writeText(change, DeckText(latest->text), change.startWrite(DeckText(std::move(*edited))));
    auto written = co_await std::move(writing);
    if (!change.isOpen()) co_return std::nullopt;
    if (!written) co_return std::unexpected(written.error());
    co_return milliseconds(start);
}

}  // namespace corvane
