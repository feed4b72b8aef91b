#include "host/editor/ConfigMutationService.h"

#include "core/deckedit/ConfigDeletionRules.h"
#include "core/deckedit/ConfigDocumentEdit.h"
#include "core/deckedit/ConfigItemIDRules.h"
#include "core/deckedit/ConfigVisibilityRules.h"
#include "core/deckedit/ConfigYAMLEditor.h"
#include "core/deckedit/DeckTextBuffers.h"
#include "core/editing/EditOperationApplier.h"
#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigEditPublishing.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/config/ConfigReloading.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/config/DiscoveryGroupInjection.h"
#include "host/config/EffectiveConfigComposer.h"
#include "host/config/HostConfigState.h"
#include "host/editor/EditorLogging.h"
#include "host/platform/process/FreeHeap.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ranges>
#include <unordered_map>
#include <utility>

namespace corvane {

namespace {

// Whether any page holds a button with the id, hidden buttons and group members included.
bool holdsButton(const Config& deck, std::string_view buttonId) {
    return std::ranges::any_of(
        deck.pages, [&](const ConfigPage& page) { return page.findButtonIncludingHidden(buttonId).has_value(); });
}

bool holdsTopLevelGroup(const Config& deck, std::string_view groupId) {
    for (const ConfigPage& page : deck.pages) {
        for (const ButtonItem& item : page.buttons) {
            if (const ButtonGroup* group = item.group(); group && group->id == groupId) return true;
        }
    }
    return false;
}

std::vector<std::string> dockBundleIDs(const std::optional<Config>& effective) {
    std::vector<std::string> ids;
    if (!effective || !effective->dockApps) return ids;
    for (const DockApp& app : *effective->dockApps) ids.push_back(app.bundleId);
    return ids;
}

ConfigError asConfigError(const EditRejection& rejection) { return ConfigError::editRefused(rejection); }

// Where the kept deck's index places a button, for the applier to look there first.
EditOperationApplier::ButtonPageGuess buttonPageGuess(const KeptDeck& deck) {
    return [&deck](std::string_view id) { return deck.pageOfOnlyButton(id); };
}

}  // namespace

ConfigMutationService::ConfigMutationService(DeckFile& deckFile, HostConfigState& state, ConfigReloading& reloader,
                                             const ConfigLoadValidator& validator, Clock& clock)
    : deckFile_(deckFile), state_(state), reloader_(reloader), validator_(validator), clock_(clock) {}

ConfigMutationService::~ConfigMutationService() = default;

void ConfigMutationService::configure(ConfigEditingCollaborators editing) { editing_.emplace(std::move(editing)); }

// ---- The checked write

std::expected<ApplyEditsResult, EditRejection> ConfigMutationService::applyEdits(const ApplyEditsParams& params,
                                                                                 const std::optional<QUuid>& origin) {
    return applyEdits(params, origin, {});
}

std::expected<ApplyEditsResult, EditRejection> ConfigMutationService::applyEdits(const ApplyEditsParams& params,
                                                                                 const std::optional<QUuid>& origin,
                                                                                 const ResultPreparation& prepare) {
    // An earlier edit's write first: its edit ends and its publication comes before this one.
    deckFile_.waitUntilDurable();
    auto applying = applyUntilDurable(params, origin, prepare);
    // The edit awaits its write's outcome: settled here, the edit goes on to its end at once.
    deckFile_.settle();
    auto outcome = QCoro::waitFor(applying);
    deckFile_.waitUntilDurable();
    publishPending();
    return outcome;
}

QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> ConfigMutationService::applyEditsAwaited(
    ApplyEditsParams params, std::optional<QUuid> origin, ResultPreparation prepare) {
    // The previous edit's write first: its publication comes before anything of this one.
    if (!co_await deckFile_.untilDurable()) co_return std::unexpected(EditRejection::editingUnavailable());
    auto outcome = co_await applyUntilDurable(params, origin, prepare);
    if (!co_await deckFile_.untilDurable()) co_return std::unexpected(EditRejection::editingUnavailable());
    publishPending();
    co_return outcome;
}

QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> ConfigMutationService::applyEditsAwaited(
    ApplyEditsParams params, std::optional<QUuid> origin) {
    return applyEditsAwaited(std::move(params), std::move(origin), {});
}

QCoro::Task<std::expected<ApplyEditsResult, EditRejection>> ConfigMutationService::applyUntilDurable(
    const ApplyEditsParams& params, const std::optional<QUuid>& origin, const ResultPreparation& prepare) {
    if (!editing_ || !state_.configured()) co_return std::unexpected(EditRejection::editingUnavailable());
    const auto rest = qScopeGuard([this] { returnFreeHeapAtRest(); });
    const auto start = clock_.monotonicNow();
    if (KeptDeckFile* kept = currentKeptDeck()) {
        if (auto done = co_await applyKept(params, origin, *kept, start, prepare)) co_return std::move(*done);
    }

    // Read before the write only: a reload may replace it while the write is under way.
    const Config& configured = *state_.configured();
    auto latest = readLatest();
    if (!latest) co_return std::unexpected(latest.error());
    const Config& original = latest->decoded.config;

    auto edits = documentEdits(params, original);
    if (!edits) co_return std::unexpected(edits.error());
    auto result = EditOperationApplier::apply(params.operations, original.pages);
    if (!result) co_return std::unexpected(result.error());
    if (auto refused = ruleRejection(params, configured, original, *result)) co_return std::unexpected(*refused);

    auto edited = editedText(*edits, *latest);
    if (!edited) co_return std::unexpected(edited.error());
    auto document = verified(original, *result, *edited, *edits, DiscoveryGroupInjection::injectedGroups(configured));
    if (!document) co_return std::unexpected(document.error());

    if (document->config == original) co_return unchangedResult(configured);
    if (auto saved = snapshot(params.editSessionId, *latest->text); !saved) co_return std::unexpected(saved.error());
    auto text = std::make_shared<const std::string>(std::move(*edited));
    auto written = co_await writeText(latest->text, deckFile_.startWrite(text));
    if (!written) co_return std::unexpected(written.error());
    logCheckedWriteSoon(params.editId, milliseconds(start));
    co_return reloadAndPublish(params, origin, Written{std::move(text), *written, std::move(*document)}, prepare);
}

KeptDeckFile* ConfigMutationService::currentKeptDeck() {
    KeptDeckFile* kept = reloader_.keptDeckFile();
    if (!kept || kept->deck.isLost()) return nullptr;
    return deckFile_.holdsKept(*kept) ? kept : nullptr;
}

QCoro::Task<std::optional<std::expected<ApplyEditsResult, EditRejection>>> ConfigMutationService::applyKept(
    const ApplyEditsParams& params, const std::optional<QUuid>& origin, KeptDeckFile& kept, Clock::MonotonicTime start,
    const ResultPreparation& prepare) {
    // Read before the write only: a reload may replace them while the write is under way.
    const Config& configured = *state_.configured();
    const Config& original = kept.deck.deck();
    auto edits = documentEdits(params, original);
    if (!edits) co_return std::unexpected(edits.error());

    // The edited text starts on its way to disk as soon as it is made; the index follows it,
    // and the rules and the verification run, while it is written, and only a text that passes
    // them takes the file's place.
    std::optional<ConfigDocumentStore::PendingWrite> pending;
    KeptDeck::Outcome outcome = kept.deck.edit(
        *edits, [&](const std::shared_ptr<const std::string>& text) { pending = deckFile_.startWrite(text); });
    if (!std::holds_alternative<KeptDeck::Edit>(outcome)) {
        pending.reset();
    } else if (!pending || pending->text() != kept.deck.sharedText()) {
        // The two writes share their file beside the deck: the first is gone before the next.
        pending.reset();
        pending = deckFile_.startWrite(kept.deck.sharedText());
    }
    const auto refuse = [&](EditRejection rejection) {
        if (pending) kept.deck.restore();
        return std::unexpected(std::move(rejection));
    };
    auto result = EditOperationApplier::apply(params.operations, original.pages, buttonPageGuess(kept.deck));
    if (!result) co_return refuse(result.error());
    if (auto refused = ruleRejection(params, configured, original, *result, &kept.deck)) co_return refuse(*refused);

    if (std::holds_alternative<KeptDeck::Unfollowed>(outcome)) co_return std::nullopt;
    if (const auto* failure = std::get_if<ConfigYAMLEditor::Failure>(&outcome)) {
        co_return std::unexpected(failure->asRejection());
    }
    if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) co_return unchangedResult(configured);
    auto written =
        co_await verifyAndWriteKept(kept, std::get<KeptDeck::Edit>(std::move(outcome)), std::move(*pending), *result,
                                    *edits, DiscoveryGroupInjection::injectedGroups(configured), params.editSessionId);
    if (!written) co_return std::nullopt;
    if (!*written) co_return std::unexpected(written->error());
    if (!**written) co_return unchangedResult(configured);
    logCheckedWriteSoon(params.editId, milliseconds(start));
    co_return reloadAndPublish(params, origin, std::nullopt, prepare);
}

