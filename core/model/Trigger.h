#pragma once

#include "core/codec/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// One condition the phone watches for a page or a group: something on the Mac (front app,
// desktop, terminal, Wi-Fi, display, VPN, audio output) or near the phone (a beacon, an
// area, a Bluetooth device). The host only stores, compares and passes triggers on; the
// phone evaluates them. Any "type" and any combination of the other keys is accepted.
struct Trigger {
    std::string type{};
    // The watched values of most kinds, several separated by "|".
    std::optional<std::string> match{};
    std::optional<double> lat{};
    std::optional<double> lng{};
    // Metres; the phone reads an area under 100 m as 100 m.
    std::optional<double> radius{};
    std::optional<std::int64_t> major{};
    std::optional<std::int64_t> minor{};
    std::optional<std::string> ssid{};
    std::optional<std::string> from{};
    std::optional<std::string> to{};
    std::optional<std::string> mode{};
    std::optional<std::string> state{};
    // Metres a beacon must be within; the phone reads absent as 5.
    std::optional<double> proximity{};

    bool operator==(const Trigger&) const = default;
};

template <>
struct codec::Record<Trigger> {
    static constexpr auto fields =
        codec::fields(codec::required("type", &Trigger::type), codec::optional("match", &Trigger::match),
                      codec::optional("lat", &Trigger::lat), codec::optional("lng", &Trigger::lng),
                      codec::optional("radius", &Trigger::radius), codec::optional("major", &Trigger::major),
                      codec::optional("minor", &Trigger::minor), codec::optional("ssid", &Trigger::ssid),
                      codec::optional("from", &Trigger::from), codec::optional("to", &Trigger::to),
                      codec::optional("mode", &Trigger::mode), codec::optional("state", &Trigger::state),
                      codec::optional("proximity", &Trigger::proximity));
};

}  // namespace corvane
