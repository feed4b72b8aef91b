/*
 * Forwards both id functions to RuntimeChromeIDs, so building and recognising ids stay together
 * there.
 */
#include "core/model/MacSpace.h"

#include "core/model/RuntimeChromeIDs.h"

namespace corvane {

std::string MacSpace::runtimeID(std::int64_t spaceNumber) { return RuntimeChromeIDs::space(spaceNumber); }

bool MacSpace::isRuntimeID(std::string_view id) { return RuntimeChromeIDs::isSpace(id); }

}  // namespace corvane