QCoro::Task<std::optional<std::expected<bool, EditRejection>>> ConfigMutationService::verifyAndWriteKept(
    KeptDeckFile& kept, KeptDeck::Edit edit, ConfigDocumentStore::PendingWrite pending, const ConfigPages& operated,
    const std::vector<ConfigDocumentEdit>& edits, const DiscoveredGroups& injectedGroups,
    const std::optional<std::string>& editSessionId) {
    const Config& original = kept.deck.deck();
    // What the whole text's verification decides, from the pages that changed and the ids kept:
    // a deck that would not pass, or that is not the one asked for, goes the whole way, which
    // tells why.
    if (!(edit.deck == expectedDeck(original, operated, edits)) || !kept.deck.passesIdRules(edit, injectedGroups) ||
        !validator_.acceptsPort(edit.deck)) {
        kept.deck.restore();
        co_return std::nullopt;
    }
    if (edit.deck == original) {
        kept.deck.restore();
        co_return false;
    }
    // The file held the text before the edit when the edit began; the write checks it again.
    const std::shared_ptr<const std::string> before = kept.deck.textBefore();
    if (auto saved = snapshot(editSessionId, *before); !saved) {
        kept.deck.restore();
        co_return std::unexpected(saved.error());
    }
    // Nothing else reads or changes the kept deck, half edited, while the write is awaited:
    // whatever would settles the write first, and this goes on before it.
    auto written = co_await writeText(before, std::move(pending));
    if (!written) {
        kept.deck.restore();
        co_return std::unexpected(written.error());
    }
    logToleratedProblemsSoon(edit.deck, original);
    kept.deck.commit(std::move(edit));
    kept.status = *written;
    co_return true;
}

