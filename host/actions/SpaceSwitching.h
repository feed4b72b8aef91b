#pragma once

#include "core/model/MacSpace.h"
#include "host/actions/SpacesError.h"

#include <qcoro/qcorotask.h>

#include <expected>

namespace corvane {

// What a press needs of the Spaces service: switching the desktop to a listed Space.
class SpaceSwitching {
public:
    virtual ~SpaceSwitching() = default;

    virtual QCoro::Task<std::expected<void, SpacesError>> switchToSpace(MacSpace space) = 0;
};

}  // namespace corvane
