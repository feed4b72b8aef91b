#pragma once

#include "core/model/ButtonEnums.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// What a browser answered to one request: a result text, and the error message when the
// request failed.
struct BrowserScriptResult {
    // Result words of the switching requests.
    static constexpr const char* success = "SUCCESS";
    static constexpr const char* notRunning = "NOT_RUNNING";
    static constexpr const char* noWindows = "NO_WINDOWS";
    static constexpr const char* notFound = "NOT_FOUND";
    static constexpr const char* failed = "FAILED";

    // Empty when the request gave none.
    std::string text{};
    std::optional<std::string> error{};

    bool operator==(const BrowserScriptResult&) const = default;
};

// One browser application as the tab service drives it: listing its tabs and bringing one to
// the front. Windows and tabs are numbered from 1, window 1 being the browser's first.
class BrowserAutomation {
public:
    virtual ~BrowserAutomation() = default;

    // Every tab as a record "<window>|||<tab>|||<address>|||<title>~~~", window by window and
    // tab by tab, all in one text; empty when the browser is not running or has no windows.
    virtual QCoro::Task<BrowserScriptResult> listTabs() = 0;
    // Brings the tab at that position to the front: "SUCCESS", "NOT_RUNNING" or "FAILED".
    virtual QCoro::Task<BrowserScriptResult> activateTab(std::int64_t windowIndex, std::int64_t tabIndex) = 0;
    // Brings the first tab, in window order and then tab order, whose address matches the
    // normalized pattern to the front (see BrowserTabMatching): "SUCCESS", "NOT_RUNNING",
    // "NO_WINDOWS" or "NOT_FOUND".
    virtual QCoro::Task<BrowserScriptResult> activateMatchingTab(std::string pattern, URLMatchMode matchMode) = 0;
};

}  // namespace corvane