ApplyEditsResult ConfigMutationService::unchangedResult(const Config& configured) {
    const Config& current = state_.effective() ? *state_.effective() : configured;
    return ApplyEditsResult{.changed = false, .pages = {}, .manifest = shownButtonCounts_.manifestOf(current)};
}

std::expected<void, EditRejection> ConfigMutationService::snapshot(const std::optional<std::string>& editSessionId,
                                                                   std::string_view before) {
    if (!editSessionId) return {};
    auto snapshot = editing_->snapshots.snapshotIfNeeded(*editSessionId, deckFile_.store().documentPath(), before);
    if (!snapshot) {
        qCCritical(lcConfigMutationService, "Edit refused: could not save the pre-edit snapshot: %s",
                   snapshot.error().describe().c_str());
        return std::unexpected(EditRejection::saveFailed());
    }
    return {};
}

std::expected<ApplyEditsResult, EditRejection> ConfigMutationService::reloadAndPublish(
    const ApplyEditsParams& params, const std::optional<QUuid>& origin, std::optional<Written> verified,
    const ResultPreparation& prepare) {
    // The deck written is installed and the answer made while its folder is synced; it is sent
    // and published only once the write is lasting.
    std::optional<Config> previous = state_.effective();
    auto reloaded =
        verified ? reloader_.installVerified(std::move(verified->text), verified->status, std::move(verified->decoded))
                 : reloader_.installWritten();
    if (!reloaded) {
        qCCritical(lcConfigMutationService, "Edited deck saved but not reloaded: %s",
                   reloaded.error().errorDescription().c_str());
        return std::unexpected(savedButNotLoaded());
    }
    if (!state_.configured()) return std::unexpected(savedButNotLoaded());

    Config effective = EffectiveConfigComposer::afterEdit(*state_.configured(), previous);
    state_.installEffective(effective);
    ApplyEditsResult result{.changed = true,
                            .pages = changedPages(previous, effective),
                            .manifest = shownButtonCounts_.manifestOf(effective)};
    if (prepare) prepare(result);
    pendingPublications_.push_back([this, previous = std::move(previous), effective = std::move(effective), origin,
                                    operations = params.operations.size(), editId = params.editId] {
        editing_->publisher.publishEdit(previous, effective, origin);
        qCDebug(lcConfigMutationService, "Applied %zu edit operation(s) for edit %s", operations, editId.c_str());
    });
    return result;
}

