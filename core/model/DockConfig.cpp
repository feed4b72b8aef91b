/*
 * Reads the dock block's stored text as a position, falling back to top.
 */
#include "core/model/DockConfig.h"

namespace corvane {

DockPosition DockConfig::resolvedPosition() const {
    if (!position) return DockPosition::top;
    return codec::enumFromRawText<DockPosition>(*position).value_or(DockPosition::top);
}

}  // namespace corvane
