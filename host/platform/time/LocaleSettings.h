#pragma once

#include <string>

namespace corvane {

// The locale and time zone that texts shown to the user follow: relative times, calendar
// dates and the order of sorted labels.
struct LocaleSettings {
    // An ICU locale id ("en_US", "de_DE").
    std::string locale;
    // An IANA time zone id ("Europe/Berlin"); an unknown id counts as UTC.
    std::string timeZone;

    // The user's: the locale from the environment (LC_ALL, LC_MESSAGES, LANG) and the
    // system's time zone (TZ, else /etc/localtime).
    static LocaleSettings system();
};

}  // namespace corvane