std::expected<ConfigMutationService::Document, EditRejection> ConfigMutationService::readLatest() {
    // Not while another program is saving it: its first half may be a deck on its own.
    auto read = deckFile_.store().readWithStatus();
    if (!read) {
        qCCritical(lcConfigMutationService, "Edit refused: could not read the deck: %s",
                   read.error().describe().c_str());
        if (read.error().code == EBUSY) return std::unexpected(beingSavedElsewhere());
        return std::unexpected(EditRejection::saveFailed());
    }
    auto decoded = validator_.decodeDocument(read->text);
    if (!decoded) {
        return std::unexpected(checkFailed(std::string(changedOnDiskReason) + decoded.error().errorDescription()));
    }
    return Document{std::make_shared<const std::string>(std::move(read->text)), std::move(*decoded)};
}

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

std::optional<EditRejection> ConfigMutationService::ruleRejection(const ApplyEditsParams& params,
                                                                  const Config& configured, const Config& original,
                                                                  const ConfigPages& result,
                                                                  const KeptDeck* kept) const {
    const std::vector<std::string> newIDs = ConfigItemIDRules::newIDs(params.operations);
    const DiscoveredGroups injected =
        newIDs.empty() ? DiscoveredGroups{} : DiscoveryGroupInjection::injectedGroups(configured);
    const auto refused =
        kept ? ConfigItemIDRules::rejection(
                   newIDs, original, [&](const std::string& id) { return kept->ids().holds(id); }, injected,
                   dockBundleIDs(state_.effective()))
             : ConfigItemIDRules::rejection(newIDs, original, injected, dockBundleIDs(state_.effective()));
    if (refused) return refused;
    if (auto refused = ConfigDeletionRules::rejection(params.operations, original, result)) return refused;
    return ConfigVisibilityRules::rejection(params.operations, original, result);
}

std::expected<std::string, EditRejection> ConfigMutationService::editedText(
    const std::vector<ConfigDocumentEdit>& edits, const Document& latest) const {
    auto edited = ConfigYAMLEditor().applying(edits, *latest.text, latest.decoded.root());
    if (!edited) return std::unexpected(edited.error().asRejection());
    return std::move(*edited);
}

