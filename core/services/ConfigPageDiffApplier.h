#pragma once

#include "core/codec/JSONValue.h"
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

// `tree` (a deck's canonical tree, or any part of it the change's path starts from) with
// `change` applied, as a phone applies the changes that are not inside one button: an array
// element is selected by its id, else by its index; an add whose value carries the id it is
// addressed by is appended, other adds are inserted at their index ("-" appends); a replace of
// an element selected by id keeps that id. Absent when the path leads nowhere or the change
// cannot be made. Never changes `tree`.
std::optional<JSONValue> applyingChange(const PathChange& change, const JSONValue& tree);

}  // namespace corvane::ConfigPageDiffApplier
