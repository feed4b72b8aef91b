/*
 * Turns a config entry's settings into credentials, fetches library pages with them and maps the
 * named resources to items. discover() reads the first page of both collections, and fetchMore()
 * continues one of them from a cursor; each resolves the credentials afresh and makes a client for
 * that one call. The group key ties the steps together: it picks the item mapping, names the
 * cursor in the page and comes back as fetchMore()'s argument. A missing token or a failed request
 * is logged and yields no items instead of an error.
 */
#include "host/discovery/AppleProvider.h"

#include "host/discovery/ProviderText.h"
#include "host/external/SecretResolver.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

namespace corvane {

namespace {

// Errors are logged at Qt's critical level.
Q_LOGGING_CATEGORY(lcAppleProvider, "corvane.AppleProvider")

constexpr std::string_view playlistsKey = "playlists";
constexpr std::string_view albumsKey = "albums";

// Treats an unset and an empty value alike. A token setting of spaces alone passes here and is
// caught in resolveCredentials() after trimming.
bool isBlank(const std::optional<std::string>& setting) { return !setting || setting->empty(); }

std::map<std::string, std::string> metadataOf(const AppleMusicResource& resource, const std::string& storefront) {
    std::map<std::string, std::string> metadata = {
        {"id", resource.id}, {"type", resource.type}, {"provider", "apple"}, {"storefront", storefront}};
    if (resource.href) metadata["href"] = *resource.href;
    return metadata;
}

// Reads the attributes unchecked, as albumItem() does too, so the caller must first make sure they
// are set; mapResources() does.
DiscoveredItem playlistItem(const AppleMusicResource& resource, const std::string& name,
                            const std::string& storefront) {
    const auto& curator = resource.attributes->curatorName;
    DiscoveredItem item;
    // The prefix keeps a playlist and an album with the same id apart.
    item.name = "playlist-" + resource.id;
    item.groupKey = playlistsKey;
    item.displayLabel = name;
    item.description = curator;
    item.promptOverride = "Open Apple Music playlist \"" + name + "\".";
    item.icon = "music.note.list";
    item.metadata = metadataOf(resource, storefront);
    // Must follow the assignment above, which gives the item the map that is dereferenced here.
    if (curator) (*item.metadata)["curatorName"] = *curator;
    return item;
}

DiscoveredItem albumItem(const AppleMusicResource& resource, const std::string& name, const std::string& storefront) {
    const auto& artist = resource.attributes->artistName;
    DiscoveredItem item;
    item.name = "album-" + resource.id;
    item.groupKey = albumsKey;
    item.displayLabel = name;
    item.description = artist;
    // An album "Blue" by "Ann" gives: Open Apple Music album "Blue" by Ann. An absent or empty
    // artist drops the "by" part.
    item.promptOverride = "Open Apple Music album \"" + name + "\"" +
                          (artist && !artist->empty() ? " by " + *artist : std::string()) + ".";
    item.icon = "square.stack.fill";
    item.metadata = metadataOf(resource, storefront);
    if (artist) (*item.metadata)["artistName"] = *artist;
    return item;
}

// The items of a collection's resources that have a name and pass the entry's patterns.
std::vector<DiscoveredItem> mapResources(const std::vector<AppleMusicResource>& resources, std::string_view groupKey,
                                         const ProviderConfig& config, const std::string& storefront) {
    std::vector<DiscoveredItem> items;
    for (const AppleMusicResource& resource : resources) {
        // Skipping resources without attributes here is what lets the item builders dereference
        // them.
        if (!resource.attributes || isBlank(resource.attributes->name)) continue;
        const std::string& name = *resource.attributes->name;
        // Any key other than "playlists" is mapped as an album, so callers must pass one of the
        // two known keys.
        DiscoveredItem item =
            groupKey == playlistsKey ? playlistItem(resource, name, storefront) : albumItem(resource, name, storefront);
        // The patterns see the label, which is the plain name. Filtering comes after fetching, so
        // a page can hold fewer items than the limit, even none, and still have a cursor.
        if (config.shouldInclude(item.displayLabel)) items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

AppleProvider::AppleProvider(const SecretResolver& secrets, AppleMusicSettings settings)
    : secrets_(secrets), settings_(std::move(settings)) {}

AppleProvider::~AppleProvider() = default;

std::string AppleProvider::displayName() const { return "Apple Music"; }
std::string AppleProvider::defaultIcon() const { return "music.note"; }
std::string AppleProvider::defaultColor() const { return "#FA2D48"; }
std::optional<std::string> AppleProvider::defaultSortOrder() const { return std::nullopt; }

std::map<std::string, GroupDefaults> AppleProvider::groupDefaults() const {
    return {
        {std::string(playlistsKey), {"Playlists", "#FA2D48", "music.note.list", "{{name}}", std::nullopt}},
        {std::string(albumsKey), {"Albums", "#C93AE8", "square.stack.fill", "{{name}}", std::nullopt}},
    };
}

std::vector<std::string> AppleProvider::defaultGroupOrder() const {
    return {std::string(playlistsKey), std::string(albumsKey)};
}

DiscoveryPage AppleProvider::discover(const ProviderConfig& config) {
    const auto credentials = resolveCredentials(config);
    if (!credentials) return {};
    const std::string storefront = credentials->storefront;
    AppleMusicAPIClient api = client(*credentials);
    // The requests run one after the other, so with the default 20 s request timeout the two can
    // take about 40 s together. If one fails, its page is empty and the other collection is still
    // listed.
    const auto playlists = api.fetchCollection("/v1/me/library/playlists", discoveryLimit);
    const auto albums = api.fetchCollection("/v1/me/library/albums", discoveryLimit);

    DiscoveryPage page;
    page.items = mapResources(playlists.resources, playlistsKey, config, storefront);
    std::ranges::move(mapResources(albums.resources, albumsKey, config, storefront), std::back_inserter(page.items));
    // A collection without a further page gets no cursor entry, which is how the caller sees that
    // it has ended.
    if (playlists.next) page.cursors[std::string(playlistsKey)] = *playlists.next;
    if (albums.next) page.cursors[std::string(albumsKey)] = *albums.next;
    qCInfo(lcAppleProvider, "Discovered %ld Apple Music items", static_cast<long>(page.items.size()));
    return page;
}

DiscoveryPage AppleProvider::fetchMore(const ProviderConfig& config, const std::string& groupKey,
                                       const std::string& cursor, std::int64_t limit) {
    // Checked before the credentials, so an unknown group costs neither a secret lookup nor a
    // request, and can't be mapped as albums below.
    if (groupKey != playlistsKey && groupKey != albumsKey) {
        qCDebug(lcAppleProvider, "Unsupported Apple provider group for fetchMore: %s", groupKey.c_str());
        return {};
    }
    const auto credentials = resolveCredentials(config);
    if (!credentials) return {};
    // The client gets a copy of the credentials, whose storefront is still needed below. It lasts
    // only for this statement; the returned page owns its data.
    const auto next = client(*credentials).fetchNextPage(cursor, limit);

    DiscoveryPage page;
    page.items = mapResources(next.resources, groupKey, config, credentials->storefront);
    if (next.next) page.cursors[groupKey] = *next.next;
    return page;
}

std::optional<AppleMusicCredentials> AppleProvider::resolveCredentials(const ProviderConfig& config) const {
    if (isBlank(config.appleDeveloperToken)) {
        qCCritical(lcAppleProvider, "Apple provider missing appleDeveloperToken");
        return std::nullopt;
    }
    if (isBlank(config.appleMusicUserToken)) {
        qCCritical(lcAppleProvider, "Apple provider missing appleMusicUserToken");
        return std::nullopt;
    }
    // Each lookup runs only if the one before it succeeded; otherwise the earlier error is handed
    // on. A failed developer token thus passes through userToken into storefront, so the single
    // check below covers all three and the log names the first failure.
    auto developerToken = secrets_.resolve(*config.appleDeveloperToken);
    auto userToken = developerToken ? secrets_.resolve(*config.appleMusicUserToken) : developerToken;
    auto storefront = userToken ? secrets_.resolve(config.appleStorefront.value_or("us")) : userToken;
    if (!storefront) {
        qCCritical(lcAppleProvider, "Apple provider failed to resolve tokens: %s",
                   storefront.error().describe().c_str());
        return std::nullopt;
    }
    // Trimming comes after resolving, so it also covers blanks in the resolved values: a
    // storefront of " US " becomes "us", and a token of spaces alone becomes empty and is refused
    // below.
    AppleMusicCredentials credentials{
        std::string(ProviderText::trimmed(*developerToken)), std::string(ProviderText::trimmed(*userToken)),
        QString::fromStdString(std::string(ProviderText::trimmed(*storefront))).toLower().toStdString()};
    if (credentials.developerToken.empty()) {
        qCCritical(lcAppleProvider, "Apple provider resolved empty developer token");
        return std::nullopt;
    }
    if (credentials.userToken.empty()) {
        qCCritical(lcAppleProvider, "Apple provider resolved empty user token");
        return std::nullopt;
    }
    // The fallback above covers only an unset storefront; this one covers a setting that is empty
    // or blank once resolved.
    if (credentials.storefront.empty()) credentials.storefront = "us";
    return credentials;
}

// Takes the credentials by value and moves them into the new client, so the provider itself holds
// no tokens between calls.
AppleMusicAPIClient AppleProvider::client(AppleMusicCredentials credentials) const {
    return AppleMusicAPIClient(settings_.baseAddress, std::move(credentials), settings_.waitLimit,
                               settings_.requestTimeout);
}

}  // namespace corvane
