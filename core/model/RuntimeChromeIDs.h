#pragma once

#include <string>
#include <string_view>

// Ids of the live items that the host collects at run time (browser tabs, editor windows,
// Spaces). The phone presses them like buttons, so deck ids must not take these forms.
namespace corvane::RuntimeChromeIDs {

// "<browser in lower case>-<window>-<tab>", e.g. "google chrome-1-3". Lower-casing is the full
// Unicode mapping of the root locale.
std::string browserTab(std::string_view browser, long long windowIndex, long long tabIndex);
// "vscode-<window>"
std::string vscodeWindow(long long windowIndex);
// "space-<number>"
std::string space(long long spaceNumber);

// Recognisers. Only the browsers "safari" and "google chrome" are recognised (exact, case-
// sensitive prefixes), although the builder takes any name. Numbers must be non-empty runs of
// ASCII digits, so a negative index builds an id that is not recognised.
bool isBrowserTab(std::string_view id);
bool isVSCodeWindow(std::string_view id);
bool isSpace(std::string_view id);

// True when any of the three recognisers accepts the id.
bool isReserved(std::string_view id);

}  // namespace corvane::RuntimeChromeIDs
