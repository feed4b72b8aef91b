#pragma once

#include "core/codec/Record.h"
#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"

#include <vector>

namespace corvane {

// The result of an accepted "client.apply_edits".
struct ApplyEditsResult {
    // False when the edit left the deck as it was.
    bool changed = false;
    // The pages the edit changed, in their new form.
    std::vector<ConfigPage> pages{};
    // The deck's manifest after the edit.
    ConfigManifest manifest{};

    bool operator==(const ApplyEditsResult&) const = default;
};

template <>
struct codec::Record<ApplyEditsResult> {
    static constexpr auto fields = codec::fields(codec::required("changed", &ApplyEditsResult::changed),
                                                 codec::required("pages", &ApplyEditsResult::pages),
                                                 codec::required("manifest", &ApplyEditsResult::manifest));
};

}  // namespace corvane
