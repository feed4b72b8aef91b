#include "host/config/DeckFile.h"

#include "host/config/ConfigLogging.h"
#include "host/config/ConfigSnapshotStore.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <utility>

namespace corvane {

DeckFile::DeckFile(std::optional<QString> documentPath, std::optional<QString> homeDirectory)
    : store_(std::move(documentPath), std::move(homeDirectory)) {}

DeckFile::~DeckFile() {
    // The changes still waiting hear that the file closed: their promises end unfulfilled.
    alive_.reset();
    waiting_.clear();
}

QString DeckFile::fileName() const { return QFileInfo(store_.configFileForWrites()).fileName(); }

QCoro::Task<std::optional<DeckFile::Change>> DeckFile::change() {
    if (state_ == State::idle) {
        state_ = State::changing;
        co_return Change(*this);
    }
    const std::weak_ptr<const bool> alive = alive_;
    auto turn = std::make_shared<QPromise<void>>();
    turn->start();
    waiting_.push_back(turn);
    QFuture<void> handedOn = turn->future();
    turn.reset();
    co_await handedOn;
    if (alive.expired()) co_return std::nullopt;
    co_return Change(*this);
}

void DeckFile::handOn() {
    if (waiting_.empty()) {
        state_ = State::idle;
        if (changesEnded_) changesEnded_();
        return;
    }
    // The next change resumes from the event loop, after the one done now has returned to its
    // caller: an edit's answer goes out before anything of the next change.
    std::shared_ptr<QPromise<void>> next = std::move(waiting_.front());
    waiting_.pop_front();
    next->finish();
}

QCoro::Task<bool> DeckFile::joinKeptText() {
    const KeptDeckFile* kept = loaded_.kept();
    std::optional<DeckText> text = kept ? kept->deck.textToJoin() : std::nullopt;
    if (!text) co_return true;
    const std::weak_ptr<const bool> alive = alive_;
    QFuture<DeckText::Joined> joining =
        QtConcurrent::run([text = std::move(*text)] { return DeckText::joining(text); });
    co_await QFuture<void>(joining);
    if (alive.expired()) co_return false;
    auto turn = change();
    const std::optional<Change> mine = co_await std::move(turn);
    if (!mine) co_return false;
    // An edit since has a text of its own: the copy is dropped.
    const DeckText::Joined joined = joining.result();
    KeptDeckFile* now = loaded_.kept();
    if (now && now->deck.adoptJoined(joined) && store_.baseline() && store_.baseline()->isSameAs(joined.from())) {
        store_.recordLoaded(joined.text());
    }
    co_return true;
}

DeckFile::Outcome DeckFile::outcomeOf(const ConfigDocumentStore::Placement& placed) {
    if (!placed) {
        const int code = placed.error().code;
        if (code == ECANCELED) return Refused{Refused::Why::savedElsewhere, std::nullopt};
        if (code == EBUSY) return Refused{Refused::Why::beingSavedElsewhere, std::nullopt};
        return Failed{placed.error()};
    }
    const bool firstOtherLinks = placed->replacedHadOtherLinks && !otherLinksTold_;
    otherLinksTold_ = otherLinksTold_ || firstOtherLinks;
    return Installed{placed->status, firstOtherLinks};
}

// ---- The change's turn

DeckFile::Change::Change(DeckFile& file) : file_(&file), alive_(file.alive_) {}

DeckFile::Change::Change(Change&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), alive_(std::move(other.alive_)), write_(std::move(other.write_)) {}

DeckFile::Change& DeckFile::Change::operator=(Change&& other) noexcept {
    if (this == &other) return *this;
    end();
    file_ = std::exchange(other.file_, nullptr);
    alive_ = std::move(other.alive_);
    write_ = std::move(other.write_);
    return *this;
}

DeckFile::Change::~Change() { end(); }

void DeckFile::Change::end() {
    DeckFile* file = std::exchange(file_, nullptr);
    if (file && isOpen()) file->handOn();
}

void DeckFile::Change::recordLoad(std::shared_ptr<const std::string> text, const FileSystem::FileStatus& status,
                                  DecodedConfigDocument decoded, std::optional<DiscoveryConfig> discoveryBlock,
                                  std::optional<LoadedDeckFile::IndexBeside> index) {
    file_->store_.recordLoaded(DeckText(text));
    file_->loaded_.recordLoad(std::move(text), status, std::move(decoded), std::move(discoveryBlock), std::move(index));
}

void DeckFile::Change::recordKeptLoaded() {
    if (const KeptDeckFile* kept = file_->loaded_.kept()) file_->store_.recordLoaded(kept->deck.deckText());
}

void DeckFile::Change::restoreDocument(const QString& path, std::optional<DeckText> baseline) {
    file_->store_.switchDocument(path);
    if (baseline) file_->store_.recordLoaded(std::move(*baseline));
}

QCoro::Task<std::optional<DeckFile::KeptCheck>> DeckFile::Change::keptToEdit() {
    auto indexing = file_->loaded_.untilIndexed();
    KeptDeckFile* kept = co_await std::move(indexing);
    if (!isOpen() || !kept || kept->deck.isLost()) co_return std::nullopt;
    co_return checkKept(*kept);
}

DeckFile::KeptCheck DeckFile::Change::checkKept(KeptDeckFile& kept) const {
    return KeptCheck(kept, file_->store_.checkHolding(kept.deck.deckText()), alive_);
}

QCoro::Task<bool> DeckFile::KeptCheck::holds() {
    if (!answer_) {
        QFuture<void> compared(held_);
        co_await compared;
        if (alive_.expired()) co_return false;
        const std::optional<FileSystem::FileStatus> held = held_.result();
        answer_ = held.has_value();
        if (held) kept_->status = *held;
    }
    co_return *answer_;
}

QCoro::Task<std::optional<DeckFile::Outcome>> DeckFile::Change::takeOutsideSave(bool reloadAnyway, Load load) {
    ConfigDocumentStore& store = file_->store_;
    // What the file holds decides, never its status: a save within the second of the last one
    // can leave every time stamp as it was. The text read here is the one the load decodes: an
    // outside save is read once.
    std::optional<FileSystem::ReadFile> read;
    // The host's own writes end here: when the kept text is the baseline, the file is compared
    // with it as it is read, so that a large deck is not copied whole into memory (and left in
    // the heap) after each edit; a file that holds another text is read whole for the load.
    KeptDeckFile* kept = file_->loaded_.kept();
    if (!reloadAnyway && kept && store.baseline() && kept->deck.deckText().isSameAs(*store.baseline())) {
        KeptCheck current = checkKept(*kept);
        auto holding = current.holds();
        const bool holds = co_await std::move(holding);
        if (!isOpen()) co_return std::nullopt;
        if (holds) {
            qCDebug(lcConfigService, "handleConfigFileChange: Document matches the loaded baseline, ignoring");
            co_return Unchanged{};
        }
    }
    if (auto text = store.readWithStatus()) {
        read = std::move(*text);
    } else if (text.error().code == EBUSY) {
        // Half a save would load as the deck (and a phone edit then replace the rest): the
        // writer's close is a change of its own, which loads the whole text.
        co_return Refused{Refused::Why::beingSavedElsewhere, std::nullopt};
    }
    if (!reloadAnyway && read && store.isBaseline(read->text)) {
        holdsKept(read);
        qCDebug(lcConfigService, "handleConfigFileChange: Document matches the loaded baseline, ignoring");
        co_return Unchanged{};
    }
    if (!store.documentExists()) {
        qCDebug(lcConfigService, "Config file doesn't exist yet, skipping reload");
        co_return Unchanged{};
    }
    auto loaded = load(std::move(read));
    if (!loaded) {
        if (const auto* error = std::get_if<ConfigError>(&loaded.error())) {
            co_return Refused{Refused::Why::doesNotLoad, *error};
        }
        co_return Failed{std::get<FileError>(loaded.error())};
    }
    co_return Installed{};
}

QCoro::Task<std::optional<DeckFile::Outcome>> DeckFile::Change::write(DeckText before,
                                                                      ConfigDocumentStore::PendingWrite text) {
    DeckText written = text.text();
    ConfigDocumentStore::Placing placing = file_->store_.startPlacing(before, std::move(text));
    QFuture<void> placed(placing.placed);
    co_await placed;
    if (!isOpen()) co_return std::nullopt;
    const ConfigDocumentStore::Placement placement = placing.placed.result();
    if (placement) {
        file_->store_.recordPlaced(before, std::move(written));
        write_ = Placed{std::move(placing.durable)};
    }
    co_return file_->outcomeOf(placement);
}

QCoro::Task<bool> DeckFile::Change::untilDurable() {
    if (!isOpen()) co_return false;
    const auto* placed = std::get_if<Placed>(&write_);
    if (!placed) co_return true;
    QFuture<void> durable = placed->durable;
    co_await durable;
    co_return isOpen();
}

QCoro::Task<std::expected<std::optional<QString>, FileError>> DeckFile::Change::backUp(ConfigSnapshotStore& snapshots,
                                                                                       std::string sessionId,
                                                                                       DeckText before) const {
    std::optional<ConfigSnapshotStore::Pending> backup = snapshots.pendingFor(sessionId, file_->documentPath());
    if (!backup) co_return std::nullopt;
    // Joined only when this session has no backup yet.
    QFuture<ConfigSnapshotStore::Written> writing =
        file_->store_.runBesideWrites([backup = *backup, before = std::move(before)] {
            return ConfigSnapshotStore::write(backup, *before.contiguous());
        });
    const ConfigSnapshotStore::Written written = co_await writing;
    co_return snapshots.finish(std::move(*backup), written);
}

}  // namespace corvane
