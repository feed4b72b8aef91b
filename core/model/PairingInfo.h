#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// What a phone needs to find and name the host when it pairs. Two text forms: the pairing URL
// "corvane://pair?v=…&host=…&port=…&name=…" (no timestamp), shown as the pairing QR code, and
// the QR string, standard base64 over the compact JSON
// {"version":…,"host":…,"port":…,"name":…,"timestamp":…}. The pairing code is never part of it.
struct PairingInfo {
    using Clock = std::chrono::system_clock;

    std::int64_t version = 0;
    std::string host;
    std::int64_t port = 0;
    std::string name;
    // Seconds since 2001-01-01T00:00:00Z, fractions allowed.
    double timestamp = 0;

    bool operator==(const PairingInfo&) const = default;

    // Seconds between the Unix epoch and 2001-01-01T00:00:00Z.
    static constexpr double referenceDateOffset = 978307200.0;

    static double timestampFrom(Clock::time_point time);
    // The timestamp as a time point; absent when it is not finite or beyond the clock's range.
    std::optional<Clock::time_point> date() const;

    // Names and values are percent-encoded: everything but ASCII letters, digits and "-._~".
    // Always gives a URL; the optional mirrors the platform's URL builder.
    std::optional<std::string> toURL() const;

    // Reads a pairing URL; absent when the text is no URL, the scheme is not "corvane", the host
    // not "pair", there is no query, "host" is missing, "port" is missing or no decimal integer
    // (optional sign, ASCII digits, 64-bit), a decoded item is not valid UTF-8, or a name that
    // carries a value occurs twice. "v" falls back to 1, "name" to the product's display name,
    // and the timestamp is `now`. No validity check is made.
    static std::optional<PairingInfo> fromURL(std::string_view url, Clock::time_point now = Clock::now());

    // Absent when the JSON cannot be encoded (a timestamp that is not finite).
    std::optional<std::string> toQRString() const;
    // Strict base64, then the JSON form: a missing key or a value of the wrong kind gives
    // absent; unknown keys are ignored. No validity check is made.
    static std::optional<PairingInfo> fromQRString(std::string_view text);

    // Host not empty and port within 1…65535.
    bool isValid() const;
    // Made less than an hour before `now`; a timestamp in the future counts as recent.
    bool isRecent(Clock::time_point now = Clock::now()) const;
};

}  // namespace corvane
