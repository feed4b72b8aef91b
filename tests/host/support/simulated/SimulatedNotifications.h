#pragma once

#include "host/platform/notifications/Notifications.h"

#include <optional>
#include <utility>
#include <vector>

namespace corvane {

// Records the notifications shown; the test sets the answers.
class SimulatedNotifications final : public Notifications {
public:
    struct Shown {
        std::string title;
        std::string body;
        bool operator==(const Shown&) const = default;
    };

    QCoro::Task<std::expected<bool, std::string>> requestPermission() override;
    QCoro::Task<std::expected<void, std::string>> show(std::string title, std::string body) override;

    void setPermission(std::expected<bool, std::string> answer) { permission_ = std::move(answer); }
    // Showing fails with the text from now on (absent: succeeds again).
    void setShowFailure(std::optional<std::string> failure) { showFailure_ = std::move(failure); }

    const std::vector<Shown>& shown() const { return shown_; }

private:
    std::expected<bool, std::string> permission_ = true;
    std::optional<std::string> showFailure_;
    std::vector<Shown> shown_;
};

}  // namespace corvane
