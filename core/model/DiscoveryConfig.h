#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/Record.h"
#include "core/model/ProviderConfig.h"
#include "core/yaml/Node.h"

#include <expected>
#include <optional>
#include <vector>

namespace corvane {

// The deck's top-level "discovery" block: which discovery providers run and where their
// groups go. It is not part of the deck root record (which ignores the key) and is never
// sent to phones.
struct DiscoveryConfig {
    std::vector<ProviderConfig> providers;

    bool operator==(const DiscoveryConfig&) const = default;

    // Reads the "discovery" block from the deck's root node, apart from the deck itself.
    // - the block, when present and well formed;
    // - absent, when the deck has no "discovery" key or it is null;
    // - the decoding error (its path starting at "discovery"), when the root is no mapping
    //   or the block is malformed.
    // Absent and an error both mean discovery is off for this deck; the error is only for
    // the caller's log line. The deck itself loads regardless.
    static std::expected<std::optional<DiscoveryConfig>, codec::DecodingError> decodeFromDeck(
        const yaml::Node& deckRoot);
};

template <>
struct codec::Record<DiscoveryConfig> {
    static constexpr auto fields = codec::fields(codec::required("providers", &DiscoveryConfig::providers));
};

}  // namespace corvane
