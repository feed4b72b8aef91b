/*
 * Fills the settings from ICU's default locale and the detected host time zone; when detection
 * yields no zone, the zone id stays empty.
 */
#include "host/platform/time/LocaleSettings.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace corvane {

LocaleSettings LocaleSettings::system() {
    LocaleSettings settings;
    settings.locale = icu::Locale::getDefault().getName();
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (zone) zone->getID(id);
    id.toUTF8String(settings.timeZone);
    return settings;
}

}  // namespace corvane