std::expected<DecodedConfigDocument, EditRejection> ConfigMutationService::verified(
    const Config& original, const ConfigPages& operated, std::string_view edited,
    const std::vector<ConfigDocumentEdit>& edits, const DiscoveredGroups& injectedGroups) const {
    auto decoded = validator_.decodeDocument(edited);
    if (!decoded) return std::unexpected(checkFailed(decoded.error().errorDescription()));
    // Discovered groups take part only so that references to them resolve.
    std::optional<Config> withGroups;
    if (!injectedGroups.empty()) {
        withGroups = decoded->config;
        DiscoveryGroupInjection::inject(injectedGroups, *withGroups);
    }
    if (auto valid = validator_.validate(withGroups ? *withGroups : decoded->config); !valid) {
        return std::unexpected(checkFailed(valid.error().errorDescription()));
    }
    if (decoded->config != expectedDeck(original, operated, edits)) {
        return std::unexpected(checkFailed(differentDeckReason));
    }
    return std::move(*decoded);
}

Config ConfigMutationService::expectedDeck(const Config& original, const ConfigPages& operated,
                                           const std::vector<ConfigDocumentEdit>& edits) {
    // The operations apply one at a time, so all of them at once give the pages they give one
    // after the other; the expanders' edits follow them.
    Config expected = original;
    expected.pages = operated;
    for (const ConfigDocumentEdit& edit : edits) {
        if (!edit.clientOperation()) expected = edit.intendedEffect(std::move(expected));
    }
    return expected;
}

QCoro::Task<std::expected<FileSystem::FileStatus, EditRejection>> ConfigMutationService::writeText(
    std::shared_ptr<const std::string> before, ConfigDocumentStore::PendingWrite text) {
    // Only while the file holds what this edit read: a deck someone saved after that, even
    // while the new text takes its place, is kept, and the edit refused.
    const DeckFile::Outcome outcome = co_await deckFile_.write(std::move(before), std::move(text));
    co_return writeOutcome(outcome);
}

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
            return std::unexpected(changedWhileSaving());
        }
        qCCritical(lcConfigMutationService, "Edit refused: could not write the deck: another program is saving it");
        return std::unexpected(beingSavedElsewhere());
    }
    const FileError& error = std::get<DeckFile::Failed>(outcome).error;
    qCCritical(lcConfigMutationService, "Edit refused: could not write the deck: %s", error.describe().c_str());
    if (error.code == ENOSPC || error.code == EDQUOT) return std::unexpected(diskFull());
    return std::unexpected(EditRejection::saveFailed());
}

void ConfigMutationService::publishPending() {
    // In the order the edits were made, whichever of them waited for its write last.
    while (!pendingPublications_.empty()) {
        std::move_only_function<void()> publish = std::move(pendingPublications_.front());
        pendingPublications_.pop_front();
        publish();
    }
}

void ConfigMutationService::logCheckedWriteSoon(const std::string& editId, std::int64_t elapsedMs) {
    // Written once the event loop is free: the log's file and terminal cost the answer nothing.
    QTimer::singleShot(0, [editId, elapsedMs] {
        qCInfo(lcConfigMutationService, "checked write editId=%s elapsedMs=%lld", editId.c_str(),
               static_cast<long long>(elapsedMs));
    });
}

void ConfigMutationService::logToleratedProblemsSoon(Config edited, Config before) {
    logPendingProblems();
    pendingProblems_ = [this, edited = std::move(edited), before = std::move(before)] {
        validator_.logToleratedProblems(edited, before);
    };
    problemLog_ = clock_.schedule(std::chrono::milliseconds(0), [this] { logPendingProblems(); });
}

void ConfigMutationService::logPendingProblems() {
    if (auto log = std::exchange(pendingProblems_, nullptr)) log();
}

std::vector<ConfigPage> ConfigMutationService::changedPages(const std::optional<Config>& previous,
                                                            const Config& current) {
    std::unordered_map<std::string, const ConfigPage*> before;
    if (previous) {
        for (const ConfigPage& page : previous->pages) before.try_emplace(page.id, &page);
    }
    std::vector<ConfigPage> changed;
    for (const ConfigPage& page : current.pages) {
        const auto found = before.find(page.id);
        // A page the two decks share is unchanged without a look at its buttons.
        if (found == before.end() || (found->second != &page && !(*found->second == page))) changed.push_back(page);
    }
    return changed;
}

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

