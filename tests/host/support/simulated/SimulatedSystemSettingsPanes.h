#pragma once

#include "host/platform/desktop/SystemSettingsPanes.h"

#include <vector>

namespace corvane {

// Records what was asked, for tests; answers `available`.
class SimulatedSystemSettingsPanes final : public SystemSettingsPanes {
public:
    bool available = true;
    std::vector<Pane> opened;
    int resets = 0;

    bool open(Pane pane) override {
        opened.push_back(pane);
        return available;
    }
    bool resetAccessibility() override {
        ++resets;
        return available;
    }
};

}  // namespace corvane
