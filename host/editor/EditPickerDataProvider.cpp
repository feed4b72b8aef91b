/*
 * Gathers the Dock's applications synchronously, then awaits the browser tabs, and returns both in
 * one result.
 */
#include "host/editor/EditPickerDataProvider.h"

#include "host/config/BrowserTabListing.h"
#include "host/config/DockAppLoading.h"

#include <algorithm>

namespace corvane {

QCoro::Task<EditPickerDataResult> EditPickerDataProvider::pickerData() {
    // Only an empty list triggers a load; one already filled is offered without a refresh.
    if (dock_.dockApps().empty()) dock_.loadDockApps();
    EditPickerDataResult result;
    // Copied before the wait below, so a Dock reload meanwhile cannot change this answer.
    std::ranges::copy_if(dock_.dockApps(), std::back_inserter(result.dockApps),
                         [](const DockApp& app) { return !app.isFolder(); });
    auto listing = browserTabs_.getBrowserTabs();
    auto tabs = co_await std::move(listing);
    result.browserTabs = std::move(tabs.tabs);
    co_return result;
}

}  // namespace corvane
