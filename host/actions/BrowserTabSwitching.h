#pragma once

#include "core/model/ButtonEnums.h"
#include "host/actions/BrowserError.h"
#include "host/actions/BrowserType.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <expected>
#include <string>

namespace corvane {

// What a press needs of the browser-tab service: bringing a tab to the front, either the tab
// at a listed position or the first whose address matches a pattern.
class BrowserTabSwitching {
public:
    virtual ~BrowserTabSwitching() = default;

    virtual QCoro::Task<std::expected<void, BrowserError>> switchToTabByIndex(std::int64_t windowIndex,
                                                                              std::int64_t tabIndex,
                                                                              BrowserType browser) = 0;
    virtual QCoro::Task<std::expected<void, BrowserError>> switchToTab(std::string urlPattern,
                                                                       URLMatchMode matchMode) = 0;
};

}  // namespace corvane
