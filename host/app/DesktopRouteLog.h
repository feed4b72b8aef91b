#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane {

// The route each desktop capability takes at the moment (keys, clipboard, windows, screen),
// told in the log at start and again whenever it changes: which route took over, or that
// none is left and why.
class DesktopRouteLog {
public:
    struct Capability {
        // As a sentence's subject: "Keys and typing".
        std::string name;
        // The route in use; empty when there is none.
        std::function<std::string()> route;
        // Why there is none, in the user's words.
        std::function<std::string()> missing;
    };

    explicit DesktopRouteLog(std::vector<Capability> capabilities);

    // Reads every capability's route again and logs those that changed.
    void check();

private:
    void tell(const Capability& capability, const std::string& before, const std::string& now, bool atStart) const;

    std::vector<Capability> capabilities_;
    std::vector<std::string> routes_;
};

}  // namespace corvane
