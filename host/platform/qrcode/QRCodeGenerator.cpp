/*
 * Picks the local IPv4 address a phone should use and builds the pairing URL and its QR image.
 * Both lookups pass each interface entry through candidateFrom, which filters and scores it, and
 * take the highest score, the earlier entry winning a tie. The image path runs from pairingURL
 * through QRCode::encode to QRCode::image, and a failure at a step ends it with an absent result.
 * The host and port come from the caller; the address lookup is not called here.
 */
#include "host/platform/qrcode/QRCodeGenerator.h"

#include "core/model/PairingInfo.h"
#include "core/model/ProductInfo.h"
#include "host/platform/qrcode/QRCode.h"

#include <QtCore/QLoggingCategory>

#include <net/if.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcQRCode, "corvane.QRCodeGenerator")

// Loopback, Apple's peer-to-peer and bridge links, tethering, virtual machines, tunnels and
// IPsec; then the Linux names of container and virtual-machine bridges and links, tunnels and
// WireGuard.
constexpr std::array<std::string_view, 18> excludedPrefixes = {
    "lo",  "awdl",   "llw", "bridge", "ap",   "vmnet",   "utun", "ipsec", "gif",
    "stf", "docker", "br-", "virbr",  "veth", "vboxnet", "tun",  "tap",   "wg",
};

// Ethernet and Wi-Fi: "en" on this system's original desktop and in systemd's predictable
// names, "eth" and "wl" in the kernel's own.
constexpr std::array<std::string_view, 3> preferredPrefixes = {"en", "eth", "wl"};

struct Candidate {
    std::string interface;
    std::string address;
    long score;
};

// Matches by prefix, so "lo" drops "lo0" too, while "br-" needs its dash: "br-1a" is dropped and
// "br0" stays.
bool isExcludedName(std::string_view name) {
    return std::ranges::any_of(excludedPrefixes, [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// A preferred name scores 100, and up to 50 more the lower the unit number right after its
// prefix (unit 0 scores 150); any other name 0. Broadcast-capable interfaces get 10 more.
long score(const InterfaceAddress& entry) {
    long total = 0;
    const std::string_view name = entry.name;
    for (const std::string_view prefix : preferredPrefixes) {
        if (!name.starts_with(prefix)) continue;
        const std::string_view unit = name.substr(prefix.size());
        long number = 0;
        const auto [end, error] = std::from_chars(unit.data(), unit.data() + unit.size(), number);
        // The whole rest of the name must be a number. "eth0" scores 150 and "en7" 143, but
        // "enp3s0" and "wlan0" leave "p3s0" and "an0" and stay at 100, as does a number too large
        // for long.
        const bool isNumber = !unit.empty() && error == std::errc{} && end == unit.data() + unit.size();
        // Units from 50 up add nothing, so a preferred name never falls below 100 through a high
        // number.
        total = isNumber ? 100 + std::max(0L, 50 - number) : 100;
        break;
    }
    if (entry.flags & IFF_BROADCAST) total += 10;
    return total;
}

// The one filter behind both the address and the interface name, so a rule changed here changes
// both choices alike.
std::optional<Candidate> candidateFrom(const InterfaceAddress& entry) {
    if (!entry.isIPv4()) return std::nullopt;
    // Both bits must be set: an interface that is enabled but has no working link has IFF_UP
    // without IFF_RUNNING.
    if ((entry.flags & (IFF_UP | IFF_RUNNING)) != (IFF_UP | IFF_RUNNING)) return std::nullopt;
    if (entry.flags & (IFF_LOOPBACK | IFF_POINTOPOINT)) return std::nullopt;
    if (isExcludedName(entry.name)) return std::nullopt;
    auto address = entry.ipv4Text();
    // 169.254.x.x is link-local, which a machine typically gives itself when no address was
    // assigned.
    if (!address || address->starts_with("169.254.")) return std::nullopt;
    return Candidate{entry.name, std::move(*address), score(entry)};
}

}  // namespace

std::optional<std::string> QRCodeGenerator::getLocalIPAddress() const {
    const auto list = interfaces_.addresses();
    if (!list || list->empty()) {
        qCWarning(lcQRCode, "Failed to get network interfaces");
        return std::nullopt;
    }
    std::vector<Candidate> candidates;
    for (const auto& entry : *list) {
        if (auto candidate = candidateFrom(entry)) candidates.push_back(std::move(*candidate));
    }
    // Stable, so equal scores keep the order of the interface list, which getLocalInterfaceName
    // relies on to arrive at the same entry.
    std::ranges::stable_sort(candidates, std::ranges::greater{}, &Candidate::score);
    for (const auto& candidate : candidates) {
        qCDebug(lcQRCode, "IP candidate: %s → %s (score: %ld)", candidate.interface.c_str(), candidate.address.c_str(),
                candidate.score);
    }
    if (candidates.empty()) {
        qCWarning(lcQRCode, "Could not determine local IP address — no routable interfaces found");
        return std::nullopt;
    }
    const Candidate& chosen = candidates.front();
    qCDebug(lcQRCode, "Selected local IP: %s on %s", chosen.address.c_str(), chosen.interface.c_str());
    return chosen.address;
}

// Reads the list anew, so its answer belongs to getLocalIPAddress's only while the interfaces stay
// the same between the two calls.
std::optional<std::string> QRCodeGenerator::getLocalInterfaceName() const {
    const auto list = interfaces_.addresses();
    if (!list) return std::nullopt;
    std::optional<Candidate> best;
    for (const auto& entry : *list) {
        auto candidate = candidateFrom(entry);
        // The first of the best, as the address's choice takes it.
        if (candidate && (!best || candidate->score > best->score)) best = std::move(candidate);
    }
    if (!best) return std::nullopt;
    return best->interface;
}

std::optional<std::string> QRCodeGenerator::pairingURL(std::string_view host, int port) const {
    // The name falls back to the product's display name when the computer has none, and the
    // timestamp is taken on each call, so two URLs for the same host and port can differ.
    const PairingInfo info{
        .version = 1,
        .host = std::string(host),
        .port = port,
        .name = computerName_.localizedName().value_or(std::string(ProductInfo::displayName)),
        .timestamp = PairingInfo::timestampFrom(std::chrono::system_clock::now()),
    };
    auto url = info.toURL();
    if (!url) qCWarning(lcQRCode, "Failed to create pairing URL");
    return url;
}

std::optional<QImage> QRCodeGenerator::generatePairingQR(std::string_view host, int port) const {
    const auto url = pairingURL(host, port);
    if (!url) return std::nullopt;
    qCDebug(lcQRCode, "Generating QR code for: %s", url->c_str());
    const auto code = QRCode::encode(*url);
    if (!code) {
        qCWarning(lcQRCode, "Failed to generate QR code image");
        return std::nullopt;
    }
    // Uses the standard quiet zone of 4 modules: a 29-module symbol becomes (29 + 8) * 10 = 370
    // pixels a side.
    QImage image = code->image(modulePixels);
    qCInfo(lcQRCode, "Generated QR code for pairing (%ldx%ld)", static_cast<long>(image.width()),
           static_cast<long>(image.height()));
    return image;
}

}  // namespace corvane
