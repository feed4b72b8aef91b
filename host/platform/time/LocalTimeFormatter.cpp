/*
 * Turns wall-clock times into text for one locale and time zone by way of ICU. Both public methods
 * start from a fresh calendar set to a given time: the relative text counts differences on it, the
 * ISO date shifts it and reads its fields. The relative formatter is built on first use and shared
 * by later calls. An ICU failure ends in an empty string.
 */
#include "host/platform/time/LocalTimeFormatter.h"

#include "host/platform/time/IcuDates.h"

#include <unicode/gregocal.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cstdio>
#include <utility>

namespace corvane {

namespace {

// The units a relative time may be written in, largest first, with the calendar field that
// counts them.
constexpr std::array<std::pair<UCalendarDateFields, URelativeDateTimeUnit>, 7> relativeUnits = {{
    {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
    {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
    {UCAL_DATE, UDAT_REL_UNIT_DAY},
    {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
    {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
    {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
}};

}  // namespace

LocalTimeFormatter::LocalTimeFormatter(const LocaleSettings& settings) : settings_(settings) {}

LocalTimeFormatter::~LocalTimeFormatter() = default;

const icu::RelativeDateTimeFormatter* LocalTimeFormatter::relativeFormatter() const {
    // The flag is spent even when ICU reports a failure: relative_ then stays null, and later
    // calls get null without another attempt.
    std::call_once(relativeMade_, [this] {
        UErrorCode status = U_ZERO_ERROR;
        relative_ = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale(settings_.locale.c_str()), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) relative_.reset();
    });
    return relative_.get();
}

std::unique_ptr<icu::Calendar> LocalTimeFormatter::calendarAt(Clock::WallTime time) const {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the raw time zone pointer, so nothing here deletes it.
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(settings_.timeZone)),
        icu::Locale(settings_.locale.c_str()), status);
    if (U_FAILURE(status)) return nullptr;
    calendar->setTime(toUDate(time), status);
    return U_SUCCESS(status) ? std::move(calendar) : nullptr;
}

std::string LocalTimeFormatter::relativeTime(Clock::WallTime date, Clock::WallTime now) const {
    const auto calendar = calendarAt(now);
    const icu::RelativeDateTimeFormatter* relative = relativeFormatter();
    if (!calendar || !relative) return {};
    UErrorCode status = U_ZERO_ERROR;
    // Counted from `now` towards `date`, unit by unit, as the calendar advances.
    std::pair<std::int32_t, URelativeDateTimeUnit> largest{0, UDAT_REL_UNIT_SECOND};
    for (const auto& [field, unit] : relativeUnits) {
        // The result is signed, and the call moves the calendar by the counted amount, so the next
        // smaller unit measures only the remainder. Ten days ahead gives year 0, month 0, week 1
        // and stops there, dropping the other three days; three hours back reaches the hour field
        // with -3. Under a second, zero seconds remain.
        const std::int32_t difference = calendar->fieldDifference(toUDate(date), field, status);
        if (U_FAILURE(status)) return {};
        if (difference != 0) {
            largest = {difference, unit};
            break;
        }
    }
    icu::UnicodeString text;
    relative->formatNumeric(largest.first, largest.second, text, status);
    std::string result;
    if (U_SUCCESS(status)) text.toUTF8String(result);
    return result;
}

std::string LocalTimeFormatter::isoDate(Clock::WallTime time, int dayOffset) const {
    auto calendar = calendarAt(time);
    if (!calendar) return {};
    UErrorCode status = U_ZERO_ERROR;
    // Adds calendar days, not spans of 24 hours, so a daylight saving change cannot shift the
    // date; 2026-02-28 plus 1 carries into 2026-03-01.
    calendar->add(UCAL_DATE, dayOffset, status);
    const std::int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, so March is read as 2 and written as 03.
    const std::int32_t month = calendar->get(UCAL_MONTH, status) + 1;
    const std::int32_t day = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status)) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

}  // namespace corvane
