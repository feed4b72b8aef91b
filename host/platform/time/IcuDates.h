#pragma once

#include "host/platform/time/Clock.h"

#include <unicode/utypes.h>

#include <chrono>
#include <cstdint>

namespace corvane {

// ICU formats and parses moments as milliseconds since 1970, in a double.
inline UDate toUDate(Clock::WallTime moment) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
}

inline Clock::WallTime fromUDate(UDate date) {
    return Clock::WallTime(std::chrono::duration_cast<Clock::WallTime::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(date))));
}

}  // namespace corvane
