#pragma once

#include "core/model/ConfigPage.h"
#include "core/services/ConfigDiff.h"

#include <optional>

// Applies one change of a configuration diff to a page the phone holds in memory, when the
// change lies inside a single button of that page (a page entry or a group member).
namespace corvane::ConfigPageDiffApplier {

// The page with `change` applied, or absent when the change is not inside one button of this
// page, names a button the page does not hold, or would leave something that is not exactly a
// button with the same id and the same identified list elements. Never changes `page`.
std::optional<ConfigPage> applyingSingleButtonPropertyChange(const PathChange& change, const ConfigPage& page);

}  // namespace corvane::ConfigPageDiffApplier
