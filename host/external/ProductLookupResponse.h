#pragma once

#include "core/codec/DecodingError.h"
#include "core/codec/Record.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One product of the UPC lookup service's reply; only the first item's title is used.
struct ProductItem {
    std::optional<std::string> title{};
    std::optional<std::string> description{};
    std::optional<std::string> brand{};
    std::optional<std::string> category{};

    bool operator==(const ProductItem&) const = default;
};

// The UPC lookup service's reply.
struct ProductLookupResponse {
    std::string code{};
    std::optional<std::int64_t> total{};
    std::optional<std::vector<ProductItem>> items{};

    bool operator==(const ProductLookupResponse&) const = default;
};

template <>
struct codec::Record<ProductItem> {
    static constexpr auto fields = codec::fields(
        codec::optional("title", &ProductItem::title), codec::optional("description", &ProductItem::description),
        codec::optional("brand", &ProductItem::brand), codec::optional("category", &ProductItem::category));
};

template <>
struct codec::Record<ProductLookupResponse> {
    static constexpr auto fields = codec::fields(codec::required("code", &ProductLookupResponse::code),
                                                 codec::optional("total", &ProductLookupResponse::total),
                                                 codec::optional("items", &ProductLookupResponse::items));
};

// Reads the service's reply body: JSON that is not JSON fails as corrupted data.
std::expected<ProductLookupResponse, codec::DecodingError> decodeProductLookupResponse(std::string_view body);

}  // namespace corvane
