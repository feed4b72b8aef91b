#include "host/discovery/DiscoveryCoordinator.h"

#include "host/discovery/DiscoveryIds.h"

#include <QtCore/QLoggingCategory>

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

// The entries of the pages a flush touched, as they were before it; absent for a page that
// had none.
using TouchedPages = std::map<std::string, std::optional<std::vector<ButtonItem>>>;

// Removes the provider's groups from every page, and the pages left without entries. Each
// page this may change is first remembered in `touched`, unless it is there already.
void removeProviderGroups(DiscoveredGroups& groups, const std::string& providerId, TouchedPages& touched) {
    const auto ofProvider = [&](const ButtonItem& entry) {
        const ButtonGroup* group = entry.group();
        return group != nullptr && DiscoveryIds::belongsToProvider(group->id, providerId);
    };
    for (auto page = groups.begin(); page != groups.end();) {
        std::vector<ButtonItem>& entries = page->second;
        if (!entries.empty() && std::ranges::none_of(entries, ofProvider)) {
            ++page;
            continue;
        }
        if (touched.contains(page->first)) {
            std::erase_if(entries, ofProvider);
        } else {
            // The entries kept are copied out, and the page's list as it was moves into `touched`.
            std::vector<ButtonItem> kept;
            std::ranges::copy_if(entries, std::back_inserter(kept), std::not_fn(ofProvider));
            touched.emplace(page->first, std::exchange(entries, std::move(kept)));
        }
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

// The touched pages whose entries now differ, a page on one side only included.
long changedPageCount(const TouchedPages& touched, const DiscoveredGroups& after) {
    return std::ranges::count_if(touched, [&](const auto& page) {
        const auto now = after.find(page.first);
        return now == after.end() ? page.second.has_value() : page.second != now->second;
    });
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
    const std::set<std::string> providerIds = std::exchange(pendingProviders_, {});
    if (providerIds.empty()) return;
    qCInfo(lcCoordinator, "Flushing changes for %ld provider(s): %s", static_cast<long>(providerIds.size()),
           joined(providerIds).c_str());

    // Only the pages a provider's groups leave or enter are remembered and compared: every
    // other page keeps its entries.
    TouchedPages touched;
    for (const std::string& providerId : providerIds) {
        auto entry = std::ranges::find_if(
            providerRegistry_, [&](const auto& subscribed) { return subscribed.config.resolvedId() == providerId; });
        if (entry == providerRegistry_.end()) continue;
        DiscoveredGroups fresh = service_.rediscoverProvider(entry->config);
        removeProviderGroups(currentGroups_, providerId, touched);
        rememberPages(currentGroups_, fresh, touched);
        appendGroups(currentGroups_, std::move(fresh));
    }

    const long changedPages = changedPageCount(touched, currentGroups_);
    if (changedPages == 0) {
        qCInfo(lcCoordinator, "Discovery re-scan complete — no changes detected");
        return;
    }
    qCInfo(lcCoordinator, "Discovery re-scan complete — updated %ld page(s)", changedPages);
    // The callback gets its own copy, so it may call back into the coordinator.
    if (auto callback = onDiscoveryChanged) callback(currentGroups_);
}

}  // namespace corvane
