/*
 * Formats one fixed moment under several locales and time zones and reads stamps back. Display
 * dates follow the locale's language and conventions, while stamps and months keep a fixed layout
 * in local time. Copies of one object must also agree when used from two threads.
 */
#include "host/platform/time/LocalDates.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace corvane {
namespace {

using namespace std::chrono;

// 2026-01-05 14:04:05 UTC: 15:04:05 in Berlin.
const Clock::WallTime moment = sys_days{year{2026} / 1 / 5} + hours{14} + minutes{4} + seconds{5};

TEST(LocalDates, ShowsTheLongDateWithTheShortTimeOfTheLocaleInItsZone) {
    // U+202F is the narrow no-break space the locale data puts before AM and PM, so a plain space
    // would not match.
    EXPECT_EQ(LocalDates("en_US", "Europe/Berlin").displayDate(moment), "January 5, 2026 at 3:04\u202fPM");
    EXPECT_EQ(LocalDates("de_DE", "Europe/Berlin").displayDate(moment), "5. Januar 2026 um 15:04");
    EXPECT_EQ(LocalDates("en_US", "America/New_York").displayDate(moment), "January 5, 2026 at 9:04\u202fAM");
}

TEST(LocalDates, StampsAreLocalTimeInPlainDigits) {
    // This locale would normally write Arabic-Indic digits, which makes it a real test of the
    // plain ones.
    const LocalDates dates("ar_EG", "Europe/Berlin");
    EXPECT_EQ(dates.stamp(moment), "20260105-150405");
    EXPECT_EQ(dates.month(moment), "2026-01");
    // The stamp carries no zone: 15:04:05 is read as Berlin time and gives 14:04:05 UTC again.
    EXPECT_EQ(dates.parseStamp("20260105-150405"), moment);
}

TEST(LocalDates, OnlyAWholeValidStampParses) {
    const LocalDates dates("en_US", "Europe/Berlin");
    // Among them are trailing text, month 13, hour 25 and a wrong separator.
    for (const char* text :
         {"hello", "", "20260105-150405x", "20261305-150405", "20260105-250405", "20260105 150405"}) {
        EXPECT_FALSE(dates.parseStamp(text)) << text;
    }
}

TEST(LocalDates, CopiesMadeBeforeTheFirstDateAgreeAcrossThreads) {
    // The formats are made on first use and shared by the copies: two threads may ask first.
    const LocalDates dates("de_DE", "Europe/Berlin");
    const LocalDates copy = dates;
    std::string fromThread;
    std::thread other([&] { fromThread = copy.displayDate(moment); });
    const std::string here = dates.displayDate(moment);
    // The other thread's result may be read only after the join.
    other.join();
    EXPECT_EQ(here, "5. Januar 2026 um 15:04");
    EXPECT_EQ(fromThread, here);
}

TEST(LocalDates, AnUnknownZoneIsUTC) {
    EXPECT_EQ(LocalDates("en_US", "Nowhere/Town").stamp(moment), "20260105-140405");
}

}  // namespace
}  // namespace corvane
