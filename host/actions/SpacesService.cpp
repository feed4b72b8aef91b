/*
 * Lists the desktops as numbered Spaces, reports changes to that list and switches between them.
 * Space numbers start at 1 and the window layer's desktop indexes at 0, so every crossing adds or
 * subtracts one. A switch is planned as a list of steps, run step by step, and counts as done only
 * when the target is seen to be current. Separately, an observer set up on construction refreshes
 * the stored list and calls onSpaceChanged when it differs.
 */
#include "host/actions/SpacesService.h"

#include "host/platform/screen/ScreenSource.h"
#include "host/platform/time/Clock.h"
#include "host/platform/windows/WindowLayer.h"

#include <QtCore/QLoggingCategory>

#include <coroutine>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcSpacesService, "corvane.SpacesService")

namespace corvane {

namespace {

// Resumes the awaiting coroutine once the desktop with `index` is current, or once `bound` has
// passed; answers whether it is current.
class CurrentDesktopWait {
public:
    CurrentDesktopWait(WindowLayer& windows, Clock& clock, std::uint32_t index, std::chrono::milliseconds bound)
        : windows_(windows), clock_(clock), index_(index), bound_(bound) {}

    // If the desktop is already current, the coroutine does not suspend and neither the observer
    // nor the timer is made; await_resume then resets two null pointers, which does nothing.
    bool await_ready() { return isCurrent(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        // Stored before the callbacks are registered, because resume does nothing while the handle
        // is null.
        waiting_ = waiting;
        // A change of desktop may lead to some other desktop, so the index is compared before the
        // coroutine is woken.
        observation_ = windows_.observe([this](WindowLayerChange change) {
            if (change == WindowLayerChange::currentDesktop && isCurrent()) resume();
        });
        // The timer wakes the coroutine without deciding the result; await_resume reads the
        // desktop again.
        deadline_ = clock_.schedule(bound_, [this] { resume(); });
    }
    bool await_resume() {
        // Both callbacks are dropped first, so neither can call into this object later. The fresh
        // reading means that a desktop reached just as the time runs out still counts.
        observation_.reset();
        deadline_.reset();
        return isCurrent();
    }

private:
    bool isCurrent() { return windows_.desktops().current == index_; }
    // Nothing of this object is touched after the coroutine runs on: it may end and take
    // this object with it.
    void resume() {
        // The handle is cleared before the coroutine runs, so if the desktop change and the timer
        // both arrive, the second finds null and the coroutine is resumed once.
        if (waiting_) std::exchange(waiting_, {}).resume();
    }

    WindowLayer& windows_;
    Clock& clock_;
    std::uint32_t index_;
    std::chrono::milliseconds bound_;
    std::coroutine_handle<> waiting_;
    std::unique_ptr<Observation> observation_;
    std::unique_ptr<ScheduledCall> deadline_;
};

// Highest number that is reached by a single jump; planSwitch turns anything above it into several
// steps.
constexpr std::int64_t lastShortcutSpace = 9;

// Answers 0 when no Space is current, which cannot be mistaken for a Space since numbers start at
// 1.
std::int64_t currentNumberOf(const std::vector<MacSpace>& spaces) {
    for (const MacSpace& space : spaces)
        if (space.isCurrent) return space.number;
    return 0;
}

}  // namespace

SpacesService::SpacesService(WindowLayer& windows, ScreenSource& screens, Clock& clock)
    : windows_(windows), screens_(screens), clock_(clock) {
    setupSpaceObserver();
}

SpacesService::~SpacesService() = default;

std::vector<MacSpace> SpacesService::getSpaces(const std::optional<SpacesConfig>& config) {
    // One reading serves the whole list, so the count and the current index belong together.
    const DesktopList desktops = windows_.desktops();
    if (desktops.count == 0) {
        qCCritical(lcSpacesService, "Failed to read the workspaces");
        return {};
    }
    const std::string display = screens_.primaryScreenName().value_or(std::string());
    std::vector<MacSpace> spaces;
    spaces.reserve(desktops.count);
    for (std::uint32_t index = 0; index < desktops.count; ++index) {
        const std::int64_t number = index + 1;
        spaces.push_back(MacSpace{MacSpace::runtimeID(number), number,
                                  config ? config->labelFor(number) : std::to_string(number), desktops.current == index,
                                  index, display});
    }
    qCInfo(lcSpacesService, "Found %ld workspaces, current: %ld", static_cast<long>(spaces.size()),
           static_cast<long>(currentNumberOf(spaces)));
    return spaces;
}

std::int64_t SpacesService::getCurrentSpaceNumber() {
    // Labels do not matter here, so no settings are passed. If the list is empty or no entry is
    // current, 1 is assumed.
    const std::int64_t current = currentNumberOf(getSpaces(std::nullopt));
    return current == 0 ? 1 : current;
}

void SpacesService::setupSpaceObserver() {
    spaceObserver_ = windows_.observe([this](WindowLayerChange change) {
        // Other changes in the window layer do not affect the list and are ignored.
        if (change != WindowLayerChange::currentDesktop && change != WindowLayerChange::desktopList) return;
        qCDebug(lcSpacesService, "Active workspace changed");
        refreshSpaces();
    });
    qCDebug(lcSpacesService, "Workspace observer set up for workspace changes");
}

void SpacesService::refreshSpaces() {
    std::vector<MacSpace> spaces = getSpaces(spacesConfig_);
    // Compared before the new list replaces the stored one, and stored before the callback runs,
    // so onSpaceChanged gets the new state.
    const bool changed = spaces != spaces_;
    spaces_ = std::move(spaces);
    if (!changed) return;
    qCDebug(lcSpacesService, "Workspaces updated: current workspace is %ld",
            static_cast<long>(currentNumberOf(spaces_)));
    if (onSpaceChanged) onSpaceChanged(spaces_);
}

std::expected<std::vector<SpacesService::Step>, SpacesError> SpacesService::planSwitch(const MacSpace& space) {
    const std::int64_t number = space.number;
    // Numbers above 9 become a series of steps, those below 1 are refused, and 1 to 9 become one
    // jump without a pause.
    if (number > lastShortcutSpace) {
        qCInfo(lcSpacesService, "Workspace %ld > 9, stepping through workspaces", static_cast<long>(number));
        return switchToSpaceViaMissionControl(number);
    }
    if (number < 1) {
        qCCritical(lcSpacesService, "Invalid workspace number: %ld", static_cast<long>(number));
        return std::unexpected(SpacesError::invalidSpaceNumber(number));
    }
    qCInfo(lcSpacesService, "Switching to workspace %ld", static_cast<long>(number));
    return std::vector<Step>{{Step::Kind::jump, number, std::chrono::milliseconds{0}}};
}

std::vector<SpacesService::Step> SpacesService::switchToSpaceViaMissionControl(std::int64_t target) {
    const std::int64_t current = getCurrentSpaceNumber();
    // An empty plan means there is nothing to do; run answers it with success.
    if (current == target) {
        qCInfo(lcSpacesService, "Already on workspace %ld", static_cast<long>(target));
        return {};
    }
    const std::int64_t arrowSteps = std::llabs(target - current);
    // Counts the jump to 9 plus the steps after it. From 7 to 12, arrows take 5 steps and the jump
    // 12 - 8 = 4, so the jump is chosen; from 8 both take 4, and a tie goes to the arrows.
    const std::int64_t jumpSteps = target - (lastShortcutSpace - 1);
    qCInfo(lcSpacesService, "Workspace %ld \u2192 %ld: arrow=%ld steps, jump9=%ld steps", static_cast<long>(current),
           static_cast<long>(target), static_cast<long>(arrowSteps), static_cast<long>(jumpSteps));
    if (jumpSteps < arrowSteps) return jumpTo9ThenArrowTo(target);
    return arrowToSpace(current, target);
}

std::vector<SpacesService::Step> SpacesService::arrowToSpace(std::int64_t from, std::int64_t to) {
    // From 12 to 10 the difference is -2, so the direction is left, the count 2 and the steps 11
    // and 10. Each step carries the number it arrives at, not a distance.
    const bool right = to - from >= 1;
    const std::int64_t count = right ? to - from : from - to;
    qCInfo(lcSpacesService, "Arrowing %ld steps %s", static_cast<long>(count), right ? "right" : "left");
    std::vector<Step> steps;
    for (std::int64_t step = 1; step <= count; ++step)
        steps.push_back({right ? Step::Kind::right : Step::Kind::left, right ? from + step : from - step, stepPause});
    return steps;
}

std::vector<SpacesService::Step> SpacesService::jumpTo9ThenArrowTo(std::int64_t target) {
    qCInfo(lcSpacesService, "Jumping to workspace 9 first");
    // For target 11 the steps are 9, 10 and 11, each followed by a pause.
    std::vector<Step> steps{{Step::Kind::jump, lastShortcutSpace, stepPause}};
    const std::int64_t count = target - lastShortcutSpace;
    if (count > 0) {
        qCInfo(lcSpacesService, "Arrowing %ld steps right from workspace 9", static_cast<long>(count));
        for (std::int64_t step = 1; step <= count; ++step)
            steps.push_back({Step::Kind::right, lastShortcutSpace + step, stepPause});
    }
    return steps;
}

QCoro::Task<std::expected<void, SpacesError>> SpacesService::switchToSpace(MacSpace space) {
    // The plan is complete before the first request, so a refused number leaves the desktop as it
    // is.
    auto steps = planSwitch(space);
    if (!steps) co_return std::unexpected(steps.error());
    auto running = run(std::move(*steps), space.number);
    co_return co_await std::move(running);
}

QCoro::Task<std::expected<void, SpacesError>> SpacesService::run(std::vector<Step> steps, std::int64_t target) {
    if (steps.empty()) co_return std::expected<void, SpacesError>{};
    for (const Step& step : steps) {
        // Only the number of the step is used, whatever its kind. A refused request ends the run,
        // and steps already taken are not undone.
        if (!windows_.switchToDesktop(static_cast<std::uint32_t>(step.number - 1))) {
            qCCritical(lcSpacesService, "No window manager took the request for desktop %ld",
                       static_cast<long>(step.number));
            co_return std::unexpected(SpacesError::switchFailed("no window manager took the desktop request"));
        }
        if (step.pauseAfter.count() > 0) co_await clock_.sleep(step.pauseAfter);
    }
    // An accepted request is not yet a switch, so the target must become current within
    // switchBound.
    const bool reached = co_await becomesCurrent(target);
    if (reached) co_return std::expected<void, SpacesError>{};
    qCCritical(lcSpacesService, "Desktop %ld did not become current within %lld ms", static_cast<long>(target),
               static_cast<long long>(switchBound.count()));
    // The message names the bound in words, so it has to be changed together with switchBound.
    co_return std::unexpected(
        SpacesError::switchFailed("desktop " + std::to_string(target) + " did not become current within a second"));
}

QCoro::Task<bool> SpacesService::becomesCurrent(std::int64_t number) {
    // A local of this coroutine, so it stays in place while suspended and the callbacks that hold
    // its address remain valid.
    CurrentDesktopWait wait(windows_, clock_, static_cast<std::uint32_t>(number - 1), switchBound);
    co_return co_await std::move(wait);
}

}  // namespace corvane
