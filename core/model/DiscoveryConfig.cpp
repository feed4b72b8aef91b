#include "core/model/DiscoveryConfig.h"

#include "core/codec/Coding.h"

namespace corvane {
namespace {

// The deck seen as a record whose only key is "discovery".
struct DeckDiscoveryView {
    std::optional<DiscoveryConfig> discovery;
};

}  // namespace

template <>
struct codec::Record<DeckDiscoveryView> {
    static constexpr auto fields = codec::fields(codec::optional("discovery", &DeckDiscoveryView::discovery));
};

std::expected<std::optional<DiscoveryConfig>, codec::DecodingError> DiscoveryConfig::decodeFromDeck(
    const yaml::Node& deckRoot) {
    auto view = codec::decodeYAML<DeckDiscoveryView>(deckRoot);
    if (!view) return std::unexpected(std::move(view.error()));
    return std::move(view->discovery);
}

}  // namespace corvane
