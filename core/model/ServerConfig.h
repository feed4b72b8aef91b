#pragma once

#include "core/codec/Record.h"

#include <cstdint>

namespace corvane {

// The deck's "server" block: where the host's phone-link server listens.
//
// "port" is required inside the block, so a present `server: {}` fails the deck. Only a
// block that is absent (missing or null) as a whole becomes `defaultValue()`; the deck root
// declares its "server" key with `codec::defaulted(..., &ServerConfig::defaultValue)`.
// No range is checked here.
struct ServerConfig {
    std::int64_t port = defaultPort;

    bool operator==(const ServerConfig&) const = default;

    // The port of a deck without a "server" block.
    static constexpr std::int64_t defaultPort = 9100;

    // The block a deck without "server" gets: port `defaultPort`.
    static ServerConfig defaultValue() { return ServerConfig{defaultPort}; }
};

template <>
struct codec::Record<ServerConfig> {
    static constexpr auto fields = codec::fields(codec::required("port", &ServerConfig::port));
};

}  // namespace corvane
