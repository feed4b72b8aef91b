#pragma once

#include "host/platform/time/Clock.h"
#include "host/platform/time/LocaleSettings.h"

#include <unicode/uversion.h>

#include <memory>
#include <mutex>
#include <string>

U_NAMESPACE_BEGIN
class Calendar;
class RelativeDateTimeFormatter;
U_NAMESPACE_END

namespace corvane {

// Times written for the user in their locale and time zone (see LocaleSettings).
class LocalTimeFormatter {
public:
    explicit LocalTimeFormatter(const LocaleSettings& settings);
    ~LocalTimeFormatter();
    LocalTimeFormatter(const LocalTimeFormatter&) = delete;
    LocalTimeFormatter& operator=(const LocalTimeFormatter&) = delete;

    // `date` relative to `now` in the locale's abbreviated style, in the largest calendar unit
    // (year, month, week, day, hour, minute, second) that differs: "3 hr. ago", "in 2 days".
    std::string relativeTime(Clock::WallTime date, Clock::WallTime now) const;

    // The calendar date `dayOffset` days after `time` (before it when negative) in the time
    // zone, written as an ISO 8601 full date ("2026-03-01").
    std::string isoDate(Clock::WallTime time, int dayOffset) const;

private:
    std::unique_ptr<icu::Calendar> calendarAt(Clock::WallTime time) const;
    // Made at the first relative time: loading the locale's patterns takes several
    // milliseconds, and most starts write none.
    const icu::RelativeDateTimeFormatter* relativeFormatter() const;

    LocaleSettings settings_;
    mutable std::once_flag relativeMade_;
    mutable std::unique_ptr<icu::RelativeDateTimeFormatter> relative_;
};

}  // namespace corvane
