/*
 * Names a desktop: with labels {"2": "Mail"}, desktop 2 gives "Mail" and desktop 3 gives "3".
 */
#include "core/model/SpacesConfig.h"

namespace corvane {

std::string SpacesConfig::labelFor(std::int64_t space) const {
    std::string number = std::to_string(space);
    if (labels) {
        if (auto found = labels->find(number); found != labels->end()) return found->second;
    }
    return number;
}

}  // namespace corvane
