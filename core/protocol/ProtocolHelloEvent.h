#pragma once

#include "core/codec/Record.h"
#include "core/protocol/ProtocolHelloFeatures.h"

#include <string>
#include <string_view>

namespace corvane {

// The params of "event.protocol_hello", the first thing the host sends on a connection.
struct ProtocolHelloEvent {
    static constexpr std::string_view method = "event.protocol_hello";

    std::string protocolVersion{};
    bool rpcEnabled = false;
    // Whether the host takes the older flat message form.
    bool legacyEnabled = false;
    ProtocolHelloFeatures features{};

    bool operator==(const ProtocolHelloEvent&) const = default;
};

template <>
struct codec::Record<ProtocolHelloEvent> {
    static constexpr auto fields =
        codec::fields(codec::required("protocolVersion", &ProtocolHelloEvent::protocolVersion),
                      codec::required("rpcEnabled", &ProtocolHelloEvent::rpcEnabled),
                      codec::required("legacyEnabled", &ProtocolHelloEvent::legacyEnabled),
                      codec::required("features", &ProtocolHelloEvent::features));
};

}  // namespace corvane
