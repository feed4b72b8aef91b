#pragma once

#include "core/model/BrowserTab.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvane {

// What the live-section loader needs of the browser-tab service: the open tabs.
class BrowserTabListing {
public:
    struct BrowserTabResult {
        std::vector<BrowserTab> tabs;
        // Tabs found per browser name, before any cap.
        std::map<std::string, std::int64_t> counts;

        bool operator==(const BrowserTabResult&) const = default;
    };

    virtual ~BrowserTabListing() = default;

    // Never fails: a browser that cannot be read contributes no tabs.
    virtual QCoro::Task<BrowserTabResult> getBrowserTabs() = 0;
};

}  // namespace corvane
