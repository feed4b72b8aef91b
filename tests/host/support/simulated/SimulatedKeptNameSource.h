#pragma once

#include "host/platform/base/KeptNameSource.h"

namespace corvane {

// A name set by the test; a change reaches the observers at once.
class SimulatedKeptNameSource final : public KeptNameSource {
public:
    std::optional<std::string> name() const override { return name_; }
    std::unique_ptr<Observation> observe(std::function<void()> observer) override {
        return observers_.observe(std::move(observer));
    }

    void setName(std::optional<std::string> name) {
        if (name_ == name) return;
        name_ = std::move(name);
        observers_.notify();
    }

private:
    std::optional<std::string> name_;
    ObserverList<> observers_;
};

}  // namespace corvane
