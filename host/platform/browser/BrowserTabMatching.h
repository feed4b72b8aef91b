#pragma once

#include "core/model/ButtonEnums.h"

#include <string>
#include <string_view>

// How a browser compares its tabs' addresses with a "switchTab" pattern.
namespace corvane::BrowserTabMatching {

// A "switchTab" pattern as it is searched for: every "https://" and then every "http://"
// removed wherever it stands (compared case-sensitively), one trailing "/" dropped,
// lower-cased. Query and fragment stay.
std::string normalizePattern(std::string_view pattern);

// A tab's address as it is compared: a leading "https://" or "http://" removed, everything
// from the first "?" and then from the first "#" cut off, one trailing "/" dropped.
std::string normalizeTabAddress(std::string_view address);

// Whether a normalized tab address matches a normalized pattern: equal (exact), starting with
// it (startsWith) or containing it (contains), both compared in lower case.
bool matches(std::string_view normalizedAddress, std::string_view pattern, URLMatchMode matchMode);

}  // namespace corvane::BrowserTabMatching
