#pragma once

#include "core/codec/Record.h"
#include "core/model/ConfigManifest.h"
#include "core/model/ConfigPage.h"

#include <memory>
#include <string>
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
    // The JSON text of the fields above, when whoever made the result wrote it ahead
    // (ApplyEditsResultText); it says what they hold, and is not compared.
    std::shared_ptr<const std::string> text{};

    bool operator==(const ApplyEditsResult& other) const {
        return changed == other.changed && pages == other.pages && manifest == other.manifest;
    }
};

template <>
struct codec::Record<ApplyEditsResult> {
    static constexpr auto fields = codec::fields(codec::required("changed", &ApplyEditsResult::changed),
                                                 codec::required("pages", &ApplyEditsResult::pages),
                                                 codec::required("manifest", &ApplyEditsResult::manifest));
};

}  // namespace corvane
