#include "host/discovery/DiscoveryCoordinator.h"

#include "host/discovery/DiscoveryIds.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

Q_LOGGING_CATEGORY(lcCoordinator, "corvane.DiscoveryCoordinator")

// The entries of the pages a flush touched, as they were before it (sharing them); absent for
// a page that had none.
using TouchedPages = std::map<std::string, std::optional<DiscoveredEntries>>;

// Removes the provider's groups from every page, and the pages left without entries. Each
// page this may change is first remembered in `touched`, unless it is there already.
void removeProviderGroups(DiscoveredGroups& groups, const std::string& providerId, TouchedPages& touched) {
    const auto ofProvider = [&](const ButtonItem& entry) {
        const ButtonGroup* group = entry.group();
        return group != nullptr && DiscoveryIds::belongsToProvider(group->id, providerId);
    };
    for (auto page = groups.begin(); page != groups.end();) {
        DiscoveredEntries& entries = page->second;
        if (!entries.empty() && std::ranges::none_of(std::as_const(entries), ofProvider)) {
            ++page;
            continue;
        }
        touched.try_emplace(page->first, entries);
        erase_if(entries, ofProvider);
        page = entries.empty() ? groups.erase(page) : std::next(page);
    }
}

// Remembers in `touched` the pages that appending `fresh` changes, unless they are there already.
void rememberPages(const DiscoveredGroups& groups, const DiscoveredGroups& fresh, TouchedPages& touched) {
    for (const auto& [pageId, entries] : fresh) {
        if (touched.contains(pageId)) continue;
        const auto current = groups.find(pageId);
        touched.emplace(pageId, current == groups.end() ? std::nullopt : std::optional(current->second));
    }
}

// The number of touched pages whose entries now differ, a page on one side only included. A
// page found equal gets its earlier entries back, so that it stays shared with those handed out
// before and is not compared again by the callback's receiver.
long restoreUnchangedPages(TouchedPages& touched, DiscoveredGroups& after) {
    long changed = 0;
    for (auto& [pageId, before] : touched) {
        const auto now = after.find(pageId);
        if (now == after.end()) {
            changed += before.has_value();
        } else if (!before || *before != now->second) {
            ++changed;
        } else {
            now->second = std::move(*before);
        }
    }
    return changed;
}

std::string joined(const std::set<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) {
        if (!text.empty()) text += ", ";
        text += id;
    }
    return text;
}

}  // namespace

DiscoveryCoordinator::DiscoveryCoordinator(DiscoveryService& service, Clock& clock, QObject* parent)
    : QObject(parent), service_(service), clock_(clock) {}

DiscoveryCoordinator::~DiscoveryCoordinator() { unsubscribeAll(); }

void DiscoveryCoordinator::initialize(DiscoveredGroups currentGroups) {
    ++generation_;
    currentGroups_ = std::move(currentGroups);
    qCInfo(lcCoordinator, "Initialized with %ld page(s) of discovery groups", static_cast<long>(currentGroups_.size()));
}

void DiscoveryCoordinator::subscribe(std::vector<DiscoveryService::PushProviderEntry> providers) {
    unsubscribeAll();
    providerRegistry_ = std::move(providers);
    if (providerRegistry_.empty()) {
        qCInfo(lcCoordinator, "No push-capable providers to subscribe to");
        return;
    }
    for (const auto& [provider, config] : providerRegistry_) {
        const std::string& providerId = config.resolvedId();
        // Heard before it starts, so a signal sent while starting is not lost.
        listen(providerId, provider.get());
        provider->startMonitoring(config);
        qCInfo(lcCoordinator, "Subscribed to push provider: %s", providerId.c_str());
    }
}

void DiscoveryCoordinator::unsubscribeAll() {
    ++generation_;
    for (auto& [provider, connection] : listeners_) disconnect(connection);
    listeners_.clear();
    listenedIds_.clear();
    debounceTask_.reset();
    pendingProviders_.clear();
    // Taken out first, so the registry is already empty should a provider call back in.
    const auto stopped = std::exchange(providerRegistry_, {});
    for (const auto& entry : stopped) entry.provider->stopMonitoring();
}

