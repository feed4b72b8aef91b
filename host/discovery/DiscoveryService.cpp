/*
 * Runs providers for the configured entries, turns their pages into button groups, and answers
 * later requests from what those runs recorded. A page passes through groupsOf, which writes the
 * routing and paging rows, then remember, which copies those rows for reuse if the next page is
 * equal. Coroutines share the tables on the main thread, so after a wait each checks that the
 * service still exists, and that its work is not outdated, before touching them. Where a table can
 * change during a wait, copies are taken first.
 */
#include "host/discovery/DiscoveryService.h"

#include "host/discovery/DiscoveredButtons.h"
#include "host/discovery/DiscoveredGroupSettings.h"
#include "host/discovery/DiscoveryIds.h"
#include "host/discovery/GroupOrder.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

namespace corvane {
namespace {

// Errors are logged at Qt's critical level.
Q_LOGGING_CATEGORY(lcDiscovery, "corvane.DiscoveryService")

const char* flagText(bool flag) { return flag ? "true" : "false"; }

// Counts the buttons directly inside groups; entries that are not groups add nothing.
long buttonCount(const DiscoveredGroups& groups) {
    long count = 0;
    for (const auto& [pageId, entries] : groups) {
        for (const ButtonItem& entry : entries) {
            if (const ButtonGroup* group = entry.group()) count += static_cast<long>(group->buttons.size());
        }
    }
    return count;
}

// Only reports: the repeated entries still run. Counting in a map lists each id once and in sorted
// order, so entries b, a, b, a, a give "a, b".
void logDuplicateProviderIds(const DiscoveryConfig& config) {
    std::map<std::string, int> occurrences;
    for (const ProviderConfig& entry : config.providers) ++occurrences[entry.resolvedId()];
    std::string repeated;
    for (const auto& [id, count] : occurrences) {
        if (count < 2) continue;
        if (!repeated.empty()) repeated += ", ";
        repeated += id;
    }
    if (repeated.empty()) return;
    qCCritical(lcDiscovery,
               "Duplicate provider IDs: %s. Use the 'id' field to disambiguate multiple providers of the same type.",
               repeated.c_str());
}

// Erases the entries of the provider's groups: their ids, which begin with the provider id and
// "-", sort together, before those that begin with the provider id and ".".
template <class Value>
void eraseProviderGroups(std::map<std::string, Value>& table, const std::string& providerId) {
    // '-' and '.' are neighbours in ASCII, so this half-open range holds exactly the keys starting
    // with the id and '-'. For "git" it covers "git-status" but not "github-issues", since 'h'
    // sorts after '.'.
    table.erase(table.lower_bound(providerId + '-'), table.lower_bound(providerId + '.'));
}

// Returns a copy, so the value stays valid when the map is later changed or moved from.
template <class Value>
std::optional<Value> valueFor(const std::map<std::string, Value>& map, const std::string& key) {
    auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

// The group an entry's items of one key make.
ButtonGroup groupOf(const std::string& providerId, const std::string& key, GroupSource source) {
    // `source` is this function's own copy, so its parts can be moved out one at a time. The icon
    // and template are read by the build call and never moved into the group.
    DiscoveredGroupSettings& settings = source.settings;
    ButtonGroup group;
    group.id = DiscoveryIds::groupId(providerId, key);
    group.buttons =
        DiscoveredButtons::build(std::move(source.items), providerId, key, settings.icon, settings.promptTemplate);
    group.label = std::move(settings.label);
    group.color = std::move(settings.color);
    group.triggers = std::move(settings.triggers);
    group.triggerMatch = std::move(settings.triggerMatch);
    group.sortOrder = std::move(settings.sortOrder);
    group.collapsed = settings.collapsed;
    // Written only when true; otherwise the field keeps whatever a new ButtonGroup starts with.
    if (source.hasMore) group.hasMore = true;
    group.totalCount = source.totalCount;
    group.provider = std::move(source.providerType);
    return group;
}

// Runs the provider's action on a pool thread, with its own copies of everything it reads.
// (A plain function: GCC 12 miscompiles lambda captures initialised inside a coroutine.)
ProviderCall<ActionResult> executeOnWorker(std::shared_ptr<ToolProvider> provider, std::string actionId,
                                           std::string groupKey, std::optional<std::string> itemId,
                                           std::optional<ActionContext> context) {
    // The lambda shares ownership of the provider, so the provider outlives the action even if the
    // service and its registry are destroyed while it runs.
    return ProviderCall<ActionResult>::run(
        *QThreadPool::globalInstance(),
        [provider = std::move(provider), actionId = std::move(actionId), groupKey = std::move(groupKey),
         itemId = std::move(itemId),
         context = std::move(context)] { return provider->execute(actionId, groupKey, itemId, context); });
}

}  // namespace

DiscoveryService::DiscoveryService(std::vector<std::shared_ptr<ToolProvider>> providers) {
    for (auto& provider : providers) {
        // The type is copied to a string before the provider is moved into its worker. A second
        // provider of a known type gets no worker and is dropped.
        const std::string type(provider->providerType());
        if (!workers_.contains(type)) workers_.emplace(type, std::make_unique<ProviderWorker>(std::move(provider)));
    }
}

DiscoveryService::~DiscoveryService() {
    // The coroutines still waiting for a provider end now, finding the service gone.
    lifetime_.reset();
    // Has to follow the reset: a coroutine resumed here tests its weak pointer, and would carry on
    // as if the service were alive if the pointer had not yet expired. The members still exist at
    // this point, because they are destroyed after the destructor body.
    calls_.release();
}

// Gives null for an unregistered type. The registry is filled in the constructor alone, so the
// pointer holds as long as the service does, but no longer: after a wait, check `lifetime_` before
// using it.
ProviderWorker* DiscoveryService::worker(const std::string& type) const {
    auto found = workers_.find(type);
    return found == workers_.end() ? nullptr : found->second.get();
}

// Shared ownership lets a coroutine keep the provider across a wait, even past the end of the
// service.
std::shared_ptr<ToolProvider> DiscoveryService::provider(const std::string& type) const {
    ProviderWorker* found = worker(type);
    return found ? found->provider() : nullptr;
}

// Works in two phases: start and await every call without touching the tables, then rebuild them
// in one stretch with no suspension, so other coroutines see either the old tables or the complete
// new ones.
QCoro::Task<std::optional<DiscoveredGroups>> DiscoveryService::runDiscovery(DiscoveryConfig config) {
    // Taking a number outdates earlier runs: if run 2 starts while run 1 waits, run 1 finds 2 in
    // the counter once its pages are in and gives up.
    const std::uint64_t run = ++discoveriesStarted_;
    const std::weak_ptr<int> alive = lifetime_;
    logDuplicateProviderIds(config);
    // Every provider starts at once; two entries of one provider queue on its thread. Each
    // page comes with a copy that the entry's next discovery is compared with.
    std::vector<std::pair<const ProviderConfig*, ProviderCall<RediscoveredPage>>> started;
    for (const ProviderConfig& entry : config.providers) {
        ProviderWorker* found = worker(entry.type);
        if (!found) {
            qCDebug(lcDiscovery, "Unknown provider type: %s", entry.type.c_str());
            continue;
        }
        // `&entry` points into `config`, which lives in the coroutine's frame, so
        // `config.providers` must not change until the last use of `started`. The null page means
        // there is nothing to compare with.
        started.emplace_back(&entry, std::move(found->discoverAgain({{entry, nullptr}}).front()));
    }
    std::vector<RediscoveredPage> pages;
    for (std::size_t index = 0; index < started.size(); ++index) {
        // Awaited in start order, whichever finishes first; as the calls already run side by side,
        // the total wait is about that of the slowest provider thread.
        std::optional<RediscoveredPage> page = co_await calls_.wait(std::move(started[index].second));
        if (alive.expired()) co_return std::nullopt;
        // A call that ended without an answer becomes an empty page rather than being skipped,
        // which keeps `pages[index]` matched to `started[index]`.
        pages.push_back(page ? std::move(*page) : RediscoveredPage{});
    }
    // One check after the loop is enough, since nothing below suspends and no other run can start
    // in between.
    if (run != discoveriesStarted_) co_return std::nullopt;

    // The three tables are emptied together, so no row of an entry dropped from the deck survives.
    // `groupBuilds_` is kept, as groupsOf can reuse unchanged groups from it; ids no longer in use
    // are removed at the end.
    paginationState_.clear();
    providerRouting_.clear();
    entryDiscoveries_.clear();
    DiscoveredGroups result;
    std::set<std::string> providerIds;
    for (std::size_t index = 0; index < started.size(); ++index) {
        const ProviderConfig& entry = *started[index].first;
        RediscoveredPage& page = pages[index];
        providerIds.insert(entry.resolvedId());
        DiscoveredGroups groups =
            groupsOf(*provider(entry.type), entry, std::move(page.found).value_or(DiscoveryPage{}));
        // Must come after groupsOf, whose table rows it copies, and before appendGroups, which
        // moves the groups away.
        remember(entry, std::move(page.kept), groups);
        appendGroups(result, std::move(groups));
    }
    groupBuilds_.keepOnly(providerIds);
    qCInfo(lcDiscovery, "Discovery complete: %ld buttons across %ld page(s)", buttonCount(result),
           static_cast<long>(result.size()));
    co_return result;
}

std::vector<DiscoveryService::PushProviderEntry> DiscoveryService::pushProviders(const DiscoveryConfig& config) const {
    std::vector<PushProviderEntry> entries;
    for (const ProviderConfig& entry : config.providers) {
        // The cast yields null both for a provider without push support and for an unregistered
        // type, so either kind of entry is left out.
        if (auto push = std::dynamic_pointer_cast<PushToolProvider>(provider(entry.type))) {
            entries.push_back({std::move(push), entry});
        }
    }
    return entries;
}

QCoro::Task<std::optional<DiscoveredGroups>> DiscoveryService::rediscoverProvider(ProviderConfig config) {
    // A list of one config always gives one task, so front() is valid.
    auto rediscoveries = rediscoverProviders({std::move(config)});
    co_return co_await std::move(rediscoveries.front());
}

// Entries are sorted by worker so that each worker gets a single call, and the answers are put
// back by place. With types git, github, git, the git worker gets places 0 and 2, so its second
// call lands in `calls[2]`.
std::vector<QCoro::Task<std::optional<DiscoveredGroups>>> DiscoveryService::rediscoverProviders(
    std::vector<ProviderConfig> configs) {
    // Each provider's entries, with their places among `configs`.
    std::map<ProviderWorker*, std::pair<std::vector<EntryPage>, std::vector<std::size_t>>> byWorker;
    for (std::size_t index = 0; index < configs.size(); ++index) {
        if (ProviderWorker* found = worker(configs[index].type)) {
            auto& [entries, places] = byWorker[found];
            // Lending takes the page out of the record, so a second entry with an identical config
            // in the same list is discovered with nothing to compare.
            entries.push_back({configs[index], lendLastPage(configs[index])});
            places.push_back(index);
        }
    }
    // A slot stays empty when the entry's type is unknown; groupsRediscovered answers for it, so
    // the result still has one task per config.
    std::vector<std::optional<ProviderCall<RediscoveredPage>>> calls(configs.size());
    for (auto& [found, asked] : byWorker) {
        auto& [entries, places] = asked;
        std::vector<ProviderCall<RediscoveredPage>> made = found->discoverAgain(std::move(entries));
        for (std::size_t index = 0; index < places.size(); ++index) calls[places[index]] = std::move(made[index]);
    }
    std::vector<QCoro::Task<std::optional<DiscoveredGroups>>> rediscoveries;
    rediscoveries.reserve(configs.size());
    for (std::size_t index = 0; index < configs.size(); ++index) {
        rediscoveries.push_back(groupsRediscovered(std::move(configs[index]), std::move(calls[index])));
    }
    return rediscoveries;
}

// The answer has three forms: `found` set is a new page to build from, `found` absent with `kept`
// set means the page equals the last one, and neither set counts as an empty page.
QCoro::Task<std::optional<DiscoveredGroups>> DiscoveryService::groupsRediscovered(
    ProviderConfig config, std::optional<ProviderCall<RediscoveredPage>> call) {
    if (!call) {
        qCDebug(lcDiscovery, "Unknown provider type for re-discovery: %s", config.type.c_str());
        // Empty groups, not an absent result: absent tells the caller that the answer is outdated,
        // while here the entry simply has nothing to show.
        co_return DiscoveredGroups{};
    }
    // Read but not raised, so rediscoveries do not outdate one another; only a whole discovery
    // does.
    const std::uint64_t run = discoveriesStarted_;
    const std::weak_ptr<int> alive = lifetime_;
    const std::shared_ptr<ToolProvider> entryProvider = provider(config.type);
    std::optional<RediscoveredPage> page = co_await calls_.wait(std::move(*call));
    // The weak pointer is tested first because the counter is a member and may be read only while
    // the service exists.
    if (alive.expired() || run != discoveriesStarted_) co_return std::nullopt;
    // Rows go before new ones are written; otherwise a group that vanished from the page would
    // stay routed. With no answer from the provider, the entry therefore ends up with no groups
    // and no rows.
    forgetProviderGroups(config.resolvedId());
    if (!page) page.emplace();
    if (!page->found) {
        if (page->kept) {
            // `kept` is passed as a shared copy, so it is still there to build from when no
            // matching record is left, for example because another entry with the same provider id
            // replaced it during the wait.
            if (auto same = groupsAgain(config, page->kept)) co_return std::move(*same);
            page->found = *page->kept;
        } else {
            page->found.emplace();
        }
    }
    DiscoveredGroups groups = groupsOf(*entryProvider, config, std::move(*page->found));
    remember(config, std::move(page->kept), groups);
    co_return groups;
}

// Clears just the two request tables. `entryDiscoveries_` must stay, because groupsAgain restores
// these rows from it.
void DiscoveryService::forgetProviderGroups(const std::string& providerId) {
    eraseProviderGroups(paginationState_, providerId);
    eraseProviderGroups(providerRouting_, providerId);
}

// Buckets the items by key, walks the keys in display order, and writes a routing row for each
// group made, plus a paging row if the provider gave a cursor. Both early returns leave the tables
// without rows for this entry.
DiscoveredGroups DiscoveryService::groupsOf(const ToolProvider& provider, const ProviderConfig& config,
                                            DiscoveryPage page) {
    const std::string& providerId = config.resolvedId();
    groupBuilds_.begin(providerId);
    if (page.items.empty()) {
        qCInfo(lcDiscovery, "Provider %s discovered 0 items", providerId.c_str());
        return {};
    }
    if (!config.targetPage) {
        qCCritical(lcDiscovery, "Provider %s has no targetPage, skipping", providerId.c_str());
        return {};
    }

    std::map<std::string, std::vector<DiscoveredItem>> itemsByKey;
    // Items keep the provider's order within their key. Keys come from items alone, so a cursor or
    // total for a key without items makes no group.
    for (DiscoveredItem& item : page.items) itemsByKey[item.groupKey].push_back(std::move(item));
    std::set<std::string> availableKeys;
    for (const auto& [key, items] : itemsByKey) availableKeys.insert(key);
    // The entry's own order wins over the provider's default. The loop below accepts keys without
    // items and keys named more than once.
    const auto order = GroupOrder::expand(config.groupOrder.value_or(provider.defaultGroupOrder()), availableKeys);

    DiscoveredEntries groups;
    for (auto position = order.begin(); position != order.end(); ++position) {
        const std::string& key = *position;
        auto items = itemsByKey.find(key);
        if (items == itemsByKey.end() || items->second.empty()) continue;
        // A key the order names again keeps its items for the next time.
        const bool namedAgain = std::find(std::next(position), order.end(), key) != order.end();
        const auto cursor = valueFor(page.cursors, key);
        // With the order a, b, a, the first "a" copies its items and the second moves them; moving
        // at once would leave the second group empty and skipped.
        GroupSource source{.items = namedAgain ? items->second : std::move(items->second),
                           .settings = DiscoveredGroupSettings::resolve(provider, config, key),
                           .hasMore = cursor.has_value(),
                           .totalCount = valueFor(page.totalCounts, key),
                           .providerType = config.type};

        const std::string groupId = DiscoveryIds::groupId(providerId, key);
        providerRouting_.insert_or_assign(groupId, ProviderRoute{config.type, config});
        // No cursor means no paging row, so fetchMoreForGroup gives an absent result for a group
        // that was delivered whole. The row has to be written before `source` is moved below.
        if (cursor) {
            paginationState_.insert_or_assign(
                groupId, GroupPaginationState{config.type, config, key, cursor, source.settings.icon,
                                              source.settings.promptTemplate});
        }
        // The lambda refers to `providerId` and `key` of this pass, so it may run only during the
        // add call.
        groupBuilds_.add(groups, key, std::move(source),
                         [&](GroupSource built) { return groupOf(providerId, key, std::move(built)); });
    }
    DiscoveredGroups found;
    // Emplaced: a map made from a braced list would copy the groups.
    if (!groups.empty()) found.emplace(*config.targetPage, std::move(groups));
    return found;
}

// Moves the page out, leaving the record's page null until remember or groupsAgain sets one again.
// An edited config no longer equals the recorded one, so its page is not reused.
std::shared_ptr<const DiscoveryPage> DiscoveryService::lendLastPage(const ProviderConfig& config) {
    const auto kept = entryDiscoveries_.find(config.resolvedId());
    if (kept == entryDiscoveries_.end() || kept->second.config != config) return nullptr;
    return std::move(kept->second.page);
}

void DiscoveryService::remember(const ProviderConfig& config, std::shared_ptr<const DiscoveryPage> page,
                                const DiscoveredGroups& groups) {
    const std::string& providerId = config.resolvedId();
    // Without a page or groups there is nothing to restore later, so the older record is dropped
    // too; otherwise a later equal config could bring back outdated groups.
    if (!page || groups.empty()) {
        entryDiscoveries_.erase(providerId);
        return;
    }
    EntryDiscovery made{.config = config, .page = std::move(page), .groups = groups, .routes = {}, .paging = {}};
    // Copies the rows groupsOf has just written. They are the state at discovery, before any
    // further page moved a cursor on.
    for (const auto& [pageId, entries] : groups) {
        for (const ButtonItem& entry : entries) {
            const std::string& groupId = entry.group()->id;
            if (auto route = providerRouting_.find(groupId); route != providerRouting_.end()) {
                made.routes.emplace_back(groupId, route->second);
            }
            if (auto paging = paginationState_.find(groupId); paging != paginationState_.end()) {
                made.paging.emplace_back(groupId, paging->second);
            }
        }
    }
    entryDiscoveries_.insert_or_assign(providerId, std::move(made));
}

// Expects the caller to have cleared the provider's rows already. Paging returns to its state at
// discovery: if a cursor went from c1 to c2 through fetchMoreForGroup, it is c1 again, matching
// the first-page groups returned here.
std::optional<DiscoveredGroups> DiscoveryService::groupsAgain(const ProviderConfig& config,
                                                              std::shared_ptr<const DiscoveryPage> page) {
    const auto kept = entryDiscoveries_.find(config.resolvedId());
    if (kept == entryDiscoveries_.end() || kept->second.config != config) return std::nullopt;
    EntryDiscovery& made = kept->second;
    for (const auto& [groupId, route] : made.routes) providerRouting_.insert_or_assign(groupId, route);
    for (const auto& [groupId, paging] : made.paging) paginationState_.insert_or_assign(groupId, paging);
    made.page = std::move(page);
    // A copy is returned, so the record can serve the next unchanged page as well.
    return made.groups;
}

// Compares the whole row, not just the cursor, so a changed config, icon or template also blocks
// the write. A row erased meanwhile is not created again.
bool DiscoveryService::storePaginationState(const std::string& groupId, const GroupPaginationState& expected,
                                            GroupPaginationState state) {
    auto found = paginationState_.find(groupId);
    if (found == paginationState_.end() || found->second != expected) return false;
    found->second = std::move(state);
    return true;
}

// With a stored cursor c1, a page that brings c2 moves the row to c2 and reports more. A page
// without a cursor leaves the row in place with none, and the next request then takes the
// re-discovery branch.
QCoro::Task<std::optional<DiscoveryService::GroupItems>> DiscoveryService::fetchMoreForGroup(std::string groupId) {
    auto found = paginationState_.find(groupId);
    if (found == paginationState_.end()) {
        qCDebug(lcDiscovery, "No pagination state for group %s", groupId.c_str());
        co_return std::nullopt;
    }
    // A copy: the provider runs in between, and the entry is stored back afterwards.
    GroupPaginationState state = found->second;
    ProviderWorker* groupWorker = worker(state.providerType);
    if (!groupWorker) {
        qCCritical(lcDiscovery, "Unknown provider type in pagination state: %s", state.providerType.c_str());
        co_return std::nullopt;
    }
    const std::weak_ptr<int> alive = lifetime_;
    // What the table holds while the provider runs; anything else there by then was stored
    // by a later discovery, which keeps its entry.
    GroupPaginationState stored = state;

    if (!state.cursor) {
        // Used only to get a cursor: the items found are discarded and no groups are rebuilt.
        const std::optional<DiscoveryPage> fresh = co_await calls_.wait(groupWorker->discover(state.providerConfig));
        if (alive.expired() || !fresh) co_return std::nullopt;
        state.cursor = valueFor(fresh->cursors, state.groupKey);
        if (!state.cursor) {
            qCInfo(lcDiscovery, "Re-discover for %s: provider has no more pages", groupId.c_str());
            // The row keeps its absent cursor, so each later request asks the provider again and
            // can pick up items added since.
            co_return GroupItems{{}, false, valueFor(fresh->totalCounts, state.groupKey)};
        }
        // `stored` advances only if the write went through. If a later discovery replaced the row,
        // `stored` keeps the old value and the final write is measured against that.
        if (storePaginationState(groupId, stored, state)) stored = state;
        qCInfo(lcDiscovery, "Re-discover for %s: obtained fresh cursor %s", groupId.c_str(), state.cursor->c_str());
    }

    // The cursor is set on both paths here: it was either stored or just obtained above.
    std::optional<DiscoveryPage> page =
        co_await calls_.wait(groupWorker->fetchMore(state.providerConfig, state.groupKey, *state.cursor, nextPageSize));
    // Leaving before the store keeps the row's cursor, so the same page can be requested again
    // after a failure.
    if (alive.expired() || !page) co_return std::nullopt;
    GroupItems result;
    result.buttons = DiscoveredButtons::build(std::move(page->items), state.providerConfig.resolvedId(), state.groupKey,
                                              state.icon, state.promptTemplate);
    state.cursor = valueFor(page->cursors, state.groupKey);
    result.hasMore = state.cursor.has_value();
    result.totalCount = valueFor(page->totalCounts, state.groupKey);
    // The result is ignored on purpose: the caller gets its buttons even when a newer row blocks
    // the write.
    storePaginationState(groupId, stored, std::move(state));
    qCInfo(lcDiscovery, "fetchMore for %s: %ld buttons, hasMore=%s", groupId.c_str(),
           static_cast<long>(result.buttons.size()), flagText(result.hasMore));
    co_return result;
}

QCoro::Task<std::optional<DiscoveryService::ChildItems>> DiscoveryService::fetchChildrenForItem(
    std::string groupId, std::string buttonId, std::optional<std::string> cursor, std::int64_t limit) {
    auto found = providerRouting_.find(groupId);
    if (found == providerRouting_.end()) {
        qCDebug(lcDiscovery, "No provider routing for group %s", groupId.c_str());
        co_return std::nullopt;
    }
    // Copied because a discovery may clear the routing table during the wait, which would leave
    // `found` dangling.
    const ProviderRoute route = found->second;
    ProviderWorker* groupWorker = worker(route.type);
    if (!groupWorker) {
        qCCritical(lcDiscovery, "Unknown provider type in routing: %s", route.type.c_str());
        co_return std::nullopt;
    }

    // Only locals from here on: the service may be gone when the provider has answered.
    const std::shared_ptr<ToolProvider> groupProvider = groupWorker->provider();
    const std::string& providerId = route.config.resolvedId();
    // The group and button ids are turned back into the provider's own key and item id, the form
    // its calls take.
    const std::string groupKey = DiscoveryIds::groupKey(groupId, providerId);
    const std::string itemId = DiscoveryIds::itemId(buttonId, providerId, groupKey);
    std::optional<DiscoveryPage> page =
        co_await calls_.wait(groupWorker->fetchChildren(route.config, groupKey, itemId, std::move(cursor), limit));
    if (!page) co_return std::nullopt;

    // Children look as the provider makes them; the deck's group overrides do not apply.
    const auto defaults = valueFor(groupProvider->groupDefaults(), groupKey);
    const std::string icon = defaults ? defaults->icon : groupProvider->defaultIcon();
    const std::string promptTemplate = defaults ? defaults->promptTemplate : "{{name}}";

    ChildItems result;
    result.buttons = DiscoveredButtons::build(std::move(page->items), providerId, groupKey, icon, promptTemplate);
    // The cursor goes to the caller instead of a table, so several child lists can be paged at
    // once without affecting each other.
    result.cursor = valueFor(page->cursors, groupKey);
    result.hasMore = result.cursor.has_value();
    qCInfo(lcDiscovery, "fetchChildren for %s in %s: %ld children, hasMore=%s", buttonId.c_str(), groupId.c_str(),
           static_cast<long>(result.buttons.size()), flagText(result.hasMore));
    co_return result;
}

QCoro::Task<ActionResult> DiscoveryService::executeActionForItem(std::string groupId,
                                                                 std::optional<std::string> buttonId,
                                                                 std::string actionId,
                                                                 std::optional<ActionContext> context) {
    // The tables and the registry are read here, on the main thread; the worker gets copies,
    // since a discovery may rewrite the tables while the action runs.
    auto found = providerRouting_.find(groupId);
    if (found == providerRouting_.end()) {
        qCDebug(lcDiscovery, "No provider routing for group %s", groupId.c_str());
        co_return ActionResult{.success = false, .message = "Unknown group", .refresh = std::nullopt};
    }
    auto groupProvider = provider(found->second.type);
    if (!groupProvider) {
        qCCritical(lcDiscovery, "Unknown provider type in routing: %s", found->second.type.c_str());
        co_return ActionResult{.success = false, .message = "Unknown provider", .refresh = std::nullopt};
    }
    // Everything needed from the row is copied before the wait, after which `found` may no longer
    // be valid.
    const std::string providerId = found->second.config.resolvedId();
    std::string groupKey = DiscoveryIds::groupKey(groupId, providerId);
    std::optional<std::string> itemId;
    // Left absent when no button is given, which is how the provider learns that the action is for
    // the whole group.
    if (buttonId) itemId = DiscoveryIds::itemId(*buttonId, providerId, groupKey);

    // Actions use the shared pool, not the provider's own thread, so execute can overlap with a
    // discover or fetch of the same provider. `actionId` is copied, not moved, because the log
    // line below still needs it.
    const std::optional<ActionResult> outcome = co_await calls_.wait(executeOnWorker(
        std::move(groupProvider), actionId, std::move(groupKey), std::move(itemId), std::move(context)));

    // Back on the main thread. The service may be gone by now: only locals from here on.
    const ActionResult result =
        outcome.value_or(ActionResult{.success = false, .message = "Discovery stopped", .refresh = std::nullopt});
    qCInfo(lcDiscovery, "executeAction '%s' on %s in %s: success=%s", actionId.c_str(),
           buttonId ? buttonId->c_str() : "group", groupId.c_str(), flagText(result.success));
    co_return result;
}

}  // namespace corvane
