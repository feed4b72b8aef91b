#pragma once

#include "core/model/MacSpace.h"
#include "core/model/SpacesConfig.h"
#include "host/actions/SpaceSwitching.h"
#include "host/config/SpaceListing.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class Clock;
class Observation;
class ScreenSource;
class WindowLayer;

// The desktops of the window manager as the deck's Spaces: numbered from 1, labelled from the
// deck's Spaces settings, named after the primary screen, the current one marked. Keeps the
// list current as the desktops change and switches to a desktop when a Space is pressed.
//
// A switch to desktop 1 to 9 is a jump straight to it; above 9 it takes the steps of the
// keyboard shortcuts it stands for: one desktop at a time to the left or right, or a jump to 9
// and steps right from there, whichever is shorter, with a pause after every step. It
// succeeds only when the desktop became current within a second.
class SpacesService final : public SpaceListing, public SpaceSwitching {
public:
    // One step of a switch: a jump to a desktop, or a step to the neighbouring desktop on the
    // right or the left; `number` is the desktop it lands on.
    struct Step {
        enum class Kind { jump, right, left };
        Kind kind = Kind::jump;
        std::int64_t number = 0;
        std::chrono::milliseconds pauseAfter{0};

        bool operator==(const Step&) const = default;
    };

    static constexpr std::chrono::milliseconds stepPause{300};
    static constexpr std::chrono::milliseconds switchBound{1000};

    SpacesService(WindowLayer& windows, ScreenSource& screens, Clock& clock);
    ~SpacesService() override;

    // The desktops now, labelled from `config` (by number without it).
    std::vector<MacSpace> getSpaces(const std::optional<SpacesConfig>& config) override;
    // The number of the current desktop; 1 when none is current.
    std::int64_t getCurrentSpaceNumber();
    QCoro::Task<std::expected<void, SpacesError>> switchToSpace(MacSpace space) override;
    // Keeps the deck's Spaces settings for the lists made after a desktop change.
    void updateConfig(std::optional<SpacesConfig> config) override { spacesConfig_ = std::move(config); }

    // The list made at the last desktop change; empty until then.
    const std::vector<MacSpace>& spaces() const { return spaces_; }
    // Called after a desktop change that changed the list.
    std::function<void(const std::vector<MacSpace>&)> onSpaceChanged;

    // The steps that take the desktop to `space`, reading the current desktop where that
    // decides them; none when it is current already.
    std::expected<std::vector<Step>, SpacesError> planSwitch(const MacSpace& space);

private:
    void setupSpaceObserver();
    void refreshSpaces();
    std::vector<Step> switchToSpaceViaMissionControl(std::int64_t target);
    std::vector<Step> arrowToSpace(std::int64_t from, std::int64_t to);
    std::vector<Step> jumpTo9ThenArrowTo(std::int64_t target);
    QCoro::Task<std::expected<void, SpacesError>> run(std::vector<Step> steps, std::int64_t target);
    QCoro::Task<bool> becomesCurrent(std::int64_t number);

    WindowLayer& windows_;
    ScreenSource& screens_;
    Clock& clock_;
    std::vector<MacSpace> spaces_;
    std::optional<SpacesConfig> spacesConfig_;
    std::unique_ptr<Observation> spaceObserver_;
};

}  // namespace corvane
