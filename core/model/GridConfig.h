#pragma once

#include "core/codec/Record.h"
#include "core/model/ButtonEnums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// The deck's "grid" block: the phone's button grid. The block and its "columns" are
// required; no range is checked. "buttonShape" keeps the text as written and is read
// through `resolvedButtonShape()`.
struct GridConfig {
    // Offered to code that builds a grid block; decoding never applies it.
    static constexpr std::int64_t defaultColumns = 3;

    std::int64_t columns = defaultColumns;
    // Raw text of a ButtonShape: the shape of every button that names none itself.
    std::optional<std::string> buttonShape;

    bool operator==(const GridConfig&) const = default;

    // "buttonShape" when it is exactly a shape's text; otherwise `rounded`.
    ButtonShape resolvedButtonShape() const;
};

template <>
struct codec::Record<GridConfig> {
    static constexpr auto fields = codec::fields(codec::required("columns", &GridConfig::columns),
                                                 codec::optional("buttonShape", &GridConfig::buttonShape));
};

}  // namespace corvane
