#pragma once

#include "host/platform/desktop/SystemSettingsPanes.h"

#include <vector>

namespace corvane {

// Records what was asked, for tests; everything is there while `available`.
class SimulatedSystemSettingsPanes final : public SystemSettingsPanes {
public:
    bool available = true;
    std::vector<Pane> opened;
    int resets = 0;

    bool canOpen(Pane) const override { return available; }
    bool open(Pane pane) override {
        opened.push_back(pane);
        return available;
    }
    bool canResetAccessibility() const override { return available; }
    bool resetAccessibility() override {
        ++resets;
        return available;
    }
};

}  // namespace corvane
