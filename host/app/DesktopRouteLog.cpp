/*
 * Logs which route each capability uses, once on construction and then on each check() that finds
 * a difference. The last route told is kept per capability, so an unchanged one stays silent.
 */
#include "host/app/DesktopRouteLog.h"

#include <QtCore/QLoggingCategory>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(lcDesktopRoutes, "corvane.DesktopRoutes")

}  // namespace

DesktopRouteLog::DesktopRouteLog(std::vector<Capability> capabilities) : capabilities_(std::move(capabilities)) {
    for (const Capability& capability : capabilities_) {
        // Kept at the same index as its capability; check() compares by that index.
        routes_.push_back(capability.route());
        tell(capability, {}, routes_.back(), true);
    }
}

void DesktopRouteLog::check() {
    for (std::size_t index = 0; index < capabilities_.size(); ++index) {
        std::string now = capabilities_[index].route();
        if (now == routes_[index]) continue;
        tell(capabilities_[index], routes_[index], now, false);
        routes_[index] = std::move(now);
    }
}

// An empty string stands for no route, and missing() is called only then. From empty to
// "Screenshot portal", the line reads "now through Screenshot portal (was none)".
void DesktopRouteLog::tell(const Capability& capability, const std::string& before, const std::string& now,
                           bool atStart) const {
    const char* name = capability.name.c_str();
    if (atStart && now.empty()) {
        qCWarning(lcDesktopRoutes, "%s: no route. %s", name, capability.missing().c_str());
    } else if (atStart) {
        qCInfo(lcDesktopRoutes, "%s: through %s", name, now.c_str());
    } else if (now.empty()) {
        qCWarning(lcDesktopRoutes, "%s: no route any more (was %s). %s", name, before.c_str(),
                  capability.missing().c_str());
    } else {
        qCInfo(lcDesktopRoutes, "%s: now through %s (was %s)", name, now.c_str(),
               before.empty() ? "none" : before.c_str());
    }
}

}  // namespace corvane
