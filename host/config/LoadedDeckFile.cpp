#include "host/config/LoadedDeckFile.h"

#include "core/yaml/Document.h"
#include "host/platform/process/FreeHeap.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPointer>

#include <unordered_map>
#include <utility>

namespace corvane {

LoadedDeckFile::IndexBeside LoadedDeckFile::indexBeside(std::shared_ptr<const std::string> text,
                                                        yaml::DocumentPtr document) {
    return QtConcurrent::run([text = std::move(text), document = std::move(document)]() mutable {
        auto index = ConfigYAMLIndex::build(text, document->root());
        // The main thread parsed the tree: this pool thread will not parse another one for
        // its blocks, so they leave the process with the tree, whoever lets it go last.
        document.reset();
        yaml::releaseKeptArenaBlocks();
        return index ? std::make_shared<ConfigYAMLIndex>(std::move(*index)) : nullptr;
    });
}

void LoadedDeckFile::recordLoad(std::shared_ptr<const std::string> text, const FileSystem::FileStatus& status,
                                DecodedConfigDocument decoded, std::optional<DiscoveryConfig> discoveryBlock,
                                std::optional<IndexBeside> index) {
    fileDeck_ = decoded.config;
    discoveryBlock_ = std::move(discoveryBlock);
    kept_.reset();
    const AfterIndexing after = loads_ == 0 ? AfterIndexing::returnFreeHeap : AfterIndexing::nothing;
    keepLater(
        Unindexed{std::move(text), status, std::move(decoded.document), std::move(decoded.config), std::move(index)},
        after);
}

bool LoadedDeckFile::isCurrent(const ConfigDocumentStore& store, std::optional<FileSystem::ReadFile>& read) {
    if (!kept_) return false;
    if (!read) {
        // Compared with the kept text, and read for the load only when it holds another.
        if (const auto held = store.statusIfHolding(kept_->deck.deckText())) {
            kept_->status = *held;
            return true;
        }
        auto fresh = store.readWithStatus();
        if (!fresh) return false;
        read = std::move(*fresh);
    }
    if (!(kept_->deck.deckText() == read->text)) return false;
    kept_->status = read->status;
    return true;
}

std::optional<Config> LoadedDeckFile::configuredFromKept(const Config& configured, const ConfigurePage& configurePage) {
    if (!kept_ || !fileDeck_) return std::nullopt;
    // The configured deck holds one page for each page of the deck it was made from, in order:
    // a page the file still holds is configured already.
    const Config& file = kept_->deck.deck();
    const ConfigPages& before = fileDeck_->pages;
    const ConfigPages& configuredPages = configured.pages;
    std::unordered_map<const ConfigPage*, std::size_t> configuredAt;
    for (std::size_t index = 0; index < before.size(); ++index) configuredAt.emplace(&before[index], index);

    Config working = file;
    working.pages = {};
    working.pages.reserve(file.pages.size());
    for (const ConfigPage& page : file.pages) {
        if (const auto found = configuredAt.find(&page); found != configuredAt.end()) {
            working.pages.insertShared(working.pages.end(), configuredPages, found->second);
        } else {
            working.pages.push_back(configurePage(page));
        }
    }
    fileDeck_ = file;
    return working;
}

void LoadedDeckFile::keepLater(Unindexed unindexed, AfterIndexing after) {
    // Indexing takes a while on a large deck: a worker does it.
    const int load = ++loads_;
    // The main thread parsed the tree: this pool thread will not parse another one for its
    // blocks, so they leave the process with the tree.
    const auto letTreeGo = [](yaml::DocumentPtr& document) {
        document.reset();
        yaml::releaseKeptArenaBlocks();
    };
    // With the index built beside the decoding, the worker waits for it (or runs it itself when
    // no thread has begun it yet: a pool thread waiting for a task of the pool takes it over).
    QFuture<std::shared_ptr<KeptDeck>> kept = QtConcurrent::run(
        [text = std::move(unindexed.text), document = std::move(unindexed.document), deck = std::move(unindexed.deck),
         index = std::move(unindexed.index), letTreeGo]() mutable -> std::shared_ptr<KeptDeck> {
            if (index) {
                const std::shared_ptr<ConfigYAMLIndex> built = index->result();
                letTreeGo(document);
                if (!built) return nullptr;
                return std::make_shared<KeptDeck>(KeptDeck::make(std::move(*built), std::move(deck)));
            }
            auto made = KeptDeck::make(std::move(text), document->root(), std::move(deck));
            letTreeGo(document);
            return made ? std::make_shared<KeptDeck>(std::move(*made)) : nullptr;
        });
    indexing_ = Indexing{.load = load, .result = std::move(kept), .status = unindexed.status};
    adoptOnceIndexed(load, QFuture<void>(indexing_->result), after);
}

QCoro::Task<> LoadedDeckFile::adoptOnceIndexed(int load, QFuture<void> indexed, AfterIndexing after) {
    const QPointer<LoadedDeckFile> self(this);
    co_await indexed;
    if (!self) co_return;
    // A later load keeps its own; an edit that waited for this one has taken it already.
    if (indexing_ && indexing_->load == load) adopt(*std::exchange(indexing_, std::nullopt));
    // The load's text buffers, decoding and node tree are gone, and the worker's indexing
    // temporaries too: what they took stays free in the heaps until given back.
    if (after == AfterIndexing::returnFreeHeap) returnFreeHeapToSystem();
}

KeptDeckFile* LoadedDeckFile::keptOnceIndexed() {
    if (indexing_) {
        indexing_->result.waitForFinished();
        adopt(*std::exchange(indexing_, std::nullopt));
    }
    return kept();
}

QCoro::Task<KeptDeckFile*> LoadedDeckFile::untilIndexed() {
    if (indexing_) {
        const QPointer<LoadedDeckFile> self(this);
        const int load = indexing_->load;
        QFuture<void> indexed(indexing_->result);
        co_await indexed;
        if (!self) co_return nullptr;
        if (indexing_ && indexing_->load == load) adopt(*std::exchange(indexing_, std::nullopt));
    }
    co_return kept();
}

void LoadedDeckFile::adopt(Indexing indexing) {
    // Taken by copying the pointer: taking the result itself would reset the future that a
    // coroutine awaiting the same indexing still shares.
    const std::shared_ptr<KeptDeck> kept = indexing.result.result();
    if (kept) kept_.emplace(KeptDeckFile{std::move(*kept), indexing.status});
}

}  // namespace corvane
