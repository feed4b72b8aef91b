#pragma once

#include <vector>

namespace corvane {

// The desktop's settings pages where the user grants what the host needs, and the reset of
// the keyboard-control permission. Each call answers whether it was available.
class SystemSettingsPanes {
public:
    enum class Pane { accessibility, automation, firewall };

    virtual ~SystemSettingsPanes() = default;
    virtual bool open(Pane pane) = 0;
    // Forgets the keyboard-control permission, so that the desktop asks the user again.
    virtual bool resetAccessibility() = 0;
};

// Linux desktops have neither such settings pages nor such a permission to reset.
class UnavailableSystemSettingsPanes final : public SystemSettingsPanes {
public:
    bool open(Pane) override { return false; }
    bool resetAccessibility() override { return false; }
};

}  // namespace corvane
