#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// An open tab of Safari or Google Chrome, shown in a page's tabs row.
struct BrowserTab {
    // The runtime id built by runtimeID() from the browser and the two indexes.
    std::string id{};
    std::string url{};
    std::string title{};
    // Base64 of the image bytes the favicon service returned.
    std::optional<std::string> faviconData{};
    // The tab's window in the browser's scripting order, from 1.
    std::int64_t windowIndex{};
    // The tab within its window, from 1.
    std::int64_t tabIndex{};
    // "Safari" or "Google Chrome" as the host fills it.
    std::string browser{};

    // The short site name: the address's host without a leading "www.", or the whole
    // address when it has no host.
    std::string displayDomain() const;
    // The host of an address parsed as a URL; absent when it does not parse or has no host.
    static std::optional<std::string> urlHost(std::string_view url);

    // "<browser in lower case>-<window>-<tab>".
    static std::string runtimeID(std::string_view browser, std::int64_t windowIndex, std::int64_t tabIndex);
    // Recognises the ids of Safari and Google Chrome tabs only.
    static bool isRuntimeID(std::string_view id);

    bool operator==(const BrowserTab&) const = default;
};

template <>
struct codec::Record<BrowserTab> {
    static constexpr auto fields = codec::fields(
        codec::required("id", &BrowserTab::id), codec::required("url", &BrowserTab::url),
        codec::required("title", &BrowserTab::title), codec::optional("faviconData", &BrowserTab::faviconData),
        codec::required("windowIndex", &BrowserTab::windowIndex), codec::required("tabIndex", &BrowserTab::tabIndex),
        codec::required("browser", &BrowserTab::browser));
};

}  // namespace corvane