EditRejection ConfigMutationService::changedWhileSaving() { return saveFailedBecause(changedWhileSavingReason); }

EditRejection ConfigMutationService::beingSavedElsewhere() { return saveFailedBecause(beingSavedElsewhereReason); }

EditRejection ConfigMutationService::diskFull() { return saveFailedBecause(diskFullReason); }

EditRejection ConfigMutationService::saveFailedBecause(std::string_view reason) {
    EditRejection rejection = EditRejection::saveFailed();
    rejection.message += " Reason: ";
    rejection.message += reason;
    return rejection;
}

void ConfigMutationService::returnFreeHeapAtRest() {
    // An edit that writes frees the text it replaced (or the one it was refused with) and what
    // it made to follow and check it, several MB for a large deck, which the C library keeps for
    // the process. Edits in a row reuse that memory; given back after each one, the next would
    // fault it in again page by page (a few ms for a deck of 5 MB). So it goes back once the
    // edits rest, and the host at rest holds no more than the deck it keeps: the buffer kept
    // for the next edit's text goes too.
    heapReturn_ = clock_.schedule(heapReturnRest, [] {
        DeckTextBuffers::release();
        returnFreeHeapToSystem();
    });
}

std::int64_t ConfigMutationService::milliseconds(Clock::MonotonicTime since) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonicNow() - since).count();
}

// ---- Quick updates

std::optional<ConfigMutationRejection> ConfigMutationService::validateButtonUpdate(std::string_view buttonId,
                                                                                   const ButtonUpdate& updates) const {
    const auto& deck = state_.configured();
    if (!deck || !holdsButton(*deck, buttonId)) return ConfigMutationRejection::buttonNotFound();
    if (!updates.hasChanges()) return ConfigMutationRejection::invalidRequest();
    return std::nullopt;
}

std::optional<ConfigMutationRejection> ConfigMutationService::validateGroupUpdate(std::string_view,
                                                                                  const GroupUpdate& updates) {
    if (!updates.hasChanges()) return ConfigMutationRejection::invalidRequest();
    return std::nullopt;
}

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

