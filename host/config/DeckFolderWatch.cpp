#include "host/config/DeckFolderWatch.h"

#include "host/config/ConfigLogging.h"

#include <utility>

namespace corvane {

DeckFolderWatch::DeckFolderWatch(Clock& clock, FileEventSourceFactory fileEvents)
    : clock_(clock), fileEvents_(std::move(fileEvents)) {}

void DeckFolderWatch::start(QStringList folders, std::function<void()> onChange) {
    watcher_.reset();
    watcher_ = std::make_unique<FileWatcher>(std::move(folders), std::move(onChange), fileEvents_(), clock_);
    watcher_->start();
    qCInfo(lcConfigService, "Started file watcher for config auto-reload");
}

}  // namespace corvane
