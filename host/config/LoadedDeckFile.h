#pragma once

#include "core/model/Config.h"
#include "core/model/DiscoveryConfig.h"
#include "host/config/ConfigDocumentStore.h"
#include "host/config/DecodedConfigDocument.h"
#include "host/config/KeptDeckFile.h"
#include "host/platform/files/FileSystem.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QFuture>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// The deck file as the host last loaded or wrote it: the kept deck file the deck editor edits
// (indexed by a worker after each load), the deck decoded from the file that the configured
// deck was made from, page by page, and the discovery block that file held. A reload of the
// kept text builds the configured deck from it, configuring anew only the pages the file
// changed. Main thread only.
class LoadedDeckFile final : public QObject {
    Q_OBJECT
public:
    // A page of the file as a load configures it.
    using ConfigurePage = std::function<ConfigPage(const ConfigPage& filePage)>;

    explicit LoadedDeckFile(QObject* parent = nullptr) : QObject(parent) {}

    // The deck editor's index of a load's text, built on a worker from the load's node tree
    // while the caller decodes the deck from the same tree: a load reads the file and parses it
    // once, and the kept deck file is ready about when the deck is. Null when the index refuses
    // the deck.
    using IndexBeside = QFuture<std::shared_ptr<ConfigYAMLIndex>>;
    static IndexBeside indexBeside(std::shared_ptr<const std::string> text, yaml::DocumentPtr document);

    // A load of this text, decoded; the kept deck file follows once a worker has indexed it
    // (or `index`, built beside the decoding, is done), unless a later load came first.
    void recordLoad(std::shared_ptr<const std::string> text, const FileSystem::FileStatus& status,
                    DecodedConfigDocument decoded, std::optional<DiscoveryConfig> discoveryBlock,
                    std::optional<IndexBeside> index = std::nullopt);
    // None before the first indexing is done, or when the editor's index refuses the deck.
    KeptDeckFile* kept() { return kept_ ? &*kept_ : nullptr; }
    // The same once the indexing of the last load is done, waiting for it (blocking) when it is
    // under way: a load that follows a text from the kept one takes less time so.
    KeptDeckFile* keptOnceIndexed();
    // The same, awaiting the indexing on the event loop: an edit that would otherwise read, edit
    // and verify the whole text takes less time so.
    QCoro::Task<KeptDeckFile*> untilIndexed();
    const std::optional<DiscoveryConfig>& discoveryBlock() const { return discoveryBlock_; }

    // Whether the file holds the kept text, told by its bytes (a status cannot tell): compared
    // as they are read, and when they differ read whole into `read` for the load; a text
    // already read is compared.
    bool isCurrent(const ConfigDocumentStore& store, std::optional<FileSystem::ReadFile>& read);
    // The configured deck of the kept text, built from the one made from the last loaded file:
    // pages that file still holds are taken over shared, the others configured anew. Absent
    // before a load.
    std::optional<Config> configuredFromKept(const Config& configured, const ConfigurePage& configurePage);

private:
    // What a load leaves for the indexing: its text, node tree and deck, which nothing changes,
    // and the index when it is being built beside the decoding.
    struct Unindexed {
        std::shared_ptr<const std::string> text;
        FileSystem::FileStatus status;
        yaml::DocumentPtr document;
        Config deck;
        std::optional<IndexBeside> index;
    };
    // What follows an indexing: the first load's (the start's) gives the memory its load freed
    // back to the system; later loads leave that to the changes' rest.
    enum class AfterIndexing { nothing, returnFreeHeap };
    // Indexes the load's text on a worker, which hands the kept deck back to this thread.
    void keepLater(Unindexed load, AfterIndexing after);

    // The indexing under way, for the load it belongs to.
    struct Indexing {
        int load = 0;
        QFuture<std::shared_ptr<KeptDeck>> result;
        FileSystem::FileStatus status;
    };
    void adopt(Indexing indexing);
    // Adopts the load's kept deck file once its indexing ends, unless a later load or an edit
    // came first.
    QCoro::Task<> adoptOnceIndexed(int load, QFuture<void> indexed, AfterIndexing after);

    std::optional<KeptDeckFile> kept_;
    std::optional<Indexing> indexing_;
    std::optional<Config> fileDeck_;
    std::optional<DiscoveryConfig> discoveryBlock_;
    // Counts loads, so that a kept deck file made late belongs to the last one.
    int loads_ = 0;
};

}  // namespace corvane
