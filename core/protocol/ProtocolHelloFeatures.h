#pragma once

#include "core/codec/Record.h"
#include "core/protocol/MediaTransport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// The limits and options the host announces in its hello.
struct ProtocolHelloFeatures {
    // Largest inbound frame accepted, in bytes.
    std::int64_t maxMessageBytes = 0;
    // Most requests of one connection kept unanswered at once.
    std::int64_t maxInFlightRequests = 0;
    // Largest media item that travels inline as base64 text, in bytes.
    std::int64_t maxInlineMediaBytes = 0;
    // Largest media item accepted at all, in bytes.
    std::int64_t maxMediaBytes = 0;
    std::vector<MediaTransport> supportedMediaTransports{};
    std::vector<std::string> supportedMimeTypes{};
    std::string deploymentProfile{};
    std::vector<std::string> authModes{};
    std::vector<std::string> capabilityProfiles{};

    bool operator==(const ProtocolHelloFeatures&) const = default;
};

template <>
struct codec::Record<ProtocolHelloFeatures> {
    static constexpr auto fields =
        codec::fields(codec::required("maxMessageBytes", &ProtocolHelloFeatures::maxMessageBytes),
                      codec::required("maxInFlightRequests", &ProtocolHelloFeatures::maxInFlightRequests),
                      codec::required("maxInlineMediaBytes", &ProtocolHelloFeatures::maxInlineMediaBytes),
                      codec::required("maxMediaBytes", &ProtocolHelloFeatures::maxMediaBytes),
                      codec::required("supportedMediaTransports", &ProtocolHelloFeatures::supportedMediaTransports),
                      codec::required("supportedMimeTypes", &ProtocolHelloFeatures::supportedMimeTypes),
                      codec::required("deploymentProfile", &ProtocolHelloFeatures::deploymentProfile),
                      codec::required("authModes", &ProtocolHelloFeatures::authModes),
                      codec::required("capabilityProfiles", &ProtocolHelloFeatures::capabilityProfiles));
};

}  // namespace corvane
