#pragma once

#include "host/platform/screen/ScreenSource.h"

#include <vector>

namespace corvane {

// Screens set by the test, by name; the first is the primary one. A change reaches the
// observers at once.
class SimulatedScreenSource final : public ScreenSource {
public:
    explicit SimulatedScreenSource(std::vector<std::string> names = {"screen-0"}) : names_(std::move(names)) {}

    int screenCount() override { return static_cast<int>(names_.size()); }
    std::optional<std::string> primaryScreenName() override {
        if (names_.empty()) return std::nullopt;
        return names_.front();
    }
    std::unique_ptr<Observation> observe(std::function<void()> observer) override {
        return observers_.observe(std::move(observer));
    }

    void setScreens(std::vector<std::string> names) {
        names_ = std::move(names);
        observers_.notify();
    }

private:
    std::vector<std::string> names_;
    ObserverList<> observers_;
};

}  // namespace corvane
