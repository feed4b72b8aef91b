/*
 * Picks the window route anew for each call, and joins the change notices of both routes into one
 * observation.
 */
#include "host/platform/windows/WaylandWindowRoutes.h"

#include "host/platform/windows/ForeignToplevelWindowLayer.h"
#include "host/platform/windows/KWinScriptWindowLayer.h"

namespace corvane {

namespace {

class BothObservations final : public Observation {
public:
    BothObservations(std::unique_ptr<Observation> first, std::unique_ptr<Observation> second)
        : first_(std::move(first)), second_(std::move(second)) {}

private:
    std::unique_ptr<Observation> first_;
    std::unique_ptr<Observation> second_;
};

}  // namespace

WindowLayer& WaylandWindowRoutes::current() const {
    // With neither route available the toplevel layer is still returned, so callers have a layer
    // to ask.
    if (!toplevels_.available() && kwin_.available()) return kwin_;
    return toplevels_;
}

std::unique_ptr<Observation> WaylandWindowRoutes::observe(std::function<void(WindowLayerChange)> observer) {
    // Copied here because the second route takes the original.
    auto first = toplevels_.observe(observer);
    return std::make_unique<BothObservations>(std::move(first), kwin_.observe(std::move(observer)));
}

}  // namespace corvane
