#include "host/config/DeckFolderWatch.h"

#include "host/config/ConfigDocumentStore.h"
#include "host/config/ConfigLogging.h"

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

}  // namespace

DeckFolderWatch::DeckFolderWatch(Clock& clock, FileEventSourceFactory fileEvents)
    : clock_(clock), fileEvents_(std::move(fileEvents)) {}

void DeckFolderWatch::start(QStringList folders, DocumentPaths documentPaths, std::function<void()> onChange) {
    watcher_.reset();
    watcher_ = std::make_unique<FileWatcher>(std::move(folders), std::move(onChange),
                                             std::make_unique<DeckChangesOnly>(fileEvents_(), std::move(documentPaths)),
                                             clock_);
    watcher_->start();
    qCInfo(lcConfigService, "Started file watcher for config auto-reload");
}

}  // namespace corvane
