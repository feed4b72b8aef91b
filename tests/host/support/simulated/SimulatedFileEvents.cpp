/*
 * Delivers made-up file changes to the sources that watch the changed paths. The sources and the
 * controlling object share a hub, which lists running sources in start order and says whether
 * starts fail. Starting adds a source to that list, and stopping or destroying it takes it out, so
 * the raw pointers there refer to live sources.
 */
#include "tests/host/support/simulated/SimulatedFileEvents.h"

#include <algorithm>

namespace corvane {

struct SimulatedFileEvents::Hub {
    std::vector<Source*> running;
    bool startsFail = false;
};

class SimulatedFileEvents::Source final : public FileEventSource {
public:
    explicit Source(std::shared_ptr<Hub> hub) : hub_(std::move(hub)) {}
    ~Source() override { stop(); }

    bool start(const QStringList& folders, Handler handler) override {
        // Restarting first drops the old registration, so a source is listed once, and a failed
        // restart leaves it stopped.
        stop();
        if (hub_->startsFail || folders.isEmpty()) return false;
        folders_ = folders;
        handler_ = std::move(handler);
        hub_->running.push_back(this);
        return true;
    }

    void stop() override {
        std::erase(hub_->running, this);
        handler_ = nullptr;
    }

    bool watches(const QString& path) const {
        // The added slash keeps a watch on "/a/b" from matching "/a/bc", while "/a/b/c" matches.
        return std::ranges::any_of(
            folders_, [&](const QString& folder) { return path == folder || path.startsWith(folder + '/'); });
    }

    void deliver(const std::vector<FileEvent>& events) {
        if (!handler_) return;
        // Runs a copy, because the handler may stop this source, which clears the stored one.
        const Handler handler = handler_;
        handler(events);
    }

    const QStringList& folders() const { return folders_; }

private:
    std::shared_ptr<Hub> hub_;
    QStringList folders_;
    Handler handler_;
};

SimulatedFileEvents::SimulatedFileEvents() : hub_(std::make_shared<Hub>()) {}

SimulatedFileEvents::~SimulatedFileEvents() = default;

FileEventSourceFactory SimulatedFileEvents::factory() const {
    return [hub = hub_] { return std::make_unique<Source>(hub); };
}

std::size_t SimulatedFileEvents::report(const std::vector<FileEvent>& events) {
    std::vector<Source*> reached;
    for (Source* source : hub_->running) {
        if (std::ranges::any_of(events, [&](const FileEvent& event) { return source->watches(event.path); })) {
            reached.push_back(source);
        }
    }
    // A handler may stop sources; only those still running get the batch.
    for (Source* source : reached) {
        if (std::ranges::find(hub_->running, source) != hub_->running.end()) source->deliver(events);
    }
    // Counts the sources matched before delivery, including any that an earlier handler stopped.
    return reached.size();
}

std::vector<QStringList> SimulatedFileEvents::runningSources() const {
    std::vector<QStringList> folders;
    for (const Source* source : hub_->running) folders.push_back(source->folders());
    return folders;
}

void SimulatedFileEvents::setStartsFail(bool fail) { hub_->startsFail = fail; }

}  // namespace corvane
