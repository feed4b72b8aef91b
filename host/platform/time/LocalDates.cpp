/*
 * Turns wall-clock moments into text with ICU and reads file stamps back into moments. Copies of a
 * LocalDates share one Formats object, whose three formatters are built together when one of them
 * is first needed. The locale and time zone must be settled before that, because a later change
 * would not reach formatters already made.
 */
#include "host/platform/time/LocalDates.h"

#include "host/platform/time/IcuDates.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace corvane {

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// "de_DE.UTF-8@euro" → "de_DE"; the C locale is ICU's POSIX English.
std::string userLocale() {
    std::string name;
    // The first variable that is set and not empty wins; an empty LC_ALL therefore falls through
    // to LC_TIME.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    // The cut comes before the comparison so that "C.UTF-8" is recognised as "C". Without a dot or
    // an at sign the whole name stays.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
    return name;
}

std::unique_ptr<icu::SimpleDateFormat> fixedFormat(const char* pattern, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto format =
        std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), icu::Locale("en_US_POSIX"), status);
    format->setTimeZone(zone);
    // A lenient format would roll impossible fields over, reading month 13 as January of the next
    // year, instead of rejecting them.
    format->setLenient(false);
    return format;
}

}  // namespace

struct LocalDates::Formats {
    std::string locale;
    // None: the system's time zone.
    std::optional<std::string> timeZone;

    // Guards the formatters below, which are null until make() has run; reach them through
    // formats().
    std::once_flag made;
    std::unique_ptr<icu::DateFormat> display;
    std::unique_ptr<icu::SimpleDateFormat> stamp;
    std::unique_ptr<icu::SimpleDateFormat> month;

    void make() {
        std::unique_ptr<icu::TimeZone> zone(timeZone
                                                ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZone))
                                                : icu::TimeZone::detectHostTimeZone());
        // ICU answers an id it doesn't know with its "unknown" zone. The GMT object belongs to
        // ICU, so the pointer takes a clone it may delete.
        if (*zone == icu::TimeZone::getUnknown()) zone.reset(icu::TimeZone::getGMT()->clone());
        display.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kLong, icu::DateFormat::kShort,
                                                              icu::Locale(locale.c_str())));
        // The formatters copy the zone, so the local one may go when make() returns.
        display->setTimeZone(*zone);
        stamp = fixedFormat("yyyyMMdd-HHmmss", *zone);
        month = fixedFormat("yyyy-MM", *zone);
    }
};

LocalDates::LocalDates(const std::string& locale, const std::string& timeZone) : formats_(std::make_shared<Formats>()) {
    formats_->locale = locale;
    formats_->timeZone = timeZone;
}

LocalDates LocalDates::user() {
    LocalDates dates(userLocale(), {});
    // The constructor always stores a zone id; clearing it makes make() ask for the system's zone.
    // This works because no formatter has been made yet.
    dates.formats_->timeZone.reset();
    return dates;
}

const LocalDates::Formats& LocalDates::formats() const {
    // Threads arriving together wait here until one of them has finished make().
    std::call_once(formats_->made, [this] { formats_->make(); });
    return *formats_;
}

LocalDates::~LocalDates() = default;
LocalDates::LocalDates(const LocalDates&) = default;
LocalDates& LocalDates::operator=(const LocalDates&) = default;

std::string LocalDates::displayDate(Clock::WallTime moment) const {
    icu::UnicodeString text;
    return utf8(formats().display->format(toUDate(moment), text));
}

std::string LocalDates::stamp(Clock::WallTime moment) const {
    icu::UnicodeString text;
    return utf8(formats().stamp->format(toUDate(moment), text));
}

std::string LocalDates::month(Clock::WallTime moment) const {
    icu::UnicodeString text;
    return utf8(formats().month->format(toUDate(moment), text));
}

std::optional<Clock::WallTime> LocalDates::parseStamp(std::string_view text) const {
    // ICU reports an empty text as parsed in full.
    if (text.size() != std::string_view("yyyyMMdd-HHmmss").size()) return std::nullopt;
    const icu::UnicodeString stampText =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    icu::ParsePosition position(0);
    const UDate date = formats().stamp->parse(stampText, position);
    // ICU can succeed on a leading part and leave the rest unread, so the position must also reach
    // the end. It counts UTF-16 units, hence the comparison with the converted text's length, not
    // the byte count.
    if (position.getErrorIndex() >= 0 || position.getIndex() != stampText.length()) return std::nullopt;
    // Stamps hold whole seconds: one written at 15:04:07.900 reads back as 15:04:07.000.
    return fromUDate(date);
}

}  // namespace corvane
