#pragma once

#include <vector>

namespace corvane {

// The desktop's settings pages where the user grants what the host needs, and the reset of
// the keyboard-control permission. A window offers only what the desktop has: `canOpen` and
// `canResetAccessibility` say so; each call answers whether it was done.
class SystemSettingsPanes {
public:
    enum class Pane { accessibility, automation, firewall };

    virtual ~SystemSettingsPanes() = default;
    virtual bool canOpen(Pane pane) const = 0;
    virtual bool open(Pane pane) = 0;
    virtual bool canResetAccessibility() const = 0;
    // Forgets the keyboard-control permission, so that the desktop asks the user again.
    virtual bool resetAccessibility() = 0;
};

// A desktop with none of these pages and no such permission to reset.
class UnavailableSystemSettingsPanes final : public SystemSettingsPanes {
public:
    bool canOpen(Pane) const override { return false; }
    bool open(Pane) override { return false; }
    bool canResetAccessibility() const override { return false; }
    bool resetAccessibility() override { return false; }
};

}  // namespace corvane
