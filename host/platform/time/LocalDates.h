#pragma once

#include "host/platform/time/Clock.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Dates as the user reads them, and the stamps the host names files with, in one locale and
// one time zone: the user's own in the program, fixed ones in tests. Stamps are written with
// ASCII digits whatever the locale, so file names stay plain.
class LocalDates {
public:
    // An ICU locale id ("en_US", "de_DE") and a time zone id ("Europe/Berlin"); an unknown
    // zone is UTC.
    LocalDates(const std::string& locale, const std::string& timeZone);
    // The user's: the locale of LC_ALL, else LC_TIME, else LANG, and the system's time zone
    // (TZ honoured).
    static LocalDates user();
    ~LocalDates();
    LocalDates(const LocalDates&);
    LocalDates& operator=(const LocalDates&);

    // The locale's long date with its short time ("January 5, 2026 at 3:04 PM" in en_US).
    std::string displayDate(Clock::WallTime moment) const;
    // "yyyyMMdd-HHmmss".
    std::string stamp(Clock::WallTime moment) const;
    // "yyyy-MM".
    std::string month(Clock::WallTime moment) const;
    // The moment a "yyyyMMdd-HHmmss" stamp names; absent unless the whole text is a valid one.
    std::optional<Clock::WallTime> parseStamp(std::string_view text) const;

private:
    // Made on first use, shared by copies: loading ICU's locale and zone data takes tens of
    // milliseconds, which a start should not spend on dates it may never show.
    struct Formats;
    const Formats& formats() const;

    std::shared_ptr<Formats> formats_;
};

}  // namespace corvane
