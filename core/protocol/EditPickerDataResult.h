#pragma once

#include "core/codec/Record.h"
#include "core/model/BrowserTab.h"
#include "core/model/DockApp.h"

#include <string_view>
#include <vector>

namespace corvane {

// The phone editor's request for what its pickers offer; it has no params.
struct EditPickerDataRequest {
    static constexpr std::string_view method = "client.edit_picker_data";
};

// The result of "client.edit_picker_data".
struct EditPickerDataResult {
    std::vector<DockApp> dockApps{};
    std::vector<BrowserTab> browserTabs{};

    bool operator==(const EditPickerDataResult&) const = default;
};

template <>
struct codec::Record<EditPickerDataResult> {
    static constexpr auto fields = codec::fields(codec::required("dockApps", &EditPickerDataResult::dockApps),
                                                 codec::required("browserTabs", &EditPickerDataResult::browserTabs));
};

}  // namespace corvane
