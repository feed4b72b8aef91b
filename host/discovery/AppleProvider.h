#pragma once

#include "host/discovery/AppleMusicAPIClient.h"
#include "host/discovery/ToolProvider.h"

#include <QtCore/QUrl>

#include <chrono>
#include <memory>
#include <string_view>

namespace corvane {

class SecretResolver;

// Where and how patiently the Apple Music provider asks the music API.
struct AppleMusicSettings {
    // The music API's scheme, host and port; the tokens are sent nowhere else.
    QUrl baseAddress = QUrl(QStringLiteral("https://api.music.apple.com"));
    // How long the caller waits for one request; a request it stops waiting for is logged as
    // timed out.
    std::chrono::milliseconds waitLimit{std::chrono::seconds{25}};
    // How long one request may take; one that takes longer fails.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds{20}};
};

// Lists the user's music library, playlists and albums, through the music API, each item
// with a prompt that opens it ("Open Apple Music playlist …"), paged by the API's
// continuation links. The entry's token and storefront settings may hold secret and
// environment placeholders; they are resolved at every call. The entry's include and exclude
// patterns filter labels.
//
// Each call waits for its requests on the calling thread (the provider's worker), at most
// `waitLimit` for each. It keeps no state between calls.
class AppleProvider final : public ToolProvider {
public:
    static constexpr std::string_view type = "apple";
    // Items per collection in a discovery.
    static constexpr std::int64_t discoveryLimit = 20;

    // `secrets` must outlive the provider.
    explicit AppleProvider(const SecretResolver& secrets, AppleMusicSettings settings = {});
    ~AppleProvider() override;

    std::string_view providerType() const override { return type; }
    std::string displayName() const override;
    std::string defaultIcon() const override;
    std::string defaultColor() const override;
    std::optional<std::string> defaultSortOrder() const override;
    std::map<std::string, GroupDefaults> groupDefaults() const override;
    std::vector<std::string> defaultGroupOrder() const override;

    // The first playlists and albums, with each collection's continuation link as its cursor.
    DiscoveryPage discover(const ProviderConfig& config) override;
    // The page of "playlists" or "albums" that `cursor` links to.
    DiscoveryPage fetchMore(const ProviderConfig& config, const std::string& groupKey, const std::string& cursor,
                            std::int64_t limit) override;

private:
    std::optional<AppleMusicCredentials> resolveCredentials(const ProviderConfig& config) const;
    AppleMusicAPIClient client(AppleMusicCredentials credentials) const;

    const SecretResolver& secrets_;
    AppleMusicSettings settings_;
};

}  // namespace corvane
