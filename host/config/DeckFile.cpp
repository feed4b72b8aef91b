#include "host/config/DeckFile.h"

#include "host/config/ConfigLogging.h"

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <utility>

namespace corvane {

DeckFile::DeckFile(std::optional<QString> documentPath, std::optional<QString> homeDirectory)
    : store_(std::move(documentPath), std::move(homeDirectory)) {
    QObject::connect(&placedWatch_, &QFutureWatcherBase::finished, [this] {
        if (writing_ && writing_->placing.placed().isFinished()) settle();
    });
}

void DeckFile::recordLoad(std::shared_ptr<const std::string> text, const FileSystem::FileStatus& status,
                          DecodedConfigDocument decoded, std::optional<DiscoveryConfig> discoveryBlock) {
    store_.recordLoaded(text);
    loaded_.recordLoad(std::move(text), status, std::move(decoded), std::move(discoveryBlock));
}

bool DeckFile::holdsKept(KeptDeckFile& kept) const {
    // Only the bytes tell: a save of the same size within the same second as the last write
    // leaves the file's status as it was on many file systems. Comparing them as they are read
    // costs a fraction of the write's flush.
    const auto held = store_.statusIfHolding(kept.deck.text());
    if (!held) return false;
    kept.status = *held;
    return true;
}

DeckFile::Writing DeckFile::write(std::shared_ptr<const std::string> before, ConfigDocumentStore::PendingWrite text) {
    waitUntilDurable();
    auto outcome = std::make_shared<std::optional<Outcome>>();
    auto settled = std::make_shared<QPromise<void>>();
    settled->start();
    writing_.emplace(Write{store_.startPlacing(std::move(before), std::move(text)), outcome, {}, std::move(settled)});
    placedWatch_.setFuture(writing_->placing.placed());
    return Writing(*this, std::move(outcome));
}

void DeckFile::settle() {
    if (!writing_) return;
    // Taken out first: the edit resumed below, and whatever it calls, finds no write under way.
    Write write = std::move(*std::exchange(writing_, std::nullopt));
    *write.outcome = outcomeOf(store_.finishPlacing(std::move(write.placing)));
    write.settled->finish();
    if (write.awaiting) write.awaiting.resume();
}

DeckFile::Outcome DeckFile::outcomeOf(std::expected<ConfigDocumentStore::PlacedWrite, FileError> placed) {
    if (!placed) {
        const int code = placed.error().code;
        if (code == ECANCELED) return Refused{Refused::Why::savedElsewhere, std::nullopt};
        if (code == EBUSY) return Refused{Refused::Why::beingSavedElsewhere, std::nullopt};
        return Failed{placed.error()};
    }
    const bool firstOtherLinks = placed->replacedHadOtherLinks && !otherLinksTold_;
    otherLinksTold_ = otherLinksTold_ || firstOtherLinks;
    durable_ = std::move(placed->durable);
    return Installed{placed->status, firstOtherLinks};
}

bool DeckFile::Writing::await_ready() {
    if (!outcome_->has_value() && deckFile_.writing_ && deckFile_.writing_->outcome == outcome_ &&
        deckFile_.writing_->placing.placed().isFinished()) {
        deckFile_.settle();
    }
    return outcome_->has_value();
}

void DeckFile::Writing::await_suspend(std::coroutine_handle<> awaiting) { deckFile_.writing_->awaiting = awaiting; }

DeckFile::Outcome DeckFile::Writing::wait() {
    if (!outcome_->has_value()) deckFile_.settle();
    return std::move(**outcome_);
}

DeckFile::Outcome DeckFile::takeOutsideSave(bool reloadAnyway, const Load& load) {
    settle();
    // What the file holds decides, never its status: a save within the second of the last one
    // can leave every time stamp as it was. The text read here is the one the load decodes: an
    // outside save is read once.
    std::optional<FileSystem::ReadFile> read;
    // The host's own writes end here: when the kept text is the baseline, the file is compared
    // with it as it is read, so that a large deck is not copied whole into memory (and left in
    // the heap) after each edit; a file that holds another text is read whole for the load.
    const KeptDeckFile* kept = loaded_.kept();
    const bool keptIsBaseline = kept && store_.baseline() && kept->deck.sharedText() == store_.baseline();
    if (!reloadAnyway && keptIsBaseline && holdsKept(read)) {
        qCDebug(lcConfigService, "handleConfigFileChange: Document matches the loaded baseline, ignoring");
        return Unchanged{};
    }
    if (!read) {
        if (auto text = store_.readWithStatus()) {
            read = std::move(*text);
        } else if (text.error().code == EBUSY) {
            // Half a save would load as the deck (and a phone edit then replace the rest): the
            // writer's close is a change of its own, which loads the whole text.
            return Refused{Refused::Why::beingSavedElsewhere, std::nullopt};
        }
    }
    if (!reloadAnyway && read && store_.isBaseline(read->text)) {
        holdsKept(read);
        qCDebug(lcConfigService, "handleConfigFileChange: Document matches the loaded baseline, ignoring");
        return Unchanged{};
    }
    if (!store_.documentExists()) {
        qCDebug(lcConfigService, "Config file doesn't exist yet, skipping reload");
        return Unchanged{};
    }
    auto loaded = load(std::move(read));
    if (!loaded) {
        if (const auto* error = std::get_if<ConfigError>(&loaded.error())) {
            return Refused{Refused::Why::doesNotLoad, *error};
        }
        return Failed{std::get<FileError>(loaded.error())};
    }
    return Installed{};
}

QCoro::Task<bool> DeckFile::untilDurable() {
    // A write placed while this waited has its own sync to wait for.
    const std::weak_ptr<const bool> alive = alive_;
    for (;;) {
        QFuture<void> next = writing_ ? writing_->settled->future() : durable_;
        if (next.isFinished()) co_return true;
        co_await next;
        if (alive.expired()) co_return false;
    }
}

void DeckFile::waitUntilDurable() {
    settle();
    durable_.waitForFinished();
}

}  // namespace corvane
