#pragma once

#include "core/codec/Record.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The parts of the music API's library replies that the Apple Music provider reads; other
// keys are ignored.

struct AppleMusicResourceAttributes {
    std::optional<std::string> name;
    std::optional<std::string> artistName;
    std::optional<std::string> curatorName;
};

// A playlist or album of the user's library.
struct AppleMusicResource {
    std::string id;
    std::string type;
    std::optional<std::string> href;
    std::optional<AppleMusicResourceAttributes> attributes;
};

// One page of a library collection; `next` is the path of the following page.
struct AppleMusicCollectionResponse {
    std::vector<AppleMusicResource> data;
    std::optional<std::string> next;
};

template <>
struct codec::Record<AppleMusicResourceAttributes> {
    using T = AppleMusicResourceAttributes;
    static constexpr auto fields =
        codec::fields(codec::optional("name", &T::name), codec::optional("artistName", &T::artistName),
                      codec::optional("curatorName", &T::curatorName));
};

template <>
struct codec::Record<AppleMusicResource> {
    using T = AppleMusicResource;
    static constexpr auto fields =
        codec::fields(codec::required("id", &T::id), codec::required("type", &T::type),
                      codec::optional("href", &T::href), codec::optional("attributes", &T::attributes));
};

template <>
struct codec::Record<AppleMusicCollectionResponse> {
    using T = AppleMusicCollectionResponse;
    static constexpr auto fields = codec::fields(codec::required("data", &T::data), codec::optional("next", &T::next));
};

}  // namespace corvane