QCoro::Task<std::expected<ButtonConfig, ConfigError>> ConfigMutationService::updateButton(std::string buttonId,
                                                                                          ButtonUpdate updates) {
    if (!co_await deckFile_.untilDurable()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    auto updated = co_await updateButtonUntilDurable(buttonId, updates);
    if (!co_await deckFile_.untilDurable()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    co_return updated;
}

QCoro::Task<std::expected<ButtonConfig, ConfigError>> ConfigMutationService::updateButtonUntilDurable(
    const std::string& buttonId, const ButtonUpdate& updates) {
    if (!state_.configured()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    if (!holdsButton(*state_.configured(), buttonId)) {
        co_return std::unexpected(ConfigError::parseError("Button '" + buttonId + "' not found"));
    }
    const auto operation = EditOperation::update(EditTarget{EditItemKind::button, buttonId}, fields(updates));
    auto written = co_await writeChecked(operation, DiscoveryGroupInjection::injectedGroups(*state_.configured()));
    if (!written) co_return std::unexpected(asConfigError(written.error()));
    if (*written) {
        qCInfo(lcConfigMutationService, "checked write button=%s elapsedMs=%lld", buttonId.c_str(),
               static_cast<long long>(**written));
    }
    // The deck as it stands once the write is placed: a reload may have come meanwhile.
    if (!state_.configured()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    Config configured = *state_.configured();
    auto button = configured.applyButtonUpdate(buttonId, updates);
    if (!button) co_return std::unexpected(ConfigError::parseError("Button '" + buttonId + "' not found after update"));
    state_.installConfigured(std::move(configured));
    co_return std::move(*button);
}

QCoro::Task<std::expected<void, ConfigError>> ConfigMutationService::updateGroup(std::string groupId,
                                                                                 GroupUpdate updates) {
    if (!co_await deckFile_.untilDurable()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    auto updated = co_await updateGroupUntilDurable(groupId, updates);
    if (!co_await deckFile_.untilDurable()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    co_return updated;
}

QCoro::Task<std::expected<void, ConfigError>> ConfigMutationService::updateGroupUntilDurable(
    const std::string& groupId, const GroupUpdate& updates) {
    if (!state_.configured()) co_return std::unexpected(ConfigError::parseError("No config loaded"));
    const Config before = *state_.configured();
    if (!holdsTopLevelGroup(before, groupId)) {
        co_return std::unexpected(ConfigError::parseError("Group '" + groupId + "' not found"));
    }
    if (updates.collapsed) {
        const auto operation = EditOperation::update(EditTarget{EditItemKind::section, groupId},
                                                     {{"collapsed", EditFieldValue::boolean(*updates.collapsed)}});
        auto written = co_await writeChecked(operation, DiscoveryGroupInjection::injectedGroups(before));
        if (!written) co_return std::unexpected(asConfigError(written.error()));
        if (*written) {
            qCInfo(lcConfigMutationService, "checked write group=%s elapsedMs=%lld", groupId.c_str(),
                   static_cast<long long>(**written));
        }
    }
    if (auto reloaded = reloader_.reloadSuppressingBroadcast(); !reloaded) {
        co_return std::unexpected(reloaded.error());
    }
    if (state_.configured()) {
        Config reloaded = *state_.configured();
        reloaded.dockApps = before.dockApps;
        reloaded.browserTabs = before.browserTabs;
        reloaded.vscodeWindows = before.vscodeWindows;
        reloaded.macSpaces = before.macSpaces;
        state_.installConfigured(std::move(reloaded));
    }
    co_return {};
}

QCoro::Task<std::expected<std::optional<std::int64_t>, EditRejection>> ConfigMutationService::writeChecked(
    const EditOperation& operation, const DiscoveredGroups& injectedGroups) {
    const auto rest = qScopeGuard([this] { returnFreeHeapAtRest(); });
    const auto start = clock_.monotonicNow();
    const std::vector<ConfigDocumentEdit> edits{ConfigDocumentEdit::client(operation)};
    if (KeptDeckFile* kept = currentKeptDeck()) {
        auto applied = EditOperationApplier::apply({operation}, kept->deck.deck().pages, buttonPageGuess(kept->deck));
        if (!applied) co_return std::unexpected(applied.error());
        KeptDeck::Outcome outcome = kept->deck.edit(edits);
        if (const auto* failure = std::get_if<ConfigYAMLEditor::Failure>(&outcome)) {
            co_return std::unexpected(failure->asRejection());
        }
        if (std::holds_alternative<KeptDeck::Unchanged>(outcome)) co_return std::nullopt;
        if (auto* edit = std::get_if<KeptDeck::Edit>(&outcome)) {
            if (auto written =
                    co_await verifyAndWriteKept(*kept, std::move(*edit), deckFile_.startWrite(kept->deck.sharedText()),
                                                *applied, edits, injectedGroups, std::nullopt)) {
                if (!*written) co_return std::unexpected(written->error());
                if (!**written) co_return std::nullopt;
                co_return milliseconds(start);
            }
        }
    }

    auto latest = readLatest();
    if (!latest) co_return std::unexpected(latest.error());
    auto applied = EditOperationApplier::apply({operation}, latest->decoded.config.pages);
    if (!applied) co_return std::unexpected(applied.error());
    auto edited = editedText(edits, *latest);
    if (!edited) co_return std::unexpected(edited.error());
    auto document = verified(latest->decoded.config, *applied, *edited, edits, injectedGroups);
    if (!document) co_return std::unexpected(document.error());
    if (document->config == latest->decoded.config) co_return std::nullopt;
    auto written =
        co_await writeText(latest->text, deckFile_.startWrite(std::make_shared<const std::string>(std::move(*edited))));
    if (!written) co_return std::unexpected(written.error());
    co_return milliseconds(start);
}

}  // namespace corvane
