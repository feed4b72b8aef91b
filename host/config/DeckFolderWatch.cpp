#include "host/config/DeckFolderWatch.h"

#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigLogging.h"

#include <QtCore/QFileInfo>

#include <utility>

namespace corvane {

namespace {

// Passes on, of each batch, only the changes that concern the deck.
class DeckChangesOnly final : public FileEventSource {
public:
    DeckChangesOnly(std::unique_ptr<FileEventSource> source, DeckFolderWatch::DocumentPaths documentPaths)
        : source_(std::move(source)), documentPaths_(std::move(documentPaths)) {}

    bool start(const QStringList& folders, Handler handler) override {
        return source_->start(folders, [this, handler = std::move(handler)](const std::vector<FileEvent>& events) {
            const QStringList paths = documentPaths_();
            std::vector<FileEvent> concerning;
            for (const FileEvent& event : events) {
                if (ConfigDocumentStore::concernsDocument(event.path, paths)) concerning.push_back(event);
            }
            if (!concerning.empty()) handler(concerning);
        });
    }

    void stop() override { source_->stop(); }

private:
    std::unique_ptr<FileEventSource> source_;
    DeckFolderWatch::DocumentPaths documentPaths_;
};

// The given folders, then the folder of each path on the way to the deck that they lack.
QStringList foldersOnTheWay(const QStringList& folders, const QStringList& documentPaths) {
    QStringList all = folders;
    for (const QString& path : documentPaths) {
        const QString folder = QFileInfo(path).path();
        if (!all.contains(folder)) all.push_back(folder);
    }
    return all;
}

}  // namespace

DeckFolderWatch::DeckFolderWatch(Clock& clock, FileEventSourceFactory fileEvents)
    : clock_(clock), fileEvents_(std::move(fileEvents)) {}

void DeckFolderWatch::start(QStringList folders, DocumentPaths documentPaths, std::function<void()> onChange) {
    watcher_.reset();
    // The deck's links are followed as they change: each burst resolves them again, and the
    // folders of the paths they now lead through are watched from then on.
    auto follow = [folders, documentPaths] { return foldersOnTheWay(folders, documentPaths()); };
    QStringList watched = follow();
    watcher_ = std::make_unique<FileWatcher>(std::move(watched), std::move(onChange),
                                             std::make_unique<DeckChangesOnly>(fileEvents_(), std::move(documentPaths)),
                                             clock_, std::move(follow));
    watcher_->start();
    qCInfo(lcConfigService, "Started file watcher for config auto-reload");
}

}  // namespace corvane