void DiscoveryCoordinator::listen(const std::string& providerId, PushToolProvider* provider) {
    PushToolProvider*& heard = listenedIds_[providerId];
    PushToolProvider* replaced = std::exchange(heard, provider);
    if (!listeners_.contains(provider)) {
        listeners_[provider] =
            connect(provider, &PushToolProvider::changed, this, [this, provider] { providerSignalled(provider); });
    }
    if (replaced == nullptr || replaced == provider) return;
    const bool stillHeard =
        std::ranges::any_of(listenedIds_, [&](const auto& listened) { return listened.second == replaced; });
    if (!stillHeard) {
        disconnect(listeners_[replaced]);
        listeners_.erase(replaced);
    }
}

void DiscoveryCoordinator::providerSignalled(PushToolProvider* provider) {
    // A signal queued from another thread may arrive after its listener was removed.
    if (!listeners_.contains(provider)) return;
    std::vector<std::string> providerIds;
    for (const auto& [providerId, heard] : listenedIds_) {
        if (heard == provider) providerIds.push_back(providerId);
    }
    for (const std::string& providerId : providerIds) handleProviderChanged(providerId);
}

void DiscoveryCoordinator::handleProviderChanged(const std::string& providerId) {
    qCInfo(lcCoordinator, "Provider %s signaled change", providerId.c_str());
    pendingProviders_.insert(providerId);
    debounceTask_ = clock_.schedule(debounceInterval, [this] { flushPendingChanges(); });
}

void DiscoveryCoordinator::flushPendingChanges() {
    // One re-scan at a time: changes that fall due while one runs wait for it to end.
    if (flushing_) {
        flushAgain_ = true;
        return;
    }
    flush();
}

QCoro::Task<> DiscoveryCoordinator::flush() {
    QPointer<DiscoveryCoordinator> self(this);
    flushing_ = true;
    do {
        flushAgain_ = false;
        auto rescan = rescanPending();
        co_await std::move(rescan);
        if (!self) co_return;
    } while (flushAgain_);
    flushing_ = false;
}

QCoro::Task<> DiscoveryCoordinator::rescanPending() {
    const std::set<std::string> providerIds = std::exchange(pendingProviders_, {});
    if (providerIds.empty()) co_return;
    qCInfo(lcCoordinator, "Flushing changes for %ld provider(s): %s", static_cast<long>(providerIds.size()),
           joined(providerIds).c_str());

    // The providers run off the main thread; their groups are put in only once all have
    // answered, and only when no subscription or initialisation replaced what they were for.
    // Every entry is asked at once: a provider works through its entries' calls in turn while
    // the groups of those that have answered are built here.
    const std::uint64_t generation = generation_;
    QPointer<DiscoveryCoordinator> self(this);
    std::vector<std::string> asked;
    std::vector<ProviderConfig> entries;
    for (const std::string& providerId : providerIds) {
        auto entry = std::ranges::find_if(
            providerRegistry_, [&](const auto& subscribed) { return subscribed.config.resolvedId() == providerId; });
        if (entry == providerRegistry_.end()) continue;
        asked.push_back(providerId);
        entries.push_back(entry->config);
    }
    auto rediscoveries = service_.rediscoverProviders(std::move(entries));
    std::vector<std::pair<std::string, DiscoveredGroups>> found;
    for (std::size_t index = 0; index < asked.size(); ++index) {
        const std::string& providerId = asked[index];
        std::optional<DiscoveredGroups> fresh = co_await std::move(rediscoveries[index]);
        if (!self || generation != generation_) co_return;
        // A whole discovery started meanwhile: it brings this provider's groups too.
        if (!fresh) co_return;
        found.emplace_back(providerId, std::move(*fresh));
    }

    // Only the pages a provider's groups leave or enter are remembered and compared: every
    // other page keeps its entries.
    TouchedPages touched;
    for (std::size_t index = 0; index < found.size(); ++index) {
        const std::string& providerId = found[index].first;
        DiscoveredGroups& fresh = found[index].second;
        removeProviderGroups(currentGroups_, providerId, touched);
        rememberPages(currentGroups_, fresh, touched);
        appendGroups(currentGroups_, std::move(fresh));
    }

    const long changedPages = restoreUnchangedPages(touched, currentGroups_);
    if (changedPages == 0) {
        qCInfo(lcCoordinator, "Discovery re-scan complete — no changes detected");
        co_return;
    }
    qCInfo(lcCoordinator, "Discovery re-scan complete — updated %ld page(s)", changedPages);
    // The callback gets its own copy (sharing the entries), so it may call back into the coordinator.
    if (auto callback = onDiscoveryChanged) callback(currentGroups_);
}

}  // namespace corvane
