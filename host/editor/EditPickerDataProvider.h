#pragma once

#include "host/editor/EditPickerDataProviding.h"

namespace corvane {

class BrowserTabListing;
class DockAppLoading;

// Picker lists from the host's own Dock and browser-tab services: the Dock's applications
// (loaded first when nothing was loaded yet; folders are never offered) and the open tabs.
class EditPickerDataProvider final : public EditPickerDataProviding {
public:
    EditPickerDataProvider(DockAppLoading& dock, BrowserTabListing& browserTabs)
        : dock_(dock), browserTabs_(browserTabs) {}

    QCoro::Task<EditPickerDataResult> pickerData() override;

private:
    DockAppLoading& dock_;
    BrowserTabListing& browserTabs_;
};

}  // namespace corvane
